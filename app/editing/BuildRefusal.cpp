#include "app/editing/BuildRefusal.h"

#include "app/editing/PackageProperties.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <string_view>

namespace app {

namespace {

bool IsBlank(std::u16string_view text)
{
    return platform::TrimBlanks(text).empty();
}

// The rule the properties grid keeps for each end of the range.
bool IsAcceptedRange(std::u16string_view stored)
{
    const auto [minimum, maximum] = SplitVersionRange(stored);
    return IsAcceptedVersionPart(minimum) && IsAcceptedVersionPart(maximum);
}

} // namespace

std::optional<std::u16string> BuildRefusal(const model::CProject& project)
{
    // In the order of the grid, by the captions it shows.
    const std::pair<unsigned, std::u16string_view> required[] = {
        {res::IDS_PROP_PACKAGE_FILE, project.File.view()},         {res::IDS_PROP_PROCESSOR, project.Processor.view()},
        {res::IDS_PROP_PLATFORM, project.Platform.view()},         {res::IDS_PROP_OS_VERSIONS, project.Osver.view()},
        {res::IDS_PROP_VERSION_STRING, project.VersionStr.view()},
    };
    for (const auto& [caption, value] : required)
        if (IsBlank(value))
            return res::FormatString(res::IDS_BUILD_FIELD_EMPTY, res::LoadString(caption));
    if (!IsAcceptedRange(project.Osver.view()))
        return res::FormatString(res::IDS_BUILD_BAD_OS_VERSIONS, project.Osver.view());
    return std::nullopt;
}

} // namespace app
