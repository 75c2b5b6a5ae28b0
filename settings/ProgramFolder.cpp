#include "ProgramFolder.h"

#include "platform/FileSystem.h"

namespace settings {

namespace fs = std::filesystem;

namespace {

// Both ways between the installed folders, relative so that an installed tree
// still works after it is moved.
constexpr const char* kInstalledDesktopProgram = CRATELOOM_INSTALLED_DESKTOP_PROGRAM; // from the command's folder
constexpr const char* kInstalledProgramFolder = CRATELOOM_INSTALLED_PROGRAM_FOLDER; // from the desktop program's folder

} // namespace

std::vector<fs::path> DesktopProgramPlaces(const fs::path& programFolder)
{
    return {programFolder / fs::path(kInstalledDesktopProgram).filename(),
            (programFolder / kInstalledDesktopProgram).lexically_normal()};
}

fs::path ProgramFolderOf(const fs::path& executableFolder)
{
    const fs::path commandFolder = (executableFolder / kInstalledProgramFolder).lexically_normal();
    const fs::path desktopFolder = (commandFolder / kInstalledDesktopProgram).lexically_normal().parent_path();
    std::error_code ec;
    return fs::equivalent(desktopFolder, executableFolder, ec) ? commandFolder : executableFolder;
}

fs::path ProgramFolder()
{
    return ProgramFolderOf(platform::ExecutableDirectory());
}

} // namespace settings
