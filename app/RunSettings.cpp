#include "app/RunSettings.h"

#include "packager/format/ChunkEncoder.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace app {

namespace {

// A whole decimal number, nothing around it; none when it is not one or
// lies outside [0, largest].
std::optional<std::uint32_t> WholeNumber(std::u16string_view text, std::uint32_t largest)
{
    const std::string digits = platform::ToUtf8(text);
    if (digits.empty() || digits.front() == '+' || digits.front() == '-')
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > largest)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Why `value` is no value of the key; empty when it is one.
using Check = std::u16string (*)(std::u16string_view value);

struct Key {
    std::u16string_view name;
    Check check;
};

// The range of a number the store keeps.
std::uint32_t LargestOf(settings::Key key)
{
    return static_cast<std::uint32_t>(settings::RowOf(key).most);
}

std::u16string CheckCompressor(std::u16string_view value)
{
    return packager::ParseChunkCompressor(value) ? u"" : u"is none of default, smallest and zlib9";
}

std::u16string CheckBuildThreads(std::u16string_view value)
{
    return WholeNumber(value, LargestOf(settings::Key::BuildThreads))
               ? u""
               : u"takes 0 (every processor) to " + platform::ToU16Unsigned(LargestOf(settings::Key::BuildThreads));
}

std::u16string CheckCacheSize(std::u16string_view value)
{
    return WholeNumber(value, LargestOf(settings::Key::CacheSize))
               ? u""
               : u"takes MiB from 0 (no cache) to " + platform::ToU16Unsigned(LargestOf(settings::Key::CacheSize));
}

std::u16string CheckScrambleKey(std::u16string_view value)
{
    return WholeNumber(value, LargestOf(settings::Key::ScrambleKey))
               ? u""
               : u"takes 0 to " + platform::ToU16Unsigned(LargestOf(settings::Key::ScrambleKey));
}

std::u16string CheckCodePage(std::u16string_view value)
{
    const auto page = WholeNumber(value, std::numeric_limits<std::uint32_t>::max());
    return page && platform::IsAsciiCompatibleCodePage(*page) ? u"" : u"is no code page that keeps ASCII as it is";
}

constexpr std::array kKeys{
    Key{settings::RowOf(settings::Key::Compressor).name, CheckCompressor},
    Key{settings::RowOf(settings::Key::BuildThreads).name, CheckBuildThreads},
    Key{settings::RowOf(settings::Key::CacheSize).name, CheckCacheSize},
    Key{settings::RowOf(settings::Key::ScrambleKey).name, CheckScrambleKey},
    Key{settings::RowOf(settings::Key::CodePage).name, CheckCodePage},
};

} // namespace

std::vector<std::u16string_view> RunSettingKeys()
{
    std::vector<std::u16string_view> names;
    for (const Key& key : kKeys)
        names.push_back(key.name);
    return names;
}

ReadRunSetting ParseRunSetting(std::u16string_view assignment)
{
    const std::size_t equals = assignment.find(u'=');
    if (equals == std::u16string_view::npos || equals == 0)
        return {std::nullopt, u"--set takes KEY=VALUE, not '" + std::u16string(assignment) + u"'"};
    const std::u16string_view name = assignment.substr(0, equals);
    const std::u16string_view value = assignment.substr(equals + 1);
    for (const Key& key : kKeys) {
        if (!platform::EqualsNoCase(key.name, name))
            continue;
        if (const std::u16string problem = key.check(value); !problem.empty())
            return {std::nullopt,
                    u"--set " + std::u16string(key.name) + u": '" + std::u16string(value) + u"' " + problem};
        return {RunSetting{std::u16string(key.name), std::u16string(value)}, u""};
    }
    std::u16string known;
    for (const Key& key : kKeys)
        known += (known.empty() ? u"" : u", ") + std::u16string(key.name);
    return {std::nullopt, u"--set: unknown setting '" + std::u16string(name) + u"' (known: " + known + u")"};
}

void ApplyRunSettings(const std::vector<RunSetting>& settings)
{
    for (const RunSetting& setting : settings)
        settings::OverrideForThisRun(setting.key, setting.value);
}

} // namespace app
