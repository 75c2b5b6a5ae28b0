/*
 * Checks CWizardCleanup, which notes the folders and files made while a wizard is open so that
 * they can be taken back without harming anything else. MakeFolderPath and MakeFolder create
 * folders and note the ones that were new; FileCreated notes a file that the caller wrote. After
 * that Undo removes what was noted, KeepOnly spares the given paths and removes the rest, and
 * Forget drops the notes and leaves the disk as it is. The tests work on real files below a
 * temporary base folder and look at the disk afterwards.
 */
#include "app/WizardCleanup.h"

#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FromFsPath;

namespace {

class WizardCleanupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = testsupport::MakeTempFolder("cleanup");
        // This file was there before any clean-up began. It shows that removal stops below base,
        // and it serves as an obstacle where a folder path runs into a file.
        testsupport::WriteFile(base / "neighbour.txt", "not ours");
    }

    fs::path base;
    app::CWizardCleanup made;
};

} // namespace

TEST_F(WizardCleanupTest, UndoRemovesWhatItMadeButNothingTheUserPutThere)
{
    // Files the user put into the new folders while the wizard was open;
    // each stays with the folders that hold it, and only those.
    struct Case {
        const char* what;
        std::vector<std::string> userFiles; // below the project folder
    };
    const Case cases[] = {
        {"nothing of the user's", {}},
        {"a file in the project folder", {"precious.txt"}},
        {"a file in the scripts folder the wizard made", {"scripts/mine.cmd"}},
        {"a file in a folder of the user's", {"myapp/app.exe"}},
        {"all three", {"precious.txt", "scripts/mine.cmd", "myapp/app.exe"}},
    };
    for (const Case& c : cases) {
        // None of a, b and Demo exists yet, so MakeFolderPath makes all three and Undo has to
        // climb from Demo up to a.
        const fs::path top = base / "a";
        const fs::path project = top / "b" / "Demo";
        app::CWizardCleanup cleanup;
        ASSERT_TRUE(cleanup.MakeFolderPath(FromFsPath(project)));
        // A trailing separator must not hide that this is the folder just made.
        EXPECT_TRUE(cleanup.MadeProjectFolder(FromFsPath(project) + u"/"));
        ASSERT_TRUE(cleanup.MakeFolder(FromFsPath(project / "scripts")));
        testsupport::WriteFile(project / "scripts" / "posti.cmd", "x");
        // The test writes the script itself, so it has to report it. Unreported, it would count as
        // the user's and hold its folders in place.
        cleanup.FileCreated(FromFsPath(project / "scripts" / "posti.cmd"));
        // These files are deliberately not reported; Undo can only find them lying in the folders
        // it wants to remove.
        for (const std::string& name : c.userFiles)
            testsupport::WriteFile(project / name, "the user's");

        cleanup.Undo();
        EXPECT_TRUE(cleanup.Empty());
        EXPECT_FALSE(fs::exists(project / "scripts" / "posti.cmd")) << c.what;
        for (const std::string& name : c.userFiles)
            EXPECT_EQ(testsupport::ReadFile(project / name), "the user's") << c.what << ": " << name;
        // The scripts folder stays only for a file inside it. With precious.txt alone, Demo stays
        // but scripts goes.
        const bool scriptsKept = std::count(c.userFiles.begin(), c.userFiles.end(), "scripts/mine.cmd") > 0;
        EXPECT_EQ(fs::exists(project / "scripts"), scriptsKept) << c.what;
        // One user file anywhere below Demo holds Demo, b and a; without one the whole chain
        // disappears.
        EXPECT_EQ(fs::exists(top), !c.userFiles.empty()) << c.what;
        EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not ours");
        std::error_code ec;
        // The next case needs a to be absent again, because folders that already exist are not
        // noted as made.
        fs::remove_all(top, ec);
    }
}

