/*
 * Drives a CCrateloomDoc through edits, undo, redo, saving and reopening, and checks that a step
 * can be taken back and repeated exactly. The fixture writes a small project to a temporary
 * folder, opens it, adds six file entries and a script, and saves. Tests therefore begin with
 * seven entries, two steps in the history and an unmodified document. They address entries by
 * index and judge the outcome by the project file's bytes, by the undo and redo texts, or by what
 * the recording user interface and the notification log gathered.
 */
#include "app/CrateloomDoc.h"

#include "RecordingUserInterface.h"
#include "WizardValues.h"
#include "model/ProjectFile.h"
#include "platform/DisplayText.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using app::CCrateloomDoc;
using model::FILELIST;
using platform::FromFsPath;
using testsupport::RecordingOutput;
using testsupport::RecordingUserInterface;

namespace {

FILELIST FileEntry(const std::u16string& source, const std::u16string& name)
{
    FILELIST entry;
    entry.Type = model::KIND_OTHER;
    entry.Src = source;
    entry.DestDir = u"\\Windows\\";
    entry.FileName = name;
    entry.Flags = model::FL_FORCE_COPY;
    entry.Size = 10;
    return entry;
}

// A saved project of six file entries and a script of its own.
class UndoTest : public ::testing::Test {
public:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("undo");
        projectPath = folder / "Demo.vtp";
        testsupport::WriteFile(projectPath,
                               "[Info]\r\nName=Demo\r\nBuildDir=" + (folder / "checked/").string() +
                                   "\r\nWrapDir=" + (folder / "built/").string() +
                                   "\r\nFile=Demo.pcg\r\nOsver=5.0-6.0\r\nPlatform=PPC\r\nProcessor=ALL\r\n");
        scriptPath = folder / "scripts" / "posti.cmd";
        testsupport::WriteFile(scriptPath, "echo installed\r\n");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // project that did not open.
        ASSERT_TRUE(document.Open(FromFsPath(projectPath)));
        std::vector<FILELIST> entries;
        for (const char16_t* name : {u"a.dll", u"b.dll", u"c.dll", u"d.dll", u"e.dll", u"f.dll"})
            entries.push_back(FileEntry(FromFsPath(folder / "data") + u"/" + name, name));
        document.AddEntries(entries, true);
        // Added last, so the script sits at index 6 behind the files at 0 to 5, and its step is
        // the one on top of the history.
        document.AddScriptEntry(FromFsPath(scriptPath), model::KIND_POST_INSTALL);
        // Puts the saved place two steps deep in the history. The tests on the modified state
        // count from here.
        ASSERT_TRUE(document.Save());
        ASSERT_FALSE(document.IsModified());
    }

    // The project file the document would write now.
    std::string Bytes()
    {
        // Written under another name beside the project, so that comparing states leaves Demo.vtp
        // as it was last saved. Each call overwrites the previous copy.
        const fs::path copy = folder / "written.vtp";
        EXPECT_TRUE(model::WriteProjectFile(copy, document.Project()));
        return testsupport::ReadFile(copy);
    }

    // Counts from the front of the list as it is at the time of the call, so the same index can
    // name another entry after a deletion: with a.dll gone, At(0) is b.dll. The index must be
    // below the number of entries, or the result cannot be dereferenced.
    app::Position At(std::size_t index) const
    {
        return std::next(document.Project().Files.cbegin(), static_cast<std::ptrdiff_t>(index));
    }

    fs::path folder;
    fs::path projectPath;
    fs::path scriptPath;
    RecordingUserInterface ui;
    RecordingOutput output;
    // Declared after ui and output because members are constructed in that order and the document
    // is handed both. Destruction runs backwards, so the document also goes before them.
    CCrateloomDoc document{ui, output};
};

// What each notification carried: its hint and the names of the entries.
class NotificationLog final : public app::IDocumentObserver {
public:
    struct Record {
        int hint;
        std::vector<std::u16string> names;
        // Lets a test compare the whole sequence of records at once: hints, names and order.
        bool operator==(const Record&) const = default;
    };
    std::vector<Record> records;

