/*
 * Runs the start-up defaults against temporary documents folders named by XDG_DOCUMENTS_DIR, then
 * reads the outcome back from the settings store and the disk. Problems come back as optional
 * text, with no value meaning success. The variable and the store are shared within a process, so
 * what one test leaves there the next can see.
 */
#include "app/FirstRun.h"

#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "settings/Environment.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(FirstRun, MakesTheDefaultProjectFolderOnce)
{
    const fs::path documents = testsupport::MakeTempFolder("documents");
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    // Needs an empty ProjectPath beforehand, since a stored one would be kept and no default
    // folder made.
    EXPECT_EQ(app::EnsureFirstRunDefaults(), std::nullopt);

    const fs::path expected = documents / "Veltrac Packages";
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), platform::FromFsPath(expected));
    EXPECT_EQ(settings::GetString(u"BuildDirs"), u"checked");

    settings::Set<settings::Key::ProjectPath>(u"/elsewhere");
    app::EnsureFirstRunDefaults(); // a stored folder is kept
    EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), u"/elsewhere");
}

TEST(FirstRun, AFolderThatCannotBeMadeIsReportedAndStartUpGoesOn)
{
    // The documents path names a regular file, so no folder can be created below it.
    const fs::path documents = testsupport::MakeTempFolder("documents") / "a-file";
    testsupport::WriteFile(documents, "x");
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    // Clears any path stored earlier, which would otherwise skip the folder creation under test.
    settings::Set<settings::Key::ProjectPath>(u"");

    const auto message = app::EnsureFirstRunDefaults();

    EXPECT_EQ(message, u"Error creating directory\n" + platform::FromFsPath(documents / "Veltrac Packages"));
}

TEST(FirstRun, TheDesktopStartTellsOfASettingsFileThatCannotBeRead)
{
    const fs::path registry = settings::CurrentEnvironment().registryFile;
    const std::string before = fs::exists(registry) ? testsupport::ReadFile(registry) : std::string();
    const fs::path documents = testsupport::MakeTempFolder("documents") / "a-file";
    testsupport::WriteFile(documents, "x");
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    // One line more than CIniFile accepts makes the settings file unreadable without touching its
    // permissions.
    testsupport::WriteFile(registry, std::string(platform::CIniFile::kMaxLines + 1, '\n'));

    const auto problems = app::PrepareDesktopStart();
    // Restored before the first assertion, because a failing ASSERT returns at once and would
    // leave the broken file for later tests.
    testsupport::WriteFile(registry, before);
    ASSERT_TRUE(problems.has_value());
    // Both are told, the settings file first: the folder's message follows from it.
    EXPECT_TRUE(problems->starts_with(u"The settings file " + platform::FromFsPath(registry) + u" cannot be read: "))
        << platform::ToUtf8(*problems);
    EXPECT_TRUE(
        problems->ends_with(u"\n\nError creating directory\n" + platform::FromFsPath(documents / "Veltrac Packages")))
        << platform::ToUtf8(*problems);
    EXPECT_TRUE(fs::is_directory(settings::CurrentEnvironment().stateFolder / "Tarvik" / "Palmrider-Pro"));
}
