#pragma once
// "--set KEY=VALUE": a setting of the build for one run, checked as the
// program would read it and never written to the settings file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct RunSetting {
    std::u16string key; // as the settings file names it
    std::u16string value;
    bool operator==(const RunSetting&) const = default;
};

// The keys "--set" takes, in the order "--help" lists them.
std::vector<std::u16string_view> RunSettingKeys();

// Reads "KEY=VALUE" (the key's letters compared without case); the setting,
// or why it is refused in a few words.
struct ReadRunSetting {
    std::optional<RunSetting> setting;
    std::u16string problem;
};
ReadRunSetting ParseRunSetting(std::u16string_view assignment);

// Every read of those settings gets these values until the process ends.
void ApplyRunSettings(const std::vector<RunSetting>& settings);

} // namespace app
