/*
 * Applies the stored code page to the process and, while no project path is stored, makes and
 * stores a default one.
 */
#include "FirstRun.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"

#include <filesystem>

namespace app {

namespace fs = std::filesystem;

void ApplyProcessSettings()
{
    platform::SetAnsiCodePage(settings::GetCodePage());
}

std::optional<std::u16string> EnsureFirstRunDefaults()
{
    if (!settings::GetProjectPath().empty())
        return std::nullopt;
    const std::u16string folder =
        platform::WithTrailingSeparator(platform::FromFsPath(platform::DocumentsDirectory())) +
        std::u16string(res::LoadString(res::IDS_DEFAULT_PROJECT_FOLDER));
    std::error_code ec;
    fs::create_directories(platform::ToFsPath(folder), ec);
    // Stored even when the folder could not be made; a later start that finds a path returns early
    // above.
    settings::SetProjectPath(folder);
    settings::SeedFolderNames();
    // An error counts only when the folder is really not there afterwards.
    if (ec && !fs::is_directory(platform::ToFsPath(folder)))
        return res::FormatString(res::IDS_ERROR_CREATING_DIRECTORY, folder);
    return std::nullopt;
}

} // namespace app
