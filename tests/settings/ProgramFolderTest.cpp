#include "settings/ProgramFolder.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using settings::DesktopProgramPlaces;
using settings::ProgramFolderOf;

TEST(ProgramFolder, TheInstalledDesktopProgramLeadsBackToTheCommandsFolder)
{
    // Installed: the command's folder holds "Crateloom.ini" and has the help
    // beside it, also for the desktop program in its own folder.
    const fs::path prefix = testsupport::MakeTempFolder("installed");
    const fs::path commandFolder = prefix / CRATELOOM_INSTALL_BINDIR;
    const std::vector<fs::path> places = DesktopProgramPlaces(commandFolder);
    ASSERT_EQ(places.size(), 2u);
    testsupport::WriteFile(commandFolder / "crateloom", "");
    testsupport::WriteFile(places[1], "");
    EXPECT_NE(places[1].parent_path(), commandFolder);
    EXPECT_EQ(ProgramFolderOf(places[1].parent_path()), commandFolder);
    EXPECT_EQ(ProgramFolderOf(commandFolder), commandFolder);
}

TEST(ProgramFolder, ProgramsSideBySideShareTheirFolder)
{
    // The build tree: both programs in one folder, with no installed tree
    // around it.
    const fs::path folder = testsupport::MakeTempFolder("build") / "app";
    const std::vector<fs::path> places = DesktopProgramPlaces(folder);
    EXPECT_EQ(places.front(), folder / "crateloom-desktop");
    testsupport::WriteFile(folder / "crateloom", "");
    testsupport::WriteFile(places.front(), "");
    EXPECT_EQ(ProgramFolderOf(folder), folder);
}
