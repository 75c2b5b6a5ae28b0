/*
 * Runs a CCrateloomDoc on real project files in a temporary folder, with a recording user
 * interface in place of the windows. A test first puts the user's answers into that interface,
 * then calls a command of the document, and at last compares what the document holds, what the
 * user was told or asked, and what is on disk. The fixture writes a project that opens but lacks
 * the version a build needs; tests change that file before they open it. Messages and questions
 * pile up in the recorder, so counts run over the whole test unless they are cleared.
 */
#include "app/CrateloomDoc.h"

#include "RecordingUserInterface.h"
#include "WizardValues.h"
#include "model/ProjectFile.h"
#include "platform/DisplayText.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using app::CCrateloomDoc;
using model::FILELIST;
using platform::FromFsPath;
using testsupport::RecordingOutput;
using testsupport::RecordingUserInterface;

namespace {

// Keeps the hints in the order they arrive and drops the object sent with them. Comparing the
// whole list shows both a missing hint and one too many.
class DocumentObserverLog final : public app::IDocumentObserver {
public:
    std::vector<int> hints;
    void OnUpdate(app::Hint hint, const app::HintObject&) override { hints.push_back(hint); }
};

class CrateloomDocTest : public ::testing::Test {
protected:
    // Names the checked and built folders without making them, so a test can tell from their
    // absence that nothing was built. A test that needs another platform sets platformName and
    // calls this again, which also assigns folder and projectPath anew.
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("doc");
        projectPath = folder / "Demo.vtp";
        testsupport::WriteFile(projectPath, "[Info]\r\nName=Demo\r\nBuildDir=" + (folder / "checked/").string() +
                                                "\r\nWrapDir=" + (folder / "built/").string() +
                                                "\r\nFile=Demo.pcg\r\nOsver=5.0-6.0\r\nPlatform=" + platformName +
                                                "\r\nProcessor=ALL\r\n");
    }

    // Reads whatever is at projectPath at the time of the call, so a test can rewrite the file
    // first or use this to read it again.
    bool Open(CCrateloomDoc& document) { return document.Open(FromFsPath(projectPath)); }

    fs::path folder;
    fs::path projectPath;
    // Goes into the file when SetUp writes it; a later change has no effect on a file already
    // written.
    std::string platformName = "PPC";
    RecordingUserInterface ui;
    RecordingOutput output;
};

// Joins folder and name without adding a separator, so the expected texts also prove that DestDir
// ends with its backslash: "\App\" and "a.txt" give "\App\a.txt".
std::vector<std::u16string> DestinationsOf(const model::CProject& project)
{
    std::vector<std::u16string> result;
    for (const FILELIST& entry : project.Files)
        result.push_back(entry.DestDir.str() + entry.FileName.str());
    return result;
}

} // namespace

TEST_F(CrateloomDocTest, OpenRefusesAnIncompleteProjectAndWritesNothing)
{
    // Name and BuildDir are given; the other five values a project needs are missing, and the
    // message has to list all five at once.
    const std::string incomplete = "[Info]\r\nName=Demo\r\nBuildDir=/x/checked/\r\n";
    testsupport::WriteFile(projectPath, incomplete);
    CCrateloomDoc document(ui, output);
    EXPECT_FALSE(Open(document));
    // Stops the test here if there is no message, since the next line reads the first one.
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.messages[0], u"The selected file is not a valid Veltrac Crateloom project file.\n\n" +
                                  FromFsPath(projectPath) +
                                  u" is not opened: the file gives no value for WrapDir, File, Osver, Platform, "
                                  u"Processor.");
    EXPECT_EQ(testsupport::ReadFile(projectPath), incomplete);

    // The same kind of failure with the interface hidden, as in a batch build: Open still returns
    // false, but nobody could answer a message box.
    RecordingUserInterface hidden;
    hidden.visible = false;
    CCrateloomDoc batchDocument(hidden, output);
    EXPECT_FALSE(batchDocument.Open(FromFsPath(folder / "missing.vtp")));
    EXPECT_TRUE(hidden.messages.empty()); // no message boxes without a window
}