    void OnUpdate(app::Hint hint, const app::HintObject& object) override
    {
        // The names are copied out during the call. The positions point into the project's list,
        // which later steps change, while the log is read at the end.
        Record record{hint, {}};
        const auto note = [&record](const std::vector<app::Position>& positions) {
            for (const app::Position position : positions)
                record.names.push_back(position->FileName.str());
        };
        // Added and removed entries come as lists of positions, a changed one as a single
        // position. Another kind of object still gets a record, without names, so an unexpected
        // notification shows up in the comparison.
        if (const auto* added = std::get_if<app::CAddedEntries>(&object))
            note(added->positions);
        else if (const auto* removed = std::get_if<app::CRemovedEntries>(&object))
            note(removed->positions);
        else if (const auto* one = std::get_if<app::CUpdateDataFileInfo>(&object))
            note({one->position});
        records.push_back(std::move(record));
    }
};

} // namespace

TEST_F(UndoTest, ABatchIsToldOnceInListOrderAndSkipsWhatTheProjectHolds)
{
    NotificationLog log;
    // The log does not live as long as the document, which belongs to the fixture, so it is taken
    // off again before the test ends.
    document.AddObserver(log);
    const std::u16string data = FromFsPath(folder / "data");
    // a.dll is held already (the case differs), g.dll comes twice.
    document.AddEntries({FileEntry(data + u"/g.dll", u"g.dll"), FileEntry(data + u"/A.DLL", u"A.DLL"),
                         FileEntry(data + u"/h.dll", u"h.dll"), FileEntry(data + u"/G.dll", u"G.dll")},
                        true);
    document.Undo();
    document.Redo();
    // With g.dll and h.dll back at 7 and 8, these are f.dll, b.dll and d.dll. The notification
    // must name them b, d, f: the order of the list, not of the selection.
    document.DeleteEntries({At(5), At(1), At(3)});
    document.Undo();
    document.RemoveObserver(log);

    using Record = NotificationLog::Record;
    const std::vector<Record> expected = {
        {app::HINT_ENTRY_ADDED, {u"g.dll", u"h.dll"}},
        {app::HINT_ENTRIES_REMOVED, {u"g.dll", u"h.dll"}},
        {app::HINT_ENTRY_ADDED, {u"g.dll", u"h.dll"}},
        {app::HINT_ENTRIES_REMOVED, {u"b.dll", u"d.dll", u"f.dll"}},
        {app::HINT_ENTRY_ADDED, {u"b.dll", u"d.dll", u"f.dll"}},
    };
    EXPECT_EQ(log.records, expected);
    // The final list shows that b.dll, d.dll and f.dll went back to places 1, 3 and 5 and not to
    // the end.
    std::vector<std::u16string> names;
    for (const FILELIST& entry : document.Project().Files)
        names.push_back(entry.FileName.str());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.dll", u"b.dll", u"c.dll", u"d.dll", u"e.dll", u"f.dll",
                                                  u"posti.cmd", u"g.dll", u"h.dll"}));
}

