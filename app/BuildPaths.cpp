#include "app/BuildPaths.h"

#include "platform/Path.h"
#include "res/StringTable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// A file's device and node: the same pair is the same file on disk, once
// links, ".." and the file system's own idea of letter case are applied.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(std::u16string_view path)
{
    struct stat status {};
    if (::stat(platform::ToFsPath(path).c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> IdentityOf(const packager::SOURCESTATUS& source)
{
    if (!source.found)
        return std::nullopt;
    return FileIdentity{source.identity.device, source.identity.inode};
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

std::u16string ReadOnlyProjectLockPath(std::u16string_view projectPath)
{
    const fs::path project = platform::ToFsPath(projectPath);
    const fs::path folder = project.has_parent_path() ? project.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK) == 0)
        return ProjectLockPath(projectPath);
    std::error_code ec;
    const fs::path whole = fs::weakly_canonical(fs::absolute(project, ec), ec);
    // FNV-1a: the same name for the same path in every run and every build of the program.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : whole.string())
        hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "crateloom-%u-%016llx.lock", static_cast<unsigned>(::geteuid()),
                  static_cast<unsigned long long>(hash));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path place = runtime != nullptr && runtime[0] == '/' ? fs::path(runtime) : fs::temp_directory_path(ec);
    if (place.empty())
        place = "/tmp";
    return platform::FromFsPath(place / name);
}

bool AimPackagesAt(model::CProject& project, std::u16string_view package)
{
    const std::u16string folder = platform::FolderOf(package);
    const std::u16string file = platform::FileNameOf(package);
    if (folder.size() > decltype(project.WrapDir)::kMaxLength || file.size() > decltype(project.File)::kMaxLength)
        return false;
    project.BuildDir = folder;
    project.WrapDir = folder;
    project.File = file;
    return true;
}

BuildPaths ResolveBuildPaths(const model::CProject& project, std::u16string_view projectFolder)
{
    BuildPaths paths;
    paths.projectFolder = projectFolder;
    paths.checkFolder = ResolvedFolder(projectFolder, project.BuildDir);
    paths.outputFolder = ResolvedFolder(projectFolder, project.WrapDir);
    paths.checkPackage = InFolder(paths.checkFolder, project.File);
    paths.finishedPackage = InFolder(paths.outputFolder, project.File);
    return paths;
}

std::optional<std::u16string> FindOverwrittenInput(const model::CProject& project, const BuildPaths& paths,
                                                   std::u16string_view projectPath, bool wrap,
                                                   std::span<const packager::SOURCESTATUS> sources)
{
    // A package that does not exist yet cannot be any of the inputs, which
    // all exist. Every path is looked up once: a project of many files would
    // otherwise pay a lookup per source for each package.
    struct Output {
        std::u16string path;
        FileIdentity identity;
        std::optional<std::u16string> firstInput; // the first input that is this package
    };
    std::vector<Output> outputs;
    std::vector<std::u16string> outputPaths{paths.checkPackage};
    if (wrap)
        outputPaths.push_back(paths.finishedPackage);
    for (std::u16string& path : outputPaths)
        if (const auto identity = IdentityOf(path))
            outputs.push_back({std::move(path), *identity, std::nullopt});
    if (outputs.empty())
        return std::nullopt;

    // True once the first package has its input: it is the one reported.
    // The input's path is made only for a package it is.
    const auto note = [&outputs](const std::optional<FileIdentity>& identity, const auto& pathOfInput) {
        if (!identity)
            return false;
        for (Output& output : outputs)
            if (!output.firstInput && output.identity == *identity)
                output.firstInput = pathOfInput();
        return outputs.front().firstInput.has_value();
    };
    const auto noteFile = [&note](const std::u16string& path) {
        return note(IdentityOf(path), [&path] { return path; });
    };
    bool settled = noteFile(std::u16string(projectPath)) || noteFile(ProjectLockPath(projectPath));
    auto entry = project.Files.begin();
    for (std::size_t i = 0; !settled && i < sources.size() && entry != project.Files.end(); ++i, ++entry)
        settled =
            note(IdentityOf(sources[i]), [&] { return platform::ResolveAgainst(paths.projectFolder, entry->Src); });
    for (const Output& output : outputs)
        if (output.firstInput)
            return res::FormatString(res::IDS_OUTPUT_OVERWRITES_INPUT, output.path, *output.firstInput);
    return std::nullopt;
}

void RemoveStalePartialPackages(const BuildPaths& paths, bool wrap)
{
    RemoveIfStalePartial(paths.checkPackage);
    if (wrap)
        RemoveIfStalePartial(paths.finishedPackage);
}

} // namespace app