// A file the document cannot take whole is refused with the file and the
// reason, and left as it was; the open project stays open.
TEST_F(CrateloomDocTest, OpenNamesTheFileAndWhyItIsRefused)
{
    // The valid text of the fixture, which most cases extend by one thing that cannot be taken.
    const std::string complete = testsupport::ReadFile(projectPath);
    // With "\Program Files\" (15 characters) before it and "\a.exe" (6) after it, the device path
    // has 15 + 240 + 6 = 261 characters, two more than the limit.
    const std::string d240(240, 'D');
    struct Case {
        const char* what;
        std::string bytes; // empty: no file
        std::u16string reason;
    };
    // In the second case the backslash, 4984 letters and ".exe" make 4989 characters. The third
    // replaces the fixture's Name by cutting the text at BuildDir, so that two values are too
    // long: the reason describes one of them, the command, and gives the number of both.
    const std::vector<Case> cases = {
        {"device path over its field",
         complete + "[Files]\r\nFile1Src=a.exe\r\nFile1Path=\\Program Files\\" + d240 + "\\a.exe\r\n",
         u"the device path of entry 1 (a.exe) has 261 characters, more than the limit of 259 characters that a "
         u"project entry holds. The project file is left as it is."},
        {"device file name over its field",
         complete + "[Files]\r\nFile1Src=a.exe\r\nFile1Path=\\" + std::string(4984, 'f') + ".exe\r\n",
         u"the device path of entry 1 (a.exe) has 4989 characters, more than the limit of 259 characters that a "
         u"project entry holds. The project file is left as it is."},
        {"name and command over their fields",
         "[Info]\r\nName=" + std::string(10000, 'n') + "\r\n" + complete.substr(complete.find("BuildDir")) +
             "[Files]\r\nFile1Src=a.exe\r\nFile1Params=" + std::string(70000, 'p') + "\r\n",
         u"the command of entry 1 (a.exe) has 70000 characters, more than the limit of 259 characters that a "
         u"project entry holds. The project file is left as it is. 2 values in all are too long."},
        {"too many lines", complete + std::string(model::kProjectFileBounds.lines + 1, '\n'),
         u"the file has more than 16,777,216 lines, the limit of a project file."},
        {"no file", "", u"there is no such file."},
    };
    // One document serves all cases. It holds Demo.vtp from here on, and PathName must still name
    // that file after each refusal.
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    const fs::path other = folder / "Other.vtp";
    for (const Case& c : cases) {
        // Clears away the file of the previous case; otherwise the case without a file would find
        // one.
        fs::remove(other);
        if (!c.bytes.empty())
            testsupport::WriteFile(other, c.bytes);
        ui.messages.clear();
        EXPECT_FALSE(document.Open(FromFsPath(other))) << c.what;
        const std::u16string refusal = FromFsPath(other) + u" is not opened: " + c.reason;
        // The refusal can also be read from the document, where it has the same text as the
        // message box but without the heading. A caller without a window still gets the reason
        // this way.
        EXPECT_EQ(document.OpenRefusal(), refusal) << c.what;
        ASSERT_EQ(ui.messages.size(), 1U) << c.what;
        EXPECT_EQ(ui.messages[0], u"The selected file is not a valid Veltrac Crateloom project file.\n\n" + refusal)
            << c.what;
        EXPECT_EQ(document.PathName(), FromFsPath(projectPath)) << c.what;
        if (!c.bytes.empty())
            EXPECT_EQ(testsupport::ReadFile(other), c.bytes) << c.what;
        else
            EXPECT_FALSE(fs::exists(other)) << c.what;
    }
}

// A project a package reader would refuse, or whose OS versions break the
// grid's rule, is not built: the output names the field, and nothing is
// saved or written.
TEST_F(CrateloomDocTest, ABuildOfAProjectMissingWhatAPackageNeedsIsRefused)
{
    struct Case {
        const char* what;
        std::string lines; // added to [Info]; the first of a key wins
        std::u16string told;
    };
    const std::vector<Case> cases = {
        {"no version", "", u"\r\nThe package cannot be built: its Version String is empty"},
        {"blank version", "VersionStr=   \r\n", u"\r\nThe package cannot be built: its Version String is empty"},
        {"blank in the OS versions", "VersionStr=1.0\r\nOsver=4 2-6.0\r\n",
         u"\r\nThe package cannot be built: its OS Versions \"4 2-6.0\" are not two version numbers"},
        {"no maximum OS version", "VersionStr=1.0\r\nOsver=5.0\r\n", u"its OS Versions \"5.0\" are not"},
    };
    for (const Case& c : cases) {
        // "[Info]" and its line end are 8 characters. Cutting them off and writing the header
        // again puts the case's lines ahead of the fixture's, so "Osver=4 2-6.0" wins over the
        // later "Osver=5.0-6.0".
        const std::string text = "[Info]\r\n" + c.lines + testsupport::ReadFile(projectPath).substr(8);
        const fs::path path = folder / "Refused.vtp";
        testsupport::WriteFile(path, text);
        CCrateloomDoc document(ui, output);
        // Such a project still opens, so that the user can correct it; it is the build that
        // refuses.
        ASSERT_TRUE(document.Open(FromFsPath(path))) << c.what;
        // The output is shared by the cases, and a text left by the previous one could satisfy the
        // search below.
        output.text.clear();
        EXPECT_FALSE(document.OnBuildPackage()) << c.what;
        EXPECT_NE(output.text.find(c.told), std::u16string::npos) << c.what << ": " << platform::ToUtf8(output.text);
        EXPECT_EQ(testsupport::ReadFile(path), text) << c.what;
        EXPECT_FALSE(fs::exists(folder / "checked")) << c.what;
        EXPECT_FALSE(fs::exists(folder / "built")) << c.what;
    }
}

