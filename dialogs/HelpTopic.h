#pragma once
// Help topics open in the desktop's browser.

#include <string_view>

namespace dialogs {

void OpenHelpTopic(std::u16string_view topic);

} // namespace dialogs
