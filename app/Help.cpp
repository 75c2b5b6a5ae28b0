/*
 * Builds a help address by joining a base, a versioned path and the topic, which is appended
 * exactly as given.
 */
#include "Help.h"

#include "settings/SettingsStore.h"

namespace app {

namespace {

constexpr int kHelpMajor = 14;
constexpr int kHelpMinor = 1;

} // namespace

std::u16string HelpTopicUrl(std::u16string_view baseUrl, std::u16string_view topic)
{
    std::u16string url(baseUrl);
    // Drops every trailing slash, since the path added next begins with one; a base of only
    // slashes becomes empty.
    while (!url.empty() && url.back() == u'/')
        url.pop_back();
    const std::string version = "/vt/help/v" + std::to_string(kHelpMajor) + "." + std::to_string(kHelpMinor);
    url += std::u16string(version.begin(), version.end());
    url += u"/en/crateloom/helpindex.html?helpid=";
    url += topic;
    return url;
}

std::u16string HelpTopicUrl(std::u16string_view topic)
{
    return HelpTopicUrl(settings::Get<settings::Key::HelpBaseUrl>(), topic);
}

} // namespace app
