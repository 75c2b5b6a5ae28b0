#pragma once
// A package made into a project again, as pcgtool unpack --project makes
// it: its files below files/ and scripts/ of an empty or new folder and a
// project that builds the package. Nothing here shows anything: the window
// runs it off the user-interface thread and opens the project.

#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

struct PackageImport {
    bool done = false;
    std::filesystem::path project; // the project written, when done
    // What was written and what was chosen where the package cannot tell,
    // then the faults, as pcgtool writes them.
    std::u16string report;
    std::u16string faults;
};

PackageImport ImportPackageAsProject(const std::filesystem::path& package, const std::filesystem::path& folder,
                                     std::uint8_t scrambleKey);

} // namespace app
