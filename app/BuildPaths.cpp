#include "app/BuildPaths.h"

#include "platform/Path.h"
#include "res/StringTable.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace fs = std::filesystem;

namespace {

std::u16string ResolvedFolder(std::u16string_view projectFolder, std::u16string_view folder)
{
    if (folder.empty())
        return std::u16string(projectFolder);
    return platform::ResolveAgainst(projectFolder, folder);
}

std::u16string InFolder(std::u16string_view folder, std::u16string_view file)
{
    if (folder.empty())
        return std::u16string(file);
    return platform::WithTrailingSeparator(folder) + std::u16string(file);
}

// Same file on disk: the same device and node once links, ".." and the
// file system's own idea of letter case are applied. A package that does
// not exist yet cannot be any of the inputs, which all exist.
bool SameFile(std::u16string_view a, std::u16string_view b)
{
    std::error_code ec;
    return fs::equivalent(platform::ToFsPath(a), platform::ToFsPath(b), ec) && !ec;
}

void RemoveIfStalePartial(const std::u16string& package)
{
    const fs::path partial = platform::ToFsPath(package + u".part");
    struct stat status {};
    if (::lstat(partial.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
        ::unlink(partial.c_str());
}

} // namespace

std::u16string ProjectLockPath(std::u16string_view projectPath)
{
    return std::u16string(projectPath) + u".lock";
}

model::CProject ResolvedForBuild(const model::CProject& project, std::u16string_view projectFolder)
{
    model::CProject resolved = project;
    resolved.BuildDir = ResolvedFolder(projectFolder, project.BuildDir);
    resolved.WrapDir = ResolvedFolder(projectFolder, project.WrapDir);
    for (model::FILELIST& entry : resolved.Files)
        entry.Src = platform::ResolveAgainst(projectFolder, entry.Src);
    return resolved;
}

std::u16string CheckPackagePath(const model::CProject& resolved)
{
    return InFolder(resolved.BuildDir, resolved.File);
}

std::u16string FinishedPackagePath(const model::CProject& resolved)
{
    return InFolder(resolved.WrapDir, resolved.File);
}

std::optional<std::u16string> FindOverwrittenInput(const model::CProject& resolved, std::u16string_view projectPath,
                                                   bool wrap)
{
    std::vector<std::u16string> inputs{std::u16string(projectPath), ProjectLockPath(projectPath)};
    for (const model::FILELIST& entry : resolved.Files)
        inputs.push_back(entry.Src.str());
    std::vector<std::u16string> outputs{CheckPackagePath(resolved)};
    if (wrap)
        outputs.push_back(FinishedPackagePath(resolved));
    for (const std::u16string& output : outputs)
        for (const std::u16string& input : inputs)
            if (SameFile(output, input))
                return res::FormatString(res::IDS_OUTPUT_OVERWRITES_INPUT, output, input);
    return std::nullopt;
}

void RemoveStalePartialPackages(const model::CProject& resolved, bool wrap)
{
    RemoveIfStalePartial(CheckPackagePath(resolved));
    if (wrap)
        RemoveIfStalePartial(FinishedPackagePath(resolved));
}

} // namespace app
