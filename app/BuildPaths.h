#pragma once
// The files a build reads and the files it writes, as the build thread sees
// them: every relative path of the project taken from the project's folder,
// and the rule that a package is never written over something the build
// reads.

#include "model/Project.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The lock file that marks a project as being built.
std::u16string ProjectLockPath(std::u16string_view projectPath);

// A copy of `project` for the build: sources, the check folder and the output
// folder taken from `projectFolder` when they are relative, an empty folder
// meaning the project folder itself.
model::CProject ResolvedForBuild(const model::CProject& project, std::u16string_view projectFolder);

// The check package (BuildDir + File) and the finished package (WrapDir +
// File) of a resolved project.
std::u16string CheckPackagePath(const model::CProject& resolved);
std::u16string FinishedPackagePath(const model::CProject& resolved);

// The text that refuses the build when a package it would write is the
// project file, its lock or an entry's source (the same file on disk, however
// the paths are spelled); nullopt when none is.
std::optional<std::u16string> FindOverwrittenInput(const model::CProject& resolved, std::u16string_view projectPath,
                                                   bool wrap);

// Removes the partial packages ("<package>.part") a killed build of this
// project left behind. Only the holder of the project's lock may call it:
// no other build of the project can be writing them. A link or a file of
// another user is left alone.
void RemoveStalePartialPackages(const model::CProject& resolved, bool wrap);

} // namespace app
