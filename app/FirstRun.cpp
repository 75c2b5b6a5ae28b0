/*
 * Applies process-wide settings and prepares the first start, handing problems back as text
 * instead of showing them. PrepareDesktopStart runs the sequence: data folders, then the check for
 * an unreadable settings file, then the first-start defaults, joining the texts that come back
 * with a blank line. A stored project path is what marks the first start as done.
 * ApplyProcessSettings is not part of that sequence and has to be called separately.
 */
#include "FirstRun.h"

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/Environment.h"
#include "settings/Log.h"
#include "settings/SettingsStore.h"

#include <filesystem>

namespace app {

namespace fs = std::filesystem;

namespace {

void LogFormatFault(std::u16string_view format, std::string_view reason)
{
    // A string_view need not end in a null, so the reason is passed with its length.
    settings::LogError("The message \"%s\" could not be filled in: %.*s", platform::ToUtf8(format).c_str(),
                       static_cast<int>(reason.size()), reason.data());
}

} // namespace

void ApplyProcessSettings()
{
    platform::SetAnsiCodePage(settings::Get<settings::Key::CodePage>());
    res::SetFormatFaultReporter(LogFormatFault);
}

std::optional<std::u16string> EnsureFirstRunDefaults()
{
    if (!settings::Get<settings::Key::ProjectPath>().empty())
        return std::nullopt;
    const std::u16string folder =
        platform::WithTrailingSeparator(platform::FromFsPath(platform::DocumentsDirectory())) +
        std::u16string(res::LoadString(res::IDS_DEFAULT_PROJECT_FOLDER));
    std::error_code ec;
    fs::create_directories(platform::ToFsPath(folder), ec);
    // Stored even when the folder could not be made, so a later start that finds the path returns
    // at the top without trying again.
    settings::Set<settings::Key::ProjectPath>(folder);
    settings::SeedFolderNames();
    if (ec && !fs::is_directory(platform::ToFsPath(folder)))
        return res::FormatString(res::IDS_ERROR_CREATING_DIRECTORY, folder);
    return std::nullopt;
}

std::optional<std::u16string> UnreadableSettingsText()
{
    const auto unreadable = settings::FindUnreadableSettingsFile();
    if (!unreadable)
        return std::nullopt;
    // An error of zero stands for a file over the line or character limit; the text then names
    // both limits instead of a system reason.
    const std::u16string reason =
        unreadable->error != 0
            ? platform::FromUtf8(platform::SystemReason(unreadable->error))
            : res::FormatString(res::IDS_SETTINGS_OVER_LIMIT, static_cast<unsigned>(platform::CIniFile::kMaxLines),
                                static_cast<unsigned>(platform::CIniFile::kMaxCharacters));
    return res::FormatString(res::IDS_SETTINGS_UNREADABLE, platform::FromFsPath(unreadable->file), reason);
}

std::optional<std::u16string> PrepareDesktopStart()
{
    settings::CreateDataFolders(settings::CurrentEnvironment());
    std::optional<std::u16string> problems = UnreadableSettingsText();
    if (const auto firstRunProblem = EnsureFirstRunDefaults())
        problems = problems ? *problems + u"\n\n" + *firstRunProblem : *firstRunProblem;
    return problems;
}

} // namespace app