TEST_F(UndoTest, EveryChangeUndoesAndRedoesToTheSameProjectFile)
{
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the lambdas need no capture and At is evaluated
        // when the case runs, against the list of that moment.
        std::function<void(UndoTest&)> change;
        std::u16string text;
    };
    const Case cases[] = {
        {"add entries",
         [](UndoTest& t) {
             t.document.AddEntries({FileEntry(u"/x/g.dll", u"g.dll"), FileEntry(u"/x/h.dll", u"h.dll")}, true);
         },
         u"Add 2 Entries"},
        {"add one entry", [](UndoTest& t) { t.document.AddEntry(FileEntry(u"/x/g.dll", u"g.dll")); }, u"Add Entry"},
        {"add a script", [](UndoTest& t) { t.document.AddScriptEntry(u"/x/prei.cmd", model::KIND_PRE_INSTALL); },
         u"Add Script"},
        {"delete scattered entries, chosen out of order",
         [](UndoTest& t) {
             // All four positions are taken before anything is deleted. For the bytes to match
             // after undo, the entries must return to 1, 3, 4 and 5.
             t.document.DeleteEntries({t.At(4), t.At(1), t.At(3), t.At(5)});
         },
         u"Delete 4 Entries"},
        {"delete one entry", [](UndoTest& t) { t.document.DeleteEntries({t.At(0)}); }, u"Delete Entry"},
        {"change an entry",
         [](UndoTest& t) {
             // A copy is edited, since At gives read-only access and the change has to go through
             // the document to become a step.
             FILELIST entry = *t.At(2);
             entry.Flags = model::FL_COPY_IF_NOT_EXIST | model::FL_NO_UNINSTALL;
             entry.DestDir = u"\\Program Files\\";
             t.document.ChangeEntry(t.At(2), entry);
         },
         u"Change " + platform::DisplayName(u"c.dll")},
        {"change one property",
         [](UndoTest& t) {
             model::CProject values = t.document.Project();
             // A single changed property is named in the step's text. The next case changes
             // several and gets the general wording.
             values.VersionStr = u"2.0";
             t.document.SetProperties(values);
         },
         u"Change Version String"},
        {"change several properties with the counters",
         [](UndoTest& t) {
             model::CProject values = t.document.Project();
             values.VendorName = u"Someone";
             values.Prompt = true;
             values.Build = 7;
             t.document.SetProperties(values);
         },
         u"Change Package Properties"},
    };
    // The cases share one document. Each ends undone, so the next starts from the same saved
    // bytes, and its change takes the place of the step left to redo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = Bytes();
        c.change(*this);
        const std::string changed = Bytes();
        // A change that left no mark on the file would let the comparisons below pass without
        // proving anything.
        ASSERT_NE(changed, saved);
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(document.UndoText(), c.text);

        document.Undo();
        EXPECT_EQ(Bytes(), saved);
        EXPECT_FALSE(document.IsModified()); // back where the file is
        EXPECT_EQ(document.RedoText(), c.text);

        document.Redo();
        EXPECT_EQ(Bytes(), changed);
        EXPECT_TRUE(document.IsModified());
        document.Undo();
        EXPECT_EQ(Bytes(), saved);
    }
}

TEST_F(UndoTest, DeletingAnOwnScriptKeepsItsFileForUndo)
{
    // The script's file leaves the disk together with its entry, so undo has to write the content
    // back as well as list the entry again. Redo must then remove the file a second time.
    document.DeleteEntries({At(6)});
    EXPECT_FALSE(fs::exists(scriptPath));
    document.Undo();
    EXPECT_EQ(testsupport::ReadFile(scriptPath), "echo installed\r\n");
    EXPECT_EQ(document.ScriptsPresent(), 2); // Post-Install
    document.Redo();
    EXPECT_FALSE(fs::exists(scriptPath));
    EXPECT_EQ(document.ScriptsPresent(), 0);
}

TEST_F(UndoTest, AddedFilesTakeTheirSizeBackOnUndo)
{
    // A real file of 100 bytes, because AddFiles is given just a path and the size has to come
    // from the disk.
    testsupport::WriteFile(folder / "data" / "new.exe", std::string(100, 'x'));
    const std::uint32_t total = document.Project().TotalFileSize;
    // Must be set before AddFiles, which gets the attributes of the new entry through the user
    // interface.
    ui.attributes = app::FileAttributes{u"\\Windows", model::FL_FORCE_COPY, false};
    document.AddFiles(app::AttributesDialog::Files, {FromFsPath(folder / "data" / "new.exe")});
    ASSERT_EQ(document.Project().TotalFileSize, total + 100);
    document.Undo();
    EXPECT_EQ(document.Project().TotalFileSize, total);
    EXPECT_FALSE(document.IsModified());
    document.Redo();
    EXPECT_EQ(document.Project().TotalFileSize, total + 100);
}

