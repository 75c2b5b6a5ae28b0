#include "HelpTopic.h"

#include "app/Help.h"
#include "settings/Log.h"

#include <QDesktopServices>
#include <QString>

namespace dialogs {

namespace {

std::function<void(const QUrl&)>& Opener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

} // namespace

void OpenHelpTopic(std::u16string_view topic)
{
    const std::u16string address = app::HelpTopicUrl(topic);
    const QUrl url(QString::fromUtf16(address.data(), static_cast<qsizetype>(address.size())));
    if (Opener()) {
        Opener()(url);
        return;
    }
    // No message box for a missing browser: help is a convenience, and the
    // reason is in the log.
    if (!QDesktopServices::openUrl(url))
        settings::LogError("Cannot open the help page %s", url.toString().toUtf8().constData());
}

void SetHelpOpenerForTests(std::function<void(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}

} // namespace dialogs
