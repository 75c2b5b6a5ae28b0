#include "dialogs/HelpTopic.h"

#include "app/Help.h"
#include "dialogs/QtText.h"

#include <QDesktopServices>
#include <QUrl>

namespace dialogs {

void OpenHelpTopic(std::u16string_view topic)
{
    // Nothing to report when no browser takes it: help is a convenience.
    QDesktopServices::openUrl(QUrl(ToQString(app::HelpTopicUrl(topic))));
}

} // namespace dialogs