TEST_F(UndoTest, TheModifiedStateFollowsTheSavedPlaceInTheHistory)
{
    document.SetProperties(document.Project()); // a value committed as it was
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.UndoText(), u"Add Script");

    document.DeleteEntries({At(0)});
    // The history is now three steps deep and the saved place moves there. The next deletion makes
    // a fourth step.
    ASSERT_TRUE(document.Save());
    document.DeleteEntries({At(0)});
    EXPECT_TRUE(document.IsModified());
    document.Undo();
    EXPECT_FALSE(document.IsModified()); // as saved
    document.Undo();
    EXPECT_TRUE(document.IsModified()); // before the save
    document.Redo();
    EXPECT_FALSE(document.IsModified());

    // A new change after undoing past the save loses the saved place.
    document.Undo();
    // This step replaces both deletions, and the saved state lay behind the first of them. Undoing
    // it leaves a.dll in the list while the saved file lacks it, so no place left in the history
    // matches the file.
    document.AddEntry(FileEntry(u"/x/g.dll", u"g.dll"));
    document.Undo();
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.RedoText(), u"Add Entry");
}

TEST_F(UndoTest, OpeningClosingAndUndoingNothingKeepTheProjectAsItIs)
{
    document.DeleteEntries({At(0)});
    ASSERT_TRUE(document.CanUndo());
    // The deletion was not saved, so this reads all seven entries again and discards the step with
    // the rest of the history.
    ASSERT_TRUE(document.Open(FromFsPath(projectPath)));
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.CanRedo());
    const std::string opened = Bytes();
    document.Undo();
    document.Redo();
    EXPECT_EQ(Bytes(), opened);

    document.DeleteEntries({At(0)});
    document.Close();
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(document.UndoText(), u"");

    // A new project starts without history, its wizard's files and scripts
    // included, and as saved.
    app::NewProjectValues values = testsupport::MinimalWizardValues(FromFsPath(folder / "new"), u"Fresh");
    values.files = {FileEntry(u"/x/g.dll", u"g.dll")};
    values.scripts = {{model::KIND_POST_INSTALL, FromFsPath(scriptPath)}};
    ASSERT_TRUE(document.CreateFromWizard(values));
    EXPECT_EQ(document.Project().Files.size(), 2U);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.IsModified());
}

TEST_F(UndoTest, UndoCommitsTheOpenViewsAndClosesTheOneOnAnEntryItChanges)
{
    document.OpenEntryView(At(2));
    ASSERT_EQ(ui.views.size(), 1U);
    // A reference into ui.views, which holds because this test opens no second view. It is still
    // read after the document has closed the view.
    const testsupport::RecordingEntryView& view = ui.views.front();
    FILELIST edited = *At(2);
    edited.DestDir = u"\\Temp\\";
    document.ChangeEntry(At(2), edited); // what the view's Save does: it stays open
    EXPECT_FALSE(view.closed);

    document.SetModified(); // the view reports a change it holds
    // The open view is made to commit and the change of folder is taken back. That entry is the
    // one the view shows, so the view is closed as well.
    document.Undo();
    // At least one, which leaves open how often a view is asked to commit.
    EXPECT_GE(view.commits, 1);
    EXPECT_TRUE(view.closed); // it showed the entry as it no longer is
    EXPECT_EQ(At(2)->DestDir, u"\\Windows\\");
    EXPECT_FALSE(document.IsModified());
}

TEST_F(UndoTest, SaveAsWritesACopyWhoseSourcesStillResolveAndLeavesTheOriginal)
{
    testsupport::WriteFile(folder / "data" / "rel.exe", "x");
    document.AddEntry(FileEntry(FromFsPath(folder / "data" / "rel.exe"), u"rel.exe"));
    // The absolute path passed in is stored relative to the project's folder. SaveAs has to
    // convert it, as data/rel.exe would mean another file when read from the copy's folder.
    ASSERT_EQ(document.Project().Files.back().Src, u"data/rel.exe"); // kept relative
    // Read after rel.exe was added but not saved, so the original must keep its seven entries.
    const std::string original = testsupport::ReadFile(projectPath);
    const fs::path copyPath = testsupport::MakeTempFolder("undo-copy") / "deeper" / "Copy.vtp";
    fs::create_directories(copyPath.parent_path());

    ASSERT_TRUE(document.SaveAs(FromFsPath(copyPath)));

    EXPECT_EQ(document.PathName(), FromFsPath(copyPath));
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.CanUndo()); // its steps held the old sources
    EXPECT_EQ(testsupport::ReadFile(projectPath), original);
    // A second document reads the copy from disk, so the checks do not rest on what the first one
    // holds in memory. The eight entries are the six files, the script and rel.exe.
    CCrateloomDoc reopened(ui, output);
    ASSERT_TRUE(reopened.Open(FromFsPath(copyPath)));
    ASSERT_EQ(reopened.Project().Files.size(), 8U);
    // Both sides start from the source stored in the copy. They agree when it no longer depends on
    // the folder it is read from; a leftover data/rel.exe would give two different paths.
    for (const FILELIST& entry : reopened.Project().Files)
        EXPECT_EQ(platform::ResolveAgainst(reopened.ProjectFolder(), entry.Src),
                  platform::ResolveAgainst(FromFsPath(folder), entry.Src))
            << platform::ToUtf8(entry.Src.str());
    // Agreement alone does not show that the path is the right one, so the last entry is held
    // against the real file.
    EXPECT_EQ(platform::ResolveAgainst(reopened.ProjectFolder(), reopened.Project().Files.back().Src),
              FromFsPath(folder / "data" / "rel.exe"));
}