// Entries after a gap in the numbers are opened in order, the gap is told,
// and the next save numbers the entries afresh.
TEST_F(CrateloomDocTest, OpenKeepsTheEntriesAfterAGapAndTellsIt)
{
    // The numbers 1, 3 and 6 leave out 2 and then 4 and 5. A single number is told as "2", a run
    // as "4-5".
    testsupport::WriteFile(projectPath, testsupport::ReadFile(projectPath) +
                                            "[Files]\r\nFile1Src=a\r\nFile1Path=\\a\r\nFile3Src=c\r\nFile3Path=\\c\r\n"
                                            "File6Src=f\r\nFile6Path=\\f\r\n");
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    EXPECT_EQ(DestinationsOf(document.Project()), (std::vector<std::u16string>{u"\\a", u"\\c", u"\\f"}));
    EXPECT_EQ(document.OpenNotes(), u"\r\nThe project file " + FromFsPath(projectPath) +
                                        u" has no entry numbered 2, 4-5. The entries after the gap are read in "
                                        u"order and are numbered afresh when the project is saved.");
    EXPECT_TRUE(ui.messages.empty());
    // A save with nothing changed leaves the file alone, so the document is marked as changed to
    // have the entries written again.
    document.SetModified();
    ASSERT_TRUE(document.Save());
    const std::string saved = testsupport::ReadFile(projectPath);
    // The third entry in order, once number 6, is now number 3, and its old number must be gone.
    EXPECT_NE(saved.find("File3Src=f\r\nFile3Path=\\f\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("File6Src"), std::string::npos) << saved;

    // The saved file is numbered without gaps, so the notes of the first opening must not linger
    // after this one.
    ASSERT_TRUE(Open(document));
    EXPECT_TRUE(document.OpenNotes().empty());

    // Many gaps: the first ten are told.
    std::string gaps;
    // The odd numbers from 1 to 39 make 20 entries with 19 gaps of one number between them. Ten
    // are told, from 2 to 20, and an ellipsis stands for the other nine.
    for (int i = 1; i <= 40; i += 2)
        gaps +=
            "File" + std::to_string(i) + "Src=s\r\nFile" + std::to_string(i) + "Path=\\f" + std::to_string(i) + "\r\n";
    const std::string text = testsupport::ReadFile(projectPath);
    // Keeps the text before the file list and puts the new entries in place of the old ones.
    testsupport::WriteFile(projectPath, text.substr(0, text.find("[Files]")) + "[Files]\r\n" + gaps);
    ASSERT_TRUE(Open(document));
    EXPECT_EQ(document.Project().Files.size(), 20U);
    EXPECT_NE(document.OpenNotes().find(u" numbered 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, \u2026. The entries"),
              std::u16string::npos)
        << platform::ToUtf8(document.OpenNotes());
}

TEST_F(CrateloomDocTest, OpenLeavesTheCurrentFolderAlone)
{
    // Relative sources are the project folder's; the process's current
    // folder is nobody's business but the user's.
    const fs::path here = fs::current_path();
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(CrateloomDocTest, AddingAFileTwiceAddsItOnceButCountsItsSizeTwice)
{
    testsupport::WriteFile(folder / "data" / "app.exe", std::string(100, 'x'));
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    // Watches from here on, after the project was opened, so hints from the opening itself are not
    // in the list.
    DocumentObserverLog log;
    document.AddObserver(log);
    // The second file does not exist. It must cost a message and nothing more, while the first is
    // still added.
    ui.files = {FromFsPath(folder / "data" / "app.exe"), FromFsPath(folder / "missing.bin")};
    ui.attributes = app::FileAttributes{u"\\Windows", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE, true};

    document.OnAddFiles();
    document.OnAddFiles();

    ASSERT_EQ(document.Project().Files.size(), 1U);
    const FILELIST& entry = document.Project().Files.front();
    EXPECT_EQ(entry.Src, u"data/app.exe"); // relative to the project folder
    // The answer named the folder without a closing backslash; the entry has one.
    EXPECT_EQ(entry.DestDir, u"\\Windows\\");
    EXPECT_EQ(entry.Flags, model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE);
    // The file has 100 bytes and was offered twice: the second round finds the entry already there
    // but still adds its size, which gives 200.
    EXPECT_EQ(document.Project().TotalFileSize, 200U);
    EXPECT_EQ(ui.messages.size(), 2U); // the missing file, each time
    EXPECT_EQ(ui.messages[0], u"Error opening file " + FromFsPath(folder / "missing.bin") + u".");
    // The second round added no entry, so observers hear of one addition, not two.
    EXPECT_EQ(log.hints, std::vector<int>{app::HINT_ENTRY_ADDED});
    EXPECT_TRUE(document.IsModified());
}

TEST_F(CrateloomDocTest, AFileWhosePathTheProjectFileCannotHoldIsRefusedNeverChanged)
{
    // Each would be read back as another path: the build would pack another
    // file (or none) and say success. Beside the project, a source is kept
    // by its bare name.
    struct Case {
        std::string name;
        std::u16string why;
    };
    // The last name is a folder and a file of 150 letters each. That is 301 characters with the
    // separator, too long for the project file, while both parts stay short enough for common file
    // systems.
    const Case cases[] = {
        {"new\nline.txt", u"holds a line break"},
        {"carriage\rreturn.txt", u"holds a line break"},
        {" leading.txt", u"begins or ends with a blank"},
        {"trailing.txt ", u"begins or ends with a blank"},
        {"\"quoted.txt\"", u"is enclosed in quotes"},
        {std::string(150, 'L') + "/" + std::string(150, 'L'), u"is longer than 259 characters"},
    };
    std::vector<std::u16string> paths;
    std::vector<std::u16string> expected;
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        fs::create_directories(path.parent_path());
        testsupport::WriteFile(path, "x");
        paths.push_back(FromFsPath(path));
        // The message holds the name in its display form, since a raw line break in it would split
        // the text.
        expected.push_back(platform::DisplayName(paths.back()) +
                           u" was not added: a project file cannot hold its path, which " + c.why + u".");
    }
    testsupport::WriteFile(folder / "fine.txt", "x");
    // The good file comes last, so adding it proves that a refusal does not end the work on the
    // list.
    paths.push_back(FromFsPath(folder / "fine.txt"));

    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    ui.attributes = app::FileAttributes{u"\\Apps", 0, false};
    document.AddFiles(app::AttributesDialog::Files, paths);
    ASSERT_EQ(document.Project().Files.size(), 1U);
    EXPECT_EQ(document.Project().Files.front().FileName, u"fine.txt");
    // One message for each refused file, in the order of the paths, and none for the file that was
    // taken.
    EXPECT_EQ(ui.messages, expected);
    EXPECT_NE(ui.messages.front().find(u"new<U+000A>line.txt"), std::u16string::npos) << "the break shows";

    // A folder's files go through the same door.
    const fs::path incoming = folder / "incoming";
    testsupport::WriteFile(incoming / "new\nline.txt", "x");
    testsupport::WriteFile(incoming / "other.txt", "x");
    ui.messages.clear();
    document.AddFolder(FromFsPath(incoming));
    // One of the two files in the folder is refused with a message; the other joins fine.txt,
    // which makes two entries.
    EXPECT_EQ(ui.messages.size(), 1U);
    ASSERT_EQ(document.Project().Files.size(), 2U);
    EXPECT_EQ(document.Project().Files.back().FileName, u"other.txt");
}

TEST_F(CrateloomDocTest, AddFolderPlacesSubfolderFilesUnderTheDestinationFirst)
{
    // This folder lies outside the project's, and its files have different sizes, 1 and 2 bytes,
    // so the total of 3 below shows that both were counted.
    const fs::path chosen = testsupport::MakeTempFolder("chosen");
    testsupport::WriteFile(chosen / "a.txt", "a");
    testsupport::WriteFile(chosen / "sub" / "b.txt", "bb");
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    ui.folder = FromFsPath(chosen);
    ui.attributes = app::FileAttributes{u"\\App", model::FL_FORCE_COPY, false};

    document.OnAddFolder();

    // The subfolder's name is put between the chosen destination and the file name, and its file
    // comes before the one at the top.
    EXPECT_EQ(DestinationsOf(document.Project()), (std::vector<std::u16string>{u"\\App\\sub\\b.txt", u"\\App\\a.txt"}));
    EXPECT_EQ(document.Project().TotalFileSize, 3U);
}

TEST_F(CrateloomDocTest, PrinterProjectsAddWithTheDefaultAttributesWithoutAsking)
{
    // The fixture has already written a project for PPC by now, so SetUp has to run again to write
    // one for this platform.
    platformName = "Printer";
    SetUp();
    testsupport::WriteFile(folder / "label.prn", "x");
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    // The attributes are left unset, which counts as Cancel if the dialog is shown. An entry can
    // therefore appear only if the question is skipped.
    ui.files = {FromFsPath(folder / "label.prn")};

    document.OnAddFiles();

    EXPECT_EQ(ui.attributeDialogs, 0);
    ASSERT_EQ(document.Project().Files.size(), 1U);
    EXPECT_EQ(document.Project().Files.front().DestDir, u"\\temp\\");
    EXPECT_EQ(document.Project().Files.front().Flags, model::FL_FORCE_COPY);
}

TEST_F(CrateloomDocTest, CancelledAttributesAddNothing)
{
    testsupport::WriteFile(folder / "a.txt", "a");
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    ui.files = {FromFsPath(folder / "a.txt")};
    document.OnAddFiles(); // ui.attributes is empty: Cancel
    // A file was chosen and exists, so it is the cancelled dialog alone that keeps the project
    // empty and unmodified.
    EXPECT_TRUE(document.Project().Files.empty());
    EXPECT_FALSE(document.IsModified());
}

TEST_F(CrateloomDocTest, DeletingScriptsRemovesOnlyFilesInTheProjectScriptsFolder)
{
    // Two scripts that differ in their place: one in the scripts folder beside the project, one
    // elsewhere. Deleting an entry may delete the first file from disk, but the second may belong
    // to something else.
    const fs::path ownScript = folder / "scripts" / "posti.cmd";
    const fs::path foreignScript = folder / "elsewhere" / "preu.cmd";
    testsupport::WriteFile(ownScript, "x");
    testsupport::WriteFile(foreignScript, "x");
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    DocumentObserverLog log;
    document.AddObserver(log);
    // The returned position is used for the selection below, after another entry has been added,
    // so it must stay valid while the list changes.
    const auto own = document.AddScriptEntry(FromFsPath(ownScript), model::KIND_POST_INSTALL);
    const auto foreign = document.AddScriptEntry(FromFsPath(foreignScript), model::KIND_PRE_UNINSTALL);
    // Each kind of script has its own bit, so the two entries give 2 | 4 = 6. After both are
    // deleted the value has to fall back to 0.
    EXPECT_EQ(document.ScriptsPresent(), 2 | 4);
    // Drops the hints sent for the two additions, so that the list below shows what the deletion
    // sends.
    log.hints.clear();

    ui.selection = {{false, foreign}, {false, own}};
    document.OnDelete();

    EXPECT_TRUE(document.Project().Files.empty());
    EXPECT_FALSE(fs::exists(ownScript));
    EXPECT_TRUE(fs::exists(foreignScript));
    EXPECT_EQ(document.ScriptsPresent(), 0);
    // Two entries went, but observers get one hint for the whole deletion.
    EXPECT_EQ(log.hints, std::vector<int>{app::HINT_ENTRIES_REMOVED});
}

TEST_F(CrateloomDocTest, DeleteStopsAtAFixedItemAndSendsNoHint)
{
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    DocumentObserverLog log;
    document.AddObserver(log);
    // The flag marks a fixed item, one with no project entry behind it. Its position is the end of
    // the list and must not be read or erased.
    ui.selection = {{true, document.Project().Files.end()}};
    document.OnDelete();
    EXPECT_TRUE(log.hints.empty());
}

TEST_F(CrateloomDocTest, NewProjectFromTheWizard)
{
    app::NewProjectValues values;
    // This folder does not exist yet; creating the project has to make it.
    values.location = FromFsPath(folder / "new");
    // The outer blanks are to be cut and the inner one kept. The other letters have to survive in
    // the project, in the file's name and in a second reading.
    values.name = u"  D\u00e9mo \u65e5\u672c ";
    values.packageFile = u"demo.pcg";
    values.osVersionRange = u"5.0-6.0";
    values.platform = u"PPC";
    values.platformCode = 4;
    values.processor = u"ALL";
    values.processorCode = 1;
    values.vendor = std::u16string(200, u'v'); // too long: message, then cut
    values.extraSizeKilobytes = 1.5;
    values.checkDeviceMemory = false;
    values.promptTimeout = u"30";
    values.scripts = {{model::KIND_PRE_INSTALL, u"/s/prei.cmd"}, {model::KIND_POST_INSTALL, u"/s/posti.cmd"}};

    const fs::path here = fs::current_path();
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.CreateFromWizard(values));

    // The same name in UTF-8 bytes, as it stands on disk: C3 A9 is the accented letter, and the
    // two groups of three bytes are the last two characters.
    const fs::path expected = folder / "new" / "D\xC3\xA9mo \xE6\x97\xA5\xE6\x9C\xAC.vtp";
    EXPECT_EQ(document.PathName(), FromFsPath(expected));
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_EQ(document.Project().Name, u"D\u00e9mo \u65e5\u672c");
    // Both folders are derived from the location and stored with a closing slash.
    EXPECT_EQ(document.Project().BuildDir, FromFsPath(folder / "new" / "checked") + u"/");
    EXPECT_EQ(document.Project().WrapDir, FromFsPath(folder / "new" / "built") + u"/");
    EXPECT_TRUE(fs::is_directory(folder / "new" / "checked"));
    EXPECT_EQ(fs::current_path(), here); // relative paths are resolved, not the current folder moved
    // The vendor had 200 characters and is cut to 129, with one message. The project is created
    // all the same.
    EXPECT_EQ(document.Project().VendorName.size(), 129U);
    EXPECT_EQ(ui.messages, std::vector<std::u16string>{u"Vendor name string is too long"});
    // The wizard gives kilobytes and the project holds bytes: 1.5 * 1024 = 1536.
    EXPECT_EQ(document.Project().ExtraSize, 1536U);
    EXPECT_EQ(document.Project().Type, 0x8000);
    EXPECT_EQ(document.Project().PromptTimeout, 30U);
    EXPECT_TRUE(document.JustCreated());
    ASSERT_EQ(document.Project().Files.size(), 2U); // post-install first, whatever order they came in
    EXPECT_EQ(document.Project().Files.front().Type, model::KIND_POST_INSTALL);
    EXPECT_EQ(document.Project().Files.back().Type, model::KIND_PRE_INSTALL);

    // A second document reads the file just written, which shows that what the wizard saves can be
    // opened again, with the name unharmed.
    CCrateloomDoc reopened(ui, output);
    ASSERT_TRUE(reopened.Open(document.PathName()));
    EXPECT_EQ(reopened.Project().Name, document.Project().Name);
}

TEST_F(CrateloomDocTest, EachWizardValueFitsItsFieldOrIsToldTooLong)
{
    using Values = app::NewProjectValues;
    // The member pointer picks the wizard value that a row fills, so one loop can test all eight
    // fields. The limit is the longest text that is taken without a message.
    const struct {
        const char* field;
        std::u16string Values::*value;
        std::size_t limit;
        std::u16string_view message;
    } cases[] = {
        {"name", &Values::name, 129, u"Project name is too long"},
        {"package file", &Values::packageFile, 129, u"Package file name is too long"},
        {"comment", &Values::comment, 259, u"Comment string is too long"},
        {"vendor", &Values::vendor, 129, u"Vendor name string is too long"},
        {"version", &Values::version, 129, u"Version string is too long"},
        {"OS range", &Values::osVersionRange, 15, u"OS version string is too long"},
        {"platform", &Values::platform, 259, u"Platform string is too long"},
        {"processor", &Values::processor, 31, u"Processor string is too long"},
    };
    int made = 0;
    for (const auto& c : cases) {
        // Tries both sides of the limit: a name of 129 characters passes in silence, one of 130 is
        // told.
        for (const std::size_t length : {c.limit, c.limit + 1}) {
            // A new folder for each round, limit1 to limit16, so that no round meets the project
            // of an earlier one.
            const fs::path location = folder / ("limit" + std::to_string(++made));
            Values values = testsupport::MinimalWizardValues(FromFsPath(location), u"Demo");
            values.*c.value = std::u16string(length, u'x');
            ui.messages.clear();
            CCrateloomDoc document(ui, output);
            // A value that is too long costs a message, not the project, so creation succeeds on
            // both sides of the limit.
            ASSERT_TRUE(document.CreateFromWizard(values)) << c.field;
            const std::vector<std::u16string> expected = length > c.limit
                                                             ? std::vector<std::u16string>{std::u16string(c.message)}
                                                             : std::vector<std::u16string>{};
            EXPECT_EQ(ui.messages, expected) << c.field << " of " << length;
        }
    }
}

TEST_F(CrateloomDocTest, ALocationTooLongForTheCheckOrBuiltFolderIsTold)
{
    // The check folder adds "checked/" and the built folder "built/" to a
    // location that ends with its separator; each must fit 259 characters.
    const struct {
        std::size_t length; // with the closing separator
        std::vector<std::u16string> messages;
    } cases[] = {
        {251, {}},
        {252, {u"Build directory is too long"}},
        {253, {u"Build directory is too long"}},
        {254, {u"Build directory is too long", u"Wrap directory is too long"}},
    };
    for (const auto& c : cases) {
        // Folders of at most 150 characters, the location without its separator.
        std::u16string location = FromFsPath(folder / ("at" + std::to_string(c.length)));
        // The length in the table counts the closing separator, which the location given to the
        // wizard does not have.
        const std::size_t target = c.length - 1;
        // Adds parts of 101 characters until at most 150 are left, and the line after the loop
        // fills the rest exactly. From 60 towards 250: 190 are left, so one part is added and
        // gives 161; the last 89 are a slash and 88 letters. This needs a temporary folder whose
        // path is shorter than the target.
        while (target - location.size() > 150)
            location += u"/" + std::u16string(100, u'd');
        location += u"/" + std::u16string(target - location.size() - 1, u'e');
        // Guards the arithmetic above: a location one character off would test the wrong side of a
        // limit.
        ASSERT_EQ(location.size() + 1, c.length);
        ui.messages.clear();
        CCrateloomDoc document(ui, output);
        ASSERT_TRUE(document.CreateFromWizard(testsupport::MinimalWizardValues(location, u"Demo"))) << c.length;
        EXPECT_EQ(ui.messages, c.messages) << c.length;
    }
}

TEST_F(CrateloomDocTest, AFailedSaveKeepsTheProjectModified)
{
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    // The script file need not exist for its entry to be added. The change sets the modified flag,
    // which the failed save must then leave set, or closing would lose the change without a
    // question.
    document.AddScriptEntry(u"x.cmd", model::KIND_PRE_INSTALL); // any change
    fs::remove(projectPath);
    fs::create_directory(projectPath); // a folder where the file should go
    EXPECT_FALSE(document.Save());
    EXPECT_TRUE(document.IsModified());
}

TEST_F(CrateloomDocTest, ASaveWithNothingChangedWritesNothingUnlessTheFileChanged)
{
    // Nothing changed since the open: the very file stays as it is. A file
    // another program changed meanwhile is written again from the project
    // held here once the user says Overwrite, as is one after a change in
    // the document.
    ui.behindAnswer = app::FileBehindAnswer::Overwrite;
    // Gives the inode number, or 0 without a file. A file that is replaced by a new one gets
    // another number even when the bytes are the same, which a comparison of the contents could
    // not show.
    const auto nodeOf = [this] {
        struct stat status {};
        return ::stat(projectPath.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    // The document's save leaves the very file it opened as it was.
    const auto expectSaveKeepsTheFile = [&](CCrateloomDoc& document) {
        const std::string opened = testsupport::ReadFile(projectPath);
        const auto node = nodeOf();
        // A failed ASSERT leaves this lambda and not the test around it, so the test goes on with
        // its next step.
        ASSERT_TRUE(document.Save());
        EXPECT_EQ(nodeOf(), node);
        EXPECT_EQ(testsupport::ReadFile(projectPath), opened);
    };
    {
        // A file changed less than a second before it was read (as the
        // fixture's copy was) could change again without its status showing
        // it: its bytes tell. Unchanged, it stays the very file it was.
        CCrateloomDoc fresh(ui, output);
        ASSERT_TRUE(Open(fresh));
        expectSaveKeepsTheFile(fresh);
        const std::string opened = testsupport::ReadFile(projectPath);

        // Changed in place, its size and modification time kept: written
        // again from the project held here.
        struct stat before {};
        // Keeps the times of the file before it is changed, to put them back afterwards.
        ASSERT_EQ(::stat(projectPath.c_str(), &before), 0);
        const std::size_t name = opened.find("Name=Demo");
        ASSERT_NE(name, std::string::npos);
        // Opened without truncation, and nine bytes are written over nine, so the size and the
        // inode stay as they were.
        const int fd = ::open(projectPath.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, "Name=Else", 9, static_cast<off_t>(name)), 9);
        ::close(fd);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        // Puts the old access and modification times back. With the same size, inode and
        // modification time, the contents are what is left to give the change away.
        ASSERT_EQ(::utimensat(AT_FDCWD, projectPath.c_str(), times, 0), 0);
        ASSERT_TRUE(fresh.Save());
        // The list holds one question in all, so the earlier save of the unchanged file asked
        // nothing.
        EXPECT_EQ(ui.behindQuestions, std::vector{app::FileBehind::Changed}) << "its bytes tell it changed";
        EXPECT_NE(testsupport::ReadFile(projectPath).find("Name=Demo\r\n"), std::string::npos);
        // What that save wrote is known just as well.
        const auto written = nodeOf();
        ASSERT_TRUE(fresh.Save());
        EXPECT_EQ(nodeOf(), written);
    }
    // Lets the file's last change become more than a second old before it is read again, so the
    // document below starts outside the short span described above.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    expectSaveKeepsTheFile(document);

    // The replacement has the same length, but this time the file is written anew, without
    // restoring its times.
    std::string elsewhere = testsupport::ReadFile(projectPath);
    elsewhere.replace(elsewhere.find("Name=Demo"), 9, "Name=Else");
    testsupport::WriteFile(projectPath, elsewhere);
    ASSERT_TRUE(document.Save());
    // The recorder is shared with the first part of the test: one question from there and one from
    // here.
    EXPECT_EQ(ui.behindQuestions.size(), 2u);
    EXPECT_NE(testsupport::ReadFile(projectPath).find("Name=Demo\r\n"), std::string::npos);

    const auto saved = nodeOf();
    // A change in the document itself. The save must now write the file, which the new inode
    // number shows.
    document.AddScriptEntry(u"x.cmd", model::KIND_PRE_INSTALL);
    ASSERT_TRUE(document.Save());
    EXPECT_NE(nodeOf(), saved);
}

TEST_F(CrateloomDocTest, ASaveAsksBeforeWritingOverWhatAnotherProgramDidToTheFile)
{
    using app::FileBehind;
    using app::FileBehindAnswer;
    // Tells whose vendor name the document has after the save: the one set in it, or the one the
    // other program wrote.
    enum class Held { Mine, Theirs };
    struct Case {
        FileBehind behind;
        FileBehindAnswer answer;
        bool saved;
        std::string fileHolds; // the vendor in the file afterwards; empty: no file
        Held documentHolds;
        bool modifiedAfter;
    };
    // Cancel leaves both sides as they are and the document modified. Overwrite writes the
    // document's values, even where the file is gone. Reload gives up the document's change for
    // the file's contents: nothing was saved, so Save returns false, yet the document counts as
    // unmodified.
    const Case cases[] = {
        {FileBehind::Changed, FileBehindAnswer::Cancel, false, "Theirs", Held::Mine, true},
        {FileBehind::Changed, FileBehindAnswer::Overwrite, true, "Mine", Held::Mine, false},
        {FileBehind::Changed, FileBehindAnswer::Reload, false, "Theirs", Held::Theirs, false},
        {FileBehind::Vanished, FileBehindAnswer::Cancel, false, "", Held::Mine, true},
        {FileBehind::Vanished, FileBehindAnswer::Overwrite, true, "Mine", Held::Mine, false},
        // Nothing to read again: nothing is done.
        {FileBehind::Vanished, FileBehindAnswer::Reload, false, "", Held::Mine, true},
    };
    const std::string original = testsupport::ReadFile(projectPath);
    for (const Case& c : cases) {
        // The row is a reference into the array, so the difference of the addresses is its index.
        const std::string label = "case " + std::to_string(&c - cases);
        // The previous row changed or removed the file, so it is put back before this one opens
        // it.
        testsupport::WriteFile(projectPath, original);
        // A new recorder for each row, so that its list of questions holds this row's question and
        // no other.
        RecordingUserInterface asked;
        asked.behindAnswer = c.answer;
        CCrateloomDoc document(asked, output);
        ASSERT_TRUE(document.Open(FromFsPath(projectPath))) << label;
        // Changes a copy and hands it back through SetProperties. The document is modified from
        // then on, so Save has something to write and must look at the file first.
        model::CProject values = document.Project();
        values.VendorName = u"Mine";
        document.SetProperties(values);

        if (c.behind == FileBehind::Changed)
            testsupport::WriteFile(projectPath, original + "VendorName=Theirs\r\nFile1Src=extra.txt\r\n");
        else
            fs::remove(projectPath);

        EXPECT_EQ(document.Save(), c.saved) << label;
        EXPECT_EQ(asked.behindQuestions, std::vector{c.behind}) << label;
        // In this table a save fails through the user's answer alone, so the two values are
        // opposites. A caller can tell this from a disk error.
        EXPECT_EQ(document.LastSaveStoppedByUser(), !c.saved) << label;
        if (!c.saved) {
            EXPECT_NE(document.SaveFailureText().find(FromFsPath(projectPath)), std::u16string::npos) << label;
        }
        if (c.fileHolds.empty()) {
            EXPECT_FALSE(fs::exists(projectPath)) << label;
        } else {
            model::CProject onDisk;
            // Reads the file itself rather than asking the document, whose own values could hide
            // what was written.
            model::ReadProjectFile(projectPath, onDisk);
            EXPECT_EQ(platform::ToUtf8(onDisk.VendorName.str()), c.fileHolds) << label;
        }
        EXPECT_EQ(document.Project().VendorName.str(), c.documentHolds == Held::Mine ? u"Mine" : u"Theirs") << label;
        EXPECT_EQ(document.IsModified(), c.modifiedAfter) << label;
    }
}

TEST_F(CrateloomDocTest, TwoDocumentsOnOneFileNeverRevertEachOther)
{
    // Two recorders stand for two windows, so it can be told which of them was asked.
    RecordingUserInterface uiB;
    CCrateloomDoc a(ui, output);
    CCrateloomDoc b(uiB, output);
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    model::CProject values = a.Project();
    values.VendorName = u"SavedByA";
    a.SetProperties(values);
    ASSERT_TRUE(a.Save());
    // The file is still as A read it, so this save has no reason to ask.
    EXPECT_TRUE(ui.behindQuestions.empty());

    // B was opened before A saved, so its values lack A's vendor, and writing them would undo A's
    // save.
    values = b.Project();
    values.CommentStr = u"ByB";
    values.VersionStr = u"1.0"; // a project the build would take, but for the file behind it
    b.SetProperties(values);
    EXPECT_FALSE(b.Save()); // asked, and Cancel is the recorded answer
    EXPECT_EQ(uiB.behindQuestions, std::vector{app::FileBehind::Changed});
    model::CProject onDisk;
    model::ReadProjectFile(projectPath, onDisk);
    EXPECT_EQ(onDisk.VendorName.str(), u"SavedByA");

    // The save before a build asks the same, and the build does not start.
    EXPECT_FALSE(b.StartBuild(true));
    // The cancelled save did not settle the matter: the file still differs from what B read, so
    // the question comes a second time.
    EXPECT_EQ(uiB.behindQuestions.size(), 2u);
    EXPECT_NE(output.text.find(u"another program"), std::u16string::npos) << platform::ToUtf8(output.text);
    model::ReadProjectFile(projectPath, onDisk);
    EXPECT_EQ(onDisk.VendorName.str(), u"SavedByA");
}

TEST_F(CrateloomDocTest, AProjectWhoseFileWasDeletedCountsAsModifiedAndClosingAsks)
{
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    // The file is still there, so this call must change nothing.
    document.NoticeFileVanished();
    EXPECT_FALSE(document.IsModified());

    fs::remove(projectPath);
    document.NoticeFileVanished();
    // Nothing was edited, but the project now exists in memory alone, and closing without a
    // question would lose it.
    EXPECT_TRUE(document.IsModified());
    ui.saveAnswer = app::SaveAnswer::Cancel;
    EXPECT_FALSE(document.CloseCommand());
    EXPECT_EQ(ui.saveQuestions.size(), 1u);
    // Cancel at the question keeps the project open, so the next attempt to close starts from the
    // same state.
    EXPECT_TRUE(document.HasProject());

    // Yes, then Save at the question about the vanished file: the file is back.
    ui.saveAnswer = app::SaveAnswer::Yes;
    ui.behindAnswer = app::FileBehindAnswer::Overwrite;
    EXPECT_TRUE(document.CloseCommand());
    EXPECT_TRUE(fs::exists(projectPath));
    EXPECT_FALSE(document.HasProject());
}

TEST_F(CrateloomDocTest, ASecondDocumentOnAProjectOpenElsewhereSaysSo)
{
    // Appends to the file name instead of adding a path part, which gives "Demo.vtp.open" beside
    // the project. It works on a copy, so projectPath stays as it is.
    const fs::path marker = fs::path(projectPath) += ".open";
    const std::u16string elsewhere = res::FormatString(res::IDS_PROJECT_OPEN_ELSEWHERE, FromFsPath(projectPath));
    RecordingUserInterface uiB;
    CCrateloomDoc a(ui, output);
    CCrateloomDoc b(uiB, output);
    // Marking is off until it is asked for, and it has to be asked for before Open, where the
    // marker is made and looked for.
    a.MarkOpenProjects();
    b.MarkOpenProjects();
    ASSERT_TRUE(Open(a));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(fs::exists(marker));
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(uiB.messages, std::vector{elsewhere});

    // Reading the same project again is not another window.
    ASSERT_TRUE(Open(b));
    // The count stays at one: B must recognise that it already had this project open itself.
    EXPECT_EQ(uiB.messages.size(), 1u);

    a.Close();
    b.Close();
    EXPECT_FALSE(fs::exists(marker)) << "the last to close removes the marker";
    // With no marker left, B is now the first to open the project and gets no second message.
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(uiB.messages.size(), 1u);

    // Batch builds mark nothing and are told nothing.
    RecordingUserInterface uiBatch;
    CCrateloomDoc batch(uiBatch, output);
    // B still has the project open and marked at this point, so the silence comes from the batch
    // document not having asked for marks.
    ASSERT_TRUE(Open(batch));
    EXPECT_TRUE(uiBatch.messages.empty());
}

TEST_F(CrateloomDocTest, AddScriptAddsTheChosenScriptAndOpensItsView)
{
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(Open(document));
    // The script file is not written to disk here; the entry is made from the path and the kind
    // that were chosen.
    ui.script = app::ScriptChoice{FromFsPath(folder / "scripts" / "prei.cmd"), model::KIND_PRE_INSTALL};

    document.OnAddScript();

    ASSERT_EQ(document.Project().Files.size(), 1U);
    EXPECT_EQ(document.Project().Files.front().DestDir, u"|\\");
    EXPECT_EQ(document.Project().Files.front().Src, u"scripts/prei.cmd");
    // The bit of the pre-install script; the other kinds are absent.
    EXPECT_EQ(document.ScriptsPresent(), 1);
    ASSERT_EQ(ui.views.size(), 1U);
    // The view is opened on the entry just added, in the script editor, so the user can go on to
    // edit it at once.
    EXPECT_EQ(ui.views.front().position, document.Project().Files.begin());
    EXPECT_EQ(ui.views.front().editor, app::EntryEditor::Script);

    ui.script = app::ScriptChoice{u"", model::KIND_POST_INSTALL}; // OK without a path adds nothing
    document.OnAddScript();
    EXPECT_EQ(document.Project().Files.size(), 1U);
}