TEST_F(WizardCleanupTest, FinishKeepsWhatTheProjectUsesAndTakesBackAGivenUpName)
{
    struct Case {
        const char* what;
        bool scriptOfTheGivenUpFolderKept;
    };
    for (const Case& c : {Case{"the new folder only", false}, Case{"and a script made in the old one", true}}) {
        // Both project names share this new parent. The first MakeFolderPath makes it, but it must
        // survive the removal of First because Second lies in it.
        const fs::path parent = base / "new parent";
        const fs::path givenUp = parent / "First";
        const fs::path project = parent / "Second";
        app::CWizardCleanup cleanup;
        ASSERT_TRUE(cleanup.MakeFolderPath(FromFsPath(givenUp)));
        ASSERT_TRUE(cleanup.MakeFolder(FromFsPath(givenUp / "scripts")));
        testsupport::WriteFile(givenUp / "scripts" / "prei.cmd", "x");
        cleanup.FileCreated(FromFsPath(givenUp / "scripts" / "prei.cmd"));
        ASSERT_TRUE(cleanup.MakeFolderPath(FromFsPath(project)));
        ASSERT_TRUE(cleanup.MakeFolder(FromFsPath(project / "scripts")));

        // Only the project folder is listed, with a trailing separator. Its empty scripts folder
        // must stay too, so keeping a folder covers what was made below it.
        std::vector<std::u16string> kept{FromFsPath(project) + u"/"};
        // A kept file holds the folders above it: First and First/scripts stay although neither is
        // listed.
        if (c.scriptOfTheGivenUpFolderKept)
            kept.push_back(FromFsPath(givenUp / "scripts" / "prei.cmd"));
        // KeepOnly removes and then empties the notes, so it ends the clean-up just as Undo does.
        cleanup.KeepOnly(kept);
        EXPECT_TRUE(cleanup.Empty());
        EXPECT_TRUE(fs::is_directory(project / "scripts")) << c.what;
        EXPECT_EQ(fs::exists(givenUp / "scripts" / "prei.cmd"), c.scriptOfTheGivenUpFolderKept) << c.what;
        EXPECT_EQ(fs::exists(givenUp), c.scriptOfTheGivenUpFolderKept) << c.what;
        cleanup.Undo(); // nothing left to take back
        EXPECT_TRUE(fs::is_directory(project / "scripts")) << c.what;
        std::error_code ec;
        fs::remove_all(parent, ec);
    }
}

TEST_F(WizardCleanupTest, AnExistingFolderWithAScriptsFolderOfItsOwnKeepsEverythingItHad)
{
    const fs::path project = base / "Existing";
    testsupport::WriteFile(project / "scripts" / "prei.cmd", "the user's script");
    testsupport::WriteFile(project / "Existing.vtp", "the user's project");
    // Success means that the folder is there, not that it was made. MadeProjectFolder tells the
    // two apart, and only a made folder may be removed later.
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    EXPECT_FALSE(made.MadeProjectFolder(FromFsPath(project)));
    // The scripts folder exists already, so this call succeeds without making it the clean-up's to
    // remove.
    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    testsupport::WriteFile(project / "scripts" / "posti.cmd", "new");
    // Of the two scripts only posti.cmd is reported, so Undo may delete that one and must leave
    // prei.cmd.
    made.FileCreated(FromFsPath(project / "scripts" / "posti.cmd"));

    made.Undo();
    EXPECT_FALSE(fs::exists(project / "scripts" / "posti.cmd"));
    EXPECT_EQ(testsupport::ReadFile(project / "scripts" / "prei.cmd"), "the user's script");
    EXPECT_EQ(testsupport::ReadFile(project / "Existing.vtp"), "the user's project");
}

TEST_F(WizardCleanupTest, AScriptsFolderMadeInAnExistingFolderGoesButNotWhatOthersPutInIt)
{
    const fs::path project = base / "Existing";
    // Made behind the clean-up's back, so the later Undo must leave this folder even when it is
    // empty.
    fs::create_directory(project);
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    made.Undo();
    EXPECT_TRUE(fs::is_directory(project));
    EXPECT_FALSE(fs::exists(project / "scripts"));

    // The same object is used again after Undo: it starts with no notes and notes the new scripts
    // folder afresh.
    ASSERT_TRUE(made.MakeFolder(FromFsPath(project / "scripts")));
    // The folder is the clean-up's but the file is not, and a folder that still holds something is
    // not removed.
    testsupport::WriteFile(project / "scripts" / "other.txt", "someone else's");
    made.Undo();
    EXPECT_EQ(testsupport::ReadFile(project / "scripts" / "other.txt"), "someone else's");
}

