#include "app/WizardCleanup.h"

#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using platform::FromFsPath;

namespace {

class WizardCleanupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = testsupport::MakeTempFolder("cleanup");
        testsupport::WriteFile(base / "neighbour.txt", "not ours");
    }

    fs::path base;
    app::CWizardCleanup made;
};

} // namespace

TEST_F(WizardCleanupTest, UndoRemovesTheNewProjectFolderWithItsContentAndTheEmptyFoldersOnTheWay)
{
    const fs::path project = base / "a" / "b" / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    EXPECT_TRUE(made.MadeProjectFolder(FromFsPath(project) + u"/"));
    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    testsupport::WriteFile(project / "scripts" / "posti.cmd", "x");
    made.FileCreated(FromFsPath(project / "scripts" / "posti.cmd"));
    testsupport::WriteFile(project / "Demo.vtp", "made while the wizard ran");

    made.Undo();
    EXPECT_FALSE(fs::exists(base / "a"));
    EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not ours");
    EXPECT_TRUE(made.Empty());
}

TEST_F(WizardCleanupTest, AnExistingFolderWithAScriptsFolderOfItsOwnKeepsEverythingItHad)
{
    const fs::path project = base / "Existing";
    testsupport::WriteFile(project / "scripts" / "prei.cmd", "the user's script");
    testsupport::WriteFile(project / "Existing.vtp", "the user's project");
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    EXPECT_FALSE(made.MadeProjectFolder(FromFsPath(project)));
    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    testsupport::WriteFile(project / "scripts" / "posti.cmd", "new");
    made.FileCreated(FromFsPath(project / "scripts" / "posti.cmd"));

    made.Undo();
    EXPECT_FALSE(fs::exists(project / "scripts" / "posti.cmd"));
    EXPECT_EQ(testsupport::ReadFile(project / "scripts" / "prei.cmd"), "the user's script");
    EXPECT_EQ(testsupport::ReadFile(project / "Existing.vtp"), "the user's project");
}

TEST_F(WizardCleanupTest, AScriptsFolderMadeInAnExistingFolderGoesButNotWhatOthersPutInIt)
{
    const fs::path project = base / "Existing";
    fs::create_directory(project);
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    made.Undo();
    EXPECT_TRUE(fs::is_directory(project));
    EXPECT_FALSE(fs::exists(project / "scripts"));

    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    testsupport::WriteFile(project / "scripts" / "other.txt", "someone else's");
    made.Undo();
    EXPECT_EQ(testsupport::ReadFile(project / "scripts" / "other.txt"), "someone else's");
}

TEST_F(WizardCleanupTest, NoTypedPathMakesUndoRemoveAFolderItDidNotMake)
{
    // "new/.." names the base folder: only "new" was made.
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(base / "new") + u"/.."));
    EXPECT_FALSE(made.MadeProjectFolder(FromFsPath(base)));
    // Repeated and trailing separators, "." components, an existing folder.
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(base) + u"//./"));
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(base) + u"/"));
    made.Undo();
    EXPECT_FALSE(fs::exists(base / "new"));
    EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not ours");
}

TEST_F(WizardCleanupTest, AFolderReplacedSinceItWasMadeIsLeftAlone)
{
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    fs::remove(project);
    testsupport::WriteFile(project / "precious.txt", "someone else's folder now");
    made.Undo();
    EXPECT_EQ(testsupport::ReadFile(project / "precious.txt"), "someone else's folder now");
}

TEST_F(WizardCleanupTest, LinksInsideAMadeFolderGoButNotWhatTheyPointTo)
{
    const fs::path outside = base / "outside";
    testsupport::WriteFile(outside / "data.txt", "outside");
    fs::permissions(outside / "data.txt", fs::perms::owner_write, fs::perm_options::remove);
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    fs::create_directory_symlink(outside, project / "folder link");
    fs::create_symlink(outside / "data.txt", project / "file link");

    made.Undo();
    EXPECT_FALSE(fs::exists(fs::symlink_status(project)));
    EXPECT_EQ(testsupport::ReadFile(outside / "data.txt"), "outside");
    EXPECT_EQ(fs::status(outside / "data.txt").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(WizardCleanupTest, RemovesAFolderItMadeWithoutMovingTheCurrentFolder)
{
    // The process's current folder is the user's: the clean-up never moves it,
    // and removes what it made all the same.
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    const fs::path before = fs::current_path();
    made.Undo();
    EXPECT_FALSE(fs::exists(project));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(WizardCleanupTest, FolderCreationFailsBelowAFileAndSucceedsForAShareWithoutFolder)
{
    EXPECT_FALSE(made.MakeFolderPath(FromFsPath(base / "neighbour.txt" / "below")));
    EXPECT_FALSE(made.MakeFolderPath(FromFsPath(base / "neighbour.txt")));
    EXPECT_TRUE(made.Empty());
    EXPECT_TRUE(made.MakeFolderPath(u"\\\\server\\share"));
    EXPECT_TRUE(made.Empty());
}

TEST_F(WizardCleanupTest, ForgetKeepsEverything)
{
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    made.Forget();
    made.Undo();
    EXPECT_TRUE(fs::is_directory(project));
}
