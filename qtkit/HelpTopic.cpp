#include "qtkit/HelpTopic.h"

#include "app/Help.h"
#include "qtkit/Prompts.h"
#include "res/StringTable.h"
#include "settings/Log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>

namespace qtkit {

namespace {

std::function<bool(const QUrl&)>& Opener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

QUrl HelpTopicLocation(const std::u16string& helpAddress)
{
    const QUrl address(QString::fromStdU16String(helpAddress));
    if (!address.isLocalFile())
        return address;
    const QFileInfo index(address.toLocalFile());
    const QString topic = QUrlQuery(address).queryItemValue(QStringLiteral("helpid"));
    // A topic name is a plain word; anything else must not reach the path.
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (plainWord.match(topic).hasMatch()) {
        const QFileInfo page(index.dir(), topic + QStringLiteral(".html"));
        if (page.isFile())
            return QUrl::fromLocalFile(page.absoluteFilePath());
    }
    return QUrl::fromLocalFile(index.absoluteFilePath());
}

void OpenHelpTopic(std::u16string_view topic)
{
    const QUrl location = HelpTopicLocation(app::HelpTopicUrl(topic));
    const bool opened = Opener() ? Opener()(location) : QDesktopServices::openUrl(location);
    if (opened)
        return;
    settings::LogError("Cannot open the help page %s", location.toString().toUtf8().constData());
    // Help is asked for from whichever window has the focus: F1, a Help
    // button or the Help command.
    ShowMessage(QApplication::activeWindow(),
                QString::fromStdU16String(
                    res::FormatString(res::IDS_HELP_NOT_OPENED, location.toDisplayString().toStdU16String())),
                MessageIcon::Information);
}

void SetHelpOpenerForTests(std::function<bool(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}

} // namespace qtkit
