/*
 * Lays out a packager project on disk and in memory side by side. Start clears the folder and sets
 * the project's name and paths, then each AddFile call writes one source and appends the entry
 * that points to it. Start has to come first, because SourceOf builds on the root it stores.
 */
#include "support/PackagerProject.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace testsupport {

void PackagerProject::Start(const fs::path& folder, bool wrapFolder, std::u16string_view name, std::u16string_view file)
{
    root = folder;
    fs::remove_all(root);
    fs::create_directories(root / "checked");
    project.Name = name;
    project.File = file;
    project.BuildDir = platform::FromFsPath(root / "checked") + u"/";
    if (wrapFolder) {
        fs::create_directories(root / "built");
        project.WrapDir = platform::FromFsPath(root / "built") + u"/";
    }
}

const model::FILELIST& PackagerProject::AddFile(const std::string& file, std::string_view content,
                                                std::u16string_view destDir, std::uint8_t kind, std::uint32_t flags,
                                                std::u16string_view params)
{
    const fs::path source = SourceOf(file);
    WriteFile(source, content);
    // Set after the write, since writing would move the file's time to now again.
    if (sourceTime)
        platform::SetModificationTime(source, *sourceTime);
    model::FILELIST entry;
    entry.Type = kind;
    entry.Src = platform::FromFsPath(source);
    entry.DestDir = destDir;
    entry.FileName = platform::FromUtf8(file);
    entry.Params = params;
    entry.Flags = flags;
    project.Files.push_back(entry);
    return project.Files.back();
}

} // namespace testsupport
