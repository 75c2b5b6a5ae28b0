// "crateloom" without "-b": the window is the desktop program's. This process
// becomes it (same process, arguments, environment and standard streams), so
// whoever started "crateloom" sees no difference, while a batch build never
// pays for loading the toolkit.

#include "app/Desktop.h"
#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "settings/ProgramFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace app {

int StartDesktop(char** argv)
{
    // Said only when no place worked: a missing copy beside the command is
    // the rule once installed.
    std::string failures;
    bool nowhere = true;
    for (const std::filesystem::path& place : settings::DesktopProgramPlaces(platform::ExecutableDirectory())) {
        ::execv(place.c_str(), argv);
        const int error = errno;
        failures += "crateloom: cannot start the desktop program " + place.string() + ": " +
                    platform::SystemReason(error) + "\n";
        // A program that is there but does not start is the fault to mend; a
        // copy found further on would hide it.
        if (error != ENOENT && error != ENOTDIR) {
            nowhere = false;
            break;
        }
    }
    // The command-line package alone: the window is another package's.
    if (nowhere)
        failures = "crateloom: the desktop program is not installed (it comes with the package crateloom); "
                   "batch builds need only this command: crateloom -b PROJECT.vtp\n";
    std::fputs(failures.c_str(), stderr);
    return EXIT_FAILURE;
}

} // namespace app
