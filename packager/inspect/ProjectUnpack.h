#pragma once
// pcgtool unpack: a package taken apart into a folder, and with --project a
// project that builds it again.
//
// FOLDER gets files/ (the package's files, placed by HostPlacement.h),
// scripts/ (the project's own scripts; the generated install and uninstall
// scripts are made again by every build) and, for a project, NAME.vtp after
// the package's file name. It must be empty or new, so nothing of the user's
// is written over, and every place is a plain name below it, so nothing
// leaves it.
//
// The project describes the package: identity, targets, OS range, prompt,
// extra space, compression and scrambling, and every entry with its device
// folder, file name, copy rule and flags, kind, command format and
// uninstall command (CommandRecovery.h). What a package cannot tell is
// chosen so that a build gives the same package, and the output says so:
//   sources      the files written below FOLDER, named relative to it
//   counters     one wrap (or build) before the package's, so that building
//                and wrapping it gives the package's version pair
//   extra space  0 for a package that was never wrapped (only a wrap stores it)
//   check and output folders  "checked/" and "built/" below FOLDER
//   kinds and command formats of entries that run nothing: the kind of the
//                file name, no command format

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace packager::inspect {

// Exit status 0 success, 1 a package that cannot be read or a folder that
// cannot be written, 2 a folder that is not empty.
// The project's file name below the folder: the package's own name with
// ".vtp" in place of its extension.
std::filesystem::path UnpackedProjectName(const std::string& package);

int RunUnpack(const std::string& package, const std::string& folder, bool project, std::uint8_t scrambleKey,
              std::ostream& out, std::ostream& err);

} // namespace packager::inspect
