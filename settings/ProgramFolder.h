#pragma once
// Where the programs live. "crateloom" is the command people run; for the
// window it hands over to the desktop program, which sits beside it in the
// build tree and out of PATH, under libexec, when installed. "Crateloom.ini"
// and the offline help belong to the command's folder, whichever of the two
// programs asks.

#include <filesystem>
#include <vector>

namespace settings {

// Where "crateloom" in `programFolder` looks for the desktop program, in
// order: beside itself, then the installed place.
std::vector<std::filesystem::path> DesktopProgramPlaces(const std::filesystem::path& programFolder);

// The command's folder seen from a program in `executableFolder`: that folder
// itself, unless it is the installed place of the desktop program, which
// leads back to the command's folder.
std::filesystem::path ProgramFolderOf(const std::filesystem::path& executableFolder);

// ProgramFolderOf the running program.
std::filesystem::path ProgramFolder();

} // namespace settings