TEST_F(WizardCleanupTest, NoTypedPathMakesUndoRemoveAFolderItDidNotMake)
{
    // "new/.." names the base folder: only "new" was made.
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(base / "new") + u"/.."));
    // The path resolves to base, but base was there before, so it must not pass for a project
    // folder that was made.
    EXPECT_FALSE(made.MadeProjectFolder(FromFsPath(base)));
    // Repeated and trailing separators, "." components, an existing folder.
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(base) + u"//./"));
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(base) + u"/"));
    made.Undo();
    // The folder made on the way is found again although the typed path went on to "..".
    EXPECT_FALSE(fs::exists(base / "new"));
    EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not ours");
}

TEST_F(WizardCleanupTest, AFolderReplacedSinceItWasMadeIsLeftAlone)
{
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    // The noted path now leads to another folder with contents that were never reported. Undo must
    // not take the matching path as permission to delete them.
    fs::remove(project);
    testsupport::WriteFile(project / "precious.txt", "someone else's folder now");
    made.Undo();
    EXPECT_EQ(testsupport::ReadFile(project / "precious.txt"), "someone else's folder now");
}

TEST_F(WizardCleanupTest, LinksPutIntoAMadeFolderStayAndWhatTheyPointToIsUntouched)
{
    const fs::path outside = base / "outside";
    testsupport::WriteFile(outside / "data.txt", "outside");
    // Without write permission the target also shows whether Undo changed permissions through the
    // link; the last check looks for that.
    fs::permissions(outside / "data.txt", fs::perms::owner_write, fs::perm_options::remove);
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    // Neither link is reported, so both count as the user's and keep Demo in place.
    fs::create_directory_symlink(outside, project / "folder link");
    fs::create_symlink(outside / "data.txt", project / "file link");

    made.Undo();
    // is_symlink looks at the link itself, so this holds only if the link was not removed or
    // replaced.
    EXPECT_TRUE(fs::is_symlink(project / "folder link"));
    EXPECT_TRUE(fs::is_symlink(project / "file link"));
    EXPECT_EQ(testsupport::ReadFile(outside / "data.txt"), "outside");
    EXPECT_EQ(fs::status(outside / "data.txt").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(WizardCleanupTest, RemovesAFolderItMadeWithoutMovingTheCurrentFolder)
{
    // The process's current folder is the user's: the clean-up never moves it,
    // and removes what it made all the same.
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    // Taken just before Undo, so the comparison covers the removal alone.
    const fs::path before = fs::current_path();
    made.Undo();
    EXPECT_FALSE(fs::exists(project));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(WizardCleanupTest, FolderCreationFailsBelowAFileAndSucceedsForAShareWithoutFolder)
{
    // A file stands in the way, once as a parent and once as the last component. Both calls fail
    // and leave nothing noted.
    EXPECT_FALSE(made.MakeFolderPath(FromFsPath(base / "neighbour.txt" / "below")));
    EXPECT_FALSE(made.MakeFolderPath(FromFsPath(base / "neighbour.txt")));
    EXPECT_TRUE(made.Empty());
    // A share without a folder behind it gives nothing to create, so the call succeeds and notes
    // nothing.
    EXPECT_TRUE(made.MakeFolderPath(u"\\\\server\\share"));
    EXPECT_TRUE(made.Empty());
}

TEST_F(WizardCleanupTest, ForgetKeepsEverything)
{
    const fs::path project = base / "Demo";
    ASSERT_TRUE(made.MakeFolderPath(FromFsPath(project)));
    // With the notes dropped, the Undo that follows has nothing to remove and Demo stays.
    made.Forget();
    made.Undo();
    EXPECT_TRUE(fs::is_directory(project));
}
