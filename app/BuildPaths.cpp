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

namespace {

// Where a report would go, for telling whether a path is that same file.
class CReportTarget final {
public:
    explicit CReportTarget(const fs::path& report)
        : m_report(report), m_identity(IdentityOf(platform::FromFsPath(report)))
    {
        m_name = fs::weakly_canonical(report, m_nameError);
    }

    bool Exists() const { return m_identity.has_value(); }

    // The same file on disk; for two names that hold nothing yet, the same
    // name once links and ".." are resolved.
    bool Is(const std::u16string& path) const
    {
        if (const auto identity = IdentityOf(path))
            return m_identity == identity;
        if (m_identity || m_nameError) // only one of the two is there
            return false;
        std::error_code error;
        const fs::path name = fs::weakly_canonical(platform::ToFsPath(path), error);
        return !error && name == m_name;
    }

    std::u16string Refusal(const std::u16string& input) const
    {
        return res::FormatString(res::IDS_REPORT_OVERWRITES_INPUT, platform::FromFsPath(m_report), input);
    }

private:
    fs::path m_report;
    std::optional<FileIdentity> m_identity;
    fs::path m_name;
    std::error_code m_nameError;
};

std::optional<std::u16string> FindReportOverProject(const CReportTarget& target, std::u16string_view projectPath)
{
    for (const std::u16string& input : {std::u16string(projectPath), ProjectLockPath(projectPath)})
        if (target.Is(input))
            return target.Refusal(input);
    return std::nullopt;
}

} // namespace

std::optional<std::u16string> FindReportOverProject(std::u16string_view projectPath, const fs::path& report)
{
    return FindReportOverProject(CReportTarget(report), projectPath);
}

std::optional<std::u16string> FindReportOverInput(const model::CProject& project, std::u16string_view projectFolder,
                                                  std::u16string_view projectPath, const fs::path& report,
                                                  std::u16string_view package)
{
    const CReportTarget target(report);
    if (auto refusal = FindReportOverProject(target, projectPath))
        return refusal;
    // The packages go where the build will aim them: an output named for the
    // run, or the project's folders with the check in the one the build will
    // name "checked", as the build itself changes it before it starts.
    model::CProject aimed;
    aimed.CopyPropertiesFrom(project);
    if (!package.empty())
        AimPackagesAt(aimed, package);
    BuildPaths paths = ResolveBuildPaths(aimed, projectFolder);
    if (package.empty() && !aimed.BuildDir.empty())
        if (const auto checked = model::CheckFolderFor(platform::WithTrailingSeparator(aimed.BuildDir)))
            paths.checkPackage = InFolder(ResolvedFolder(projectFolder, *checked), aimed.File);
    for (const std::u16string& output : {paths.checkPackage, paths.finishedPackage})
        if (target.Is(output))
            return target.Refusal(output);
    if (!target.Exists())
        return std::nullopt;
    for (const model::FILELIST& entry : project.Files) {
        const std::u16string source = platform::ResolveAgainst(projectFolder, entry.Src);
        if (target.Is(source))
            return target.Refusal(source);
    }
    return std::nullopt;
}

void RemoveStalePartialPackages(const BuildPaths& paths, bool wrap)
{
    RemoveIfStalePartial(paths.checkPackage);
    if (wrap)
        RemoveIfStalePartial(paths.finishedPackage);
}

} // namespace app