TEST_F(UndoTest, SaveAsRefusesToWriteOverASourceOfTheProject)
{
    // The script is the source of entry 6, and saving there would replace its content with a
    // project file. The refusal must keep that content and the document's path, and give the
    // reason in a message.
    const std::string script = testsupport::ReadFile(scriptPath);
    EXPECT_FALSE(document.SaveAs(FromFsPath(scriptPath)));
    EXPECT_EQ(testsupport::ReadFile(scriptPath), script);
    EXPECT_EQ(document.PathName(), FromFsPath(projectPath));
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_NE(ui.messages[0].find(u"is a source of this project"), std::u16string::npos);
}

// Editing several entries at once sets only the fields the user changed and
// is one step that gives the project file back byte for byte.
TEST_F(UndoTest, ChangeEntriesSetsOnlyChangedFieldsInOneStep)
{
    // Gives the second entry flags unlike its neighbours, so the group change below would be
    // caught if it spread one entry's rule to the others or reset this one's.
    document.ChangeEntries({At(1)}, app::EntryFields{.copyRule = app::CopyRule::IF_MISSING, .wait = true});
    ASSERT_TRUE(document.Save());
    const std::string saved = Bytes();

    app::EntryFields changes;
    // Given without a closing backslash, which the stored folder must have.
    changes.destination = u"\\Program Files\\Demo";
    changes.noUninstall = true;
    document.ChangeEntries({At(0), At(1), At(2), At(3)}, changes);

    EXPECT_EQ(document.UndoText(), u"Change 4 Entries");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(At(i)->DestDir.view(), u"\\Program Files\\Demo\\");
        EXPECT_NE(At(i)->Flags & model::FL_NO_UNINSTALL, 0U);
    }
    // The copy rule and wait of the second entry were not touched.
    EXPECT_EQ(At(1)->Flags & ~model::FL_NO_UNINSTALL, model::FL_COPY_IF_NOT_EXIST | model::FL_WAIT);
    EXPECT_EQ(At(0)->Flags, model::FL_FORCE_COPY | model::FL_NO_UNINSTALL);
    // The first entry outside the selection keeps its folder.
    EXPECT_EQ(At(4)->DestDir.view(), u"\\Windows\\");
    EXPECT_TRUE(document.IsModified());

    const std::string changed = Bytes();
    document.Undo();
    EXPECT_EQ(Bytes(), saved);
    EXPECT_FALSE(document.IsModified());
    document.Redo();
    EXPECT_EQ(Bytes(), changed);
}

TEST_F(UndoTest, ChangeEntriesThatChangesNothingIsNoStep)
{
    const std::u16string before = document.UndoText();
    // These are the values FileEntry gave, with ALWAYS standing for FL_FORCE_COPY, so fields are
    // set but nothing differs. The second call sets no field at all. Neither may put a step on top
    // of the script's.
    document.ChangeEntries({At(0), At(1)},
                           app::EntryFields{.destination = u"\\Windows\\", .copyRule = app::CopyRule::ALWAYS});
    document.ChangeEntries({At(0), At(1)}, app::EntryFields{});
    EXPECT_EQ(document.UndoText(), before);
    EXPECT_FALSE(document.IsModified());
}
