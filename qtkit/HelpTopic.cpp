#include "qtkit/HelpTopic.h"

#include "app/Help.h"
#include "qtkit/HelpWindow.h"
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

// The help address comes from a setting anyone can edit, and the links of a
// help page from whoever wrote the page, while the desktop launcher runs
// whatever it is handed: only a web page may go there, and a local file only
// to the help window. Any other scheme ("javascript:", a program's own) is
// refused, and so is a text that is no address at all, which the launcher
// could read as an option ("-x").
bool IsWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme(); // QUrl keeps schemes in lower case
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}

bool IsOpenableAddress(const QUrl& address)
{
    return IsWebAddress(address) || (address.isValid() && address.scheme() == QLatin1String("file"));
}

void TellHelpNotOpened(const std::u16string& shownAddress)
{
    settings::LogError("Cannot open the help page %s", QString::fromStdU16String(shownAddress).toUtf8().constData());
    // Help is asked for from whichever window has the focus: F1, a Help
    // button or the Help command.
    ShowMessage(QApplication::activeWindow(),
                QString::fromStdU16String(res::FormatString(res::IDS_HELP_NOT_OPENED, shownAddress)),
                MessageIcon::Information);
}

} // namespace

QUrl HelpTopicLocation(const std::u16string& helpAddress)
{
    const QUrl address(QString::fromStdU16String(helpAddress));
    if (!IsOpenableAddress(address))
        return {};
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
    const std::u16string address = app::HelpTopicUrl(topic);
    const QUrl location = HelpTopicLocation(address);
    if (location.isEmpty()) {
        TellHelpNotOpened(address);
        return;
    }
    if (!location.isLocalFile()) {
        if (!OpenWebPage(location))
            TellHelpNotOpened(location.toDisplayString().toStdU16String());
        return;
    }
    // A site on this computer needs no browser: the help window shows it.
    if (!QFileInfo(location.toLocalFile()).isFile()) {
        TellHelpNotOpened(location.toDisplayString().toStdU16String());
        return;
    }
    CHelpWindow::Instance().ShowPage(location);
}

bool OpenWebPage(const QUrl& address)
{
    if (!IsWebAddress(address))
        return false;
    return Opener() ? Opener()(address) : QDesktopServices::openUrl(address);
}

void SetHelpOpenerForTests(std::function<bool(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}

} // namespace qtkit
