#pragma once
// Two packages compared by what they carry for the device, as pcgtool diff
// compares them, for the package window. Nothing here shows anything: the
// window runs it off the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

struct PackageComparison {
    bool read = false;           // both packages could be read
    std::u16string unreadable;   // otherwise the one that could not, and why
    std::size_t differences = 0; // counted; 0 when they carry the same content
    std::u16string findings;     // fields, files and script lines, as pcgtool diff writes them
};

PackageComparison ComparePackages(const std::filesystem::path& before, const std::filesystem::path& after,
                                  std::uint8_t scrambleKey);

} // namespace app
