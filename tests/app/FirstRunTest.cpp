/*
 * Checks how start-up picks a default project folder: it is made under XDG_DOCUMENTS_DIR and
 * stored as the project path, unless a path is stored already. The tests share that variable and
 * the settings store, so the second overwrites both before its call.
 */
#include "app/FirstRun.h"

#include "platform/Path.h"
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
    EXPECT_EQ(app::EnsureFirstRunDefaults(), std::nullopt);

    const fs::path expected = documents / "Veltrac Packages";
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(settings::GetProjectPath(), platform::FromFsPath(expected));
    EXPECT_EQ(settings::GetString(u"BuildDirs"), u"checked");

    settings::SetProjectPath(u"/elsewhere");
    app::EnsureFirstRunDefaults(); // a stored folder is kept
    EXPECT_EQ(settings::GetProjectPath(), u"/elsewhere");
}

TEST(FirstRun, AFolderThatCannotBeMadeIsReportedAndStartUpGoesOn)
{
    // A regular file stands where the documents folder should be, so no folder can be made beneath
    // it.
    const fs::path documents = testsupport::MakeTempFolder("documents") / "a-file";
    testsupport::WriteFile(documents, "x");
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    // Clears any stored folder, which would otherwise be kept in place of the default.
    settings::SetProjectPath(u"");

    const auto message = app::EnsureFirstRunDefaults();

    EXPECT_EQ(message, u"Error creating directory\n" + platform::FromFsPath(documents / "Veltrac Packages"));
}
