#pragma once
// Where a help topic lives: the "HelpBaseUrl" setting, the help site's path for
// this version, and the topic.

#include <string>
#include <string_view>

namespace app {

// For example "file:///usr/share/crateloom/help/vt/help/v14.1/en/crateloom/
// helpindex.html?helpid=helphome".
std::u16string HelpTopicUrl(std::u16string_view baseUrl, std::u16string_view topic);
// The same with the base read from the settings.
std::u16string HelpTopicUrl(std::u16string_view topic);

} // namespace app
