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
#include <unistd.h>

namespace app {

int StartDesktop(char** argv)
{
    for (const std::filesystem::path& place : settings::DesktopProgramPlaces(platform::ExecutableDirectory())) {
        ::execv(place.c_str(), argv);
        const int error = errno;
        std::fprintf(stderr, "crateloom: cannot start the desktop program %s: %s\n", place.c_str(),
                     platform::SystemReason(error).c_str());
        // A program that is there but does not start is the fault to mend; a
        // copy found further on would hide it.
        if (error != ENOENT && error != ENOTDIR)
            break;
    }
    return EXIT_FAILURE;
}

} // namespace app
