#pragma once
// The help site of the build tree, the page the help window shows, and the
// controls of a window that What's This leaves without an answer:
// every control a person can reach must explain itself, by a What's This text
// (its own or one around it) or by a help topic whose page the help site has.

#include "app/Help.h"
#include "qtkit/ContextHelp.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/HelpWindow.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace guitest {

// Points the help at the site the build tree carries, as the program finds
// it beside itself; the tests run from elsewhere.
inline bool UseBuildTreeHelp()
{
    const QString site = QStringLiteral(CRATELOOM_BINARY_DIR "/share/crateloom/help");
    return settings::Set<settings::Key::HelpBaseUrl>(QUrl::fromLocalFile(site).toString().toStdU16String());
}

// The page the help window shows, by its topic; empty while it shows none.
inline QString ShownHelpTopic()
{
    const qtkit::CHelpWindow* window = qtkit::CHelpWindow::Existing();
    if (!window || !window->isVisible())
        return {};
    return QFileInfo(window->Page().toLocalFile()).completeBaseName();
}

inline bool HasWhatsThisText(const QWidget* control)
{
    for (; control; control = control->parentWidget()) {
        if (!control->whatsThis().isEmpty())
            return true;
        if (control->isWindow())
            return false;
    }
    return false;
}

// Whether the topic has a page of its own in the site the settings name.
inline bool TopicHasPage(const QString& topic)
{
    const QUrl page = qtkit::HelpTopicLocation(app::HelpTopicUrl(topic.toStdU16String()));
    const QFileInfo file(page.toLocalFile());
    return page.isLocalFile() && file.isFile() && file.completeBaseName() == topic;
}

// Class and object name of each reachable control below `root` (shown or to
// be shown with it) that explains nothing.
inline QStringList ControlsWithoutContextHelp(const QWidget& root)
{
    QStringList silent;
    for (const QWidget* control : root.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&root) || control->focusPolicy() == Qt::NoFocus)
            continue;
        if (HasWhatsThisText(control) || TopicHasPage(qtkit::HelpTopicOf(control)))
            continue;
        silent.append(QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') +
                      control->objectName());
    }
    return silent;
}

} // namespace guitest
