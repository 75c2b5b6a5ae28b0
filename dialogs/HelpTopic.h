#pragma once
// Opens a topic of the help site (F1 and the Help buttons of the dialogs and
// panes) in the desktop's browser.

#include <QUrl>

#include <functional>
#include <string_view>

namespace dialogs {

void OpenHelpTopic(std::u16string_view topic);

// Tests see the address instead of a browser opening; an empty function
// restores the desktop.
void SetHelpOpenerForTests(std::function<void(const QUrl&)> opener);

} // namespace dialogs
