#pragma once
// The files a build reads and the files it writes, as the build thread sees
// them: every relative path of the project taken from the project's folder,
// and the rule that a package is never written over something the build
// reads.

#include "model/Project.h"
#include "packager/build/Packager.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The lock file that marks a project as being built.
std::u16string ProjectLockPath(std::u16string_view projectPath);
// The lock of a build that only reads the project: beside the project when
// its folder can be written, else in the user's runtime folder
// ($XDG_RUNTIME_DIR, or the temporary folder), named after the project's
// whole path so that every build of that project meets the same lock.
std::u16string ReadOnlyProjectLockPath(std::u16string_view projectPath);

// Points the packages of a build at `package` (an absolute path): the
// finished package is that file, the check package goes beside it. False,
// and the project unchanged, when its folder or its name is longer than a
// project's fields hold.
bool AimPackagesAt(model::CProject& project, std::u16string_view package);

// The folders and packages a build writes, taken from the project's folder
// when the project names them relative to it, an empty folder meaning the
// project folder itself. Only these few paths: a copy of the whole project
// with its sources resolved would cost as much memory as the project again.
struct BuildPaths {
    std::u16string projectFolder;   // what relative sources are taken from
    std::u16string checkFolder;     // BuildDir
    std::u16string outputFolder;    // WrapDir
    std::u16string checkPackage;    // BuildDir + File
    std::u16string finishedPackage; // WrapDir + File
};

BuildPaths ResolveBuildPaths(const model::CProject& project, std::u16string_view projectFolder);

// The text that refuses the build when a package it would write is the
// project file, its lock or an entry's source (the same file on disk, however
// the paths are spelled); nullopt when none is. The sources are known by what
// the build's pre-scan found at them (`sources`, in entry order), which
// looks at every one anyway.
std::optional<std::u16string> FindOverwrittenInput(const model::CProject& project, const BuildPaths& paths,
                                                   std::u16string_view projectPath, bool wrap,
                                                   std::span<const packager::SOURCESTATUS> sources);

// The text that refuses a report written to `report` (an absolute path) when
// it is the project file, its lock, a package the build writes or an entry's
// source: the same file on disk, or for files not made yet the same name;
// nullopt when it is none of them. Sources are looked at only when the report
// exists: a name that holds nothing yet cannot be a source that is read.
// The same for the project file and its lock alone, which are known before
// the project is read (a project that cannot be opened still has a report).
std::optional<std::u16string> FindReportOverProject(std::u16string_view projectPath,
                                                    const std::filesystem::path& report);
// `package`, when given, is the finished package's path for this run (--output).
std::optional<std::u16string> FindReportOverInput(const model::CProject& project, std::u16string_view projectFolder,
                                                  std::u16string_view projectPath, const std::filesystem::path& report,
                                                  std::u16string_view package = {});

// Removes the partial packages ("<package>.part") a killed build of this
// project left behind. Only the holder of the project's lock may call it:
// no other build of the project can be writing them. A link or a file of
// another user is left alone.
void RemoveStalePartialPackages(const BuildPaths& paths, bool wrap);

} // namespace app
