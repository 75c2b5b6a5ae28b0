/*
 * Runs the script editor against real files on disk. The fixture puts one post-install entry into
 * a project; a test writes the script's bytes first, opens the editor on them, changes the text
 * with simulated keys or editor calls, and then saves through the document or through the close
 * prompt. What counts is mostly the exact bytes left on disk, together with the modified state of
 * view and document and the prompts recorded in answers. A second fixture further down adds an
 * active, focused window for the tests of finding, replacing, going to a line and colouring.
 */
#include "views/entries/ScriptView.h"

#include "model/FileKinds.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/WorkspaceFixture.h"
#include "views/entries/FindBar.h"
#include "views/entries/ScriptEdit.h"
#include "views/entries/ScriptHighlighter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <filesystem>

namespace fs = std::filesystem;
using namespace views;
using testsupport::ReadFile;
using testsupport::Utf16LeBytes;
using testsupport::WriteFile;

namespace {

// Stands in front of the UTF-16 bytes in a script file; kept as a std::string so that kMarker +
// Utf16LeBytes(...) gives the whole content of a file.
const std::string kMarker(testsupport::kUtf16Marker);

// ---- the editor --------------------------------------------------------------

class ScriptEditorTest : public guitest::WorkspaceTest {
protected:
    void SetUp() override
    {
        // Has to run first, since the lines below already use the folder and project it prepares.
        guitest::WorkspaceTest::SetUp();
        scriptPath = folder / "scripts" / "posti.cmd";
        // Creates the folder but not the script itself, so a test that writes nothing opens an
        // entry whose file does not exist.
        fs::create_directories(scriptPath.parent_path());
        project.Files.push_back(model::MakeScriptEntry(platform::FromFsPath(scriptPath), model::KIND_POST_INSTALL));
    }

    // Opens the project and then its entry 0, the one added in SetUp. The script and any change to
    // project must be in place before this call.
    CScriptView& Open()
    {
        OpenProject();
        return OpenEditor<CScriptView>(0);
    }

    // A text that ends in a line break gives one more, empty string: "a\n" becomes {"a", ""}.
    static QStringList Lines(const CScriptView& view) { return view.Editor().toPlainText().split(QLatin1Char('\n')); }

    // Presses Return at the very end before typing, so "rem one" becomes "rem one", break, "rem
    // two", with no break after the new line. The keys are sent straight to the editor and need no
    // focus.
    static void TypeLine(CScriptView& view, const QString& line)
    {
        view.Editor().moveCursor(QTextCursor::End);
        QTest::keyClick(&view.Editor(), Qt::Key_Return);
        QTest::keyClicks(&view.Editor(), line);
    }

    fs::path scriptPath;
};

TEST_F(ScriptEditorTest, OpensAUtf16ScriptWithItsLinesAndKeepsItsMarkerFromTheClosePrompt)
{
    WriteFile(scriptPath, kMarker + Utf16LeBytes(u"set a\r\nrun b\r\n"));
    CScriptView& view = Open();
    // The file ends in a line break, yet there is no third, empty line: the editor does not show
    // the final break, and the save puts it back.
    EXPECT_EQ(Lines(view), QStringList({QStringLiteral("set a"), QStringLiteral("run b")}));
    EXPECT_FALSE(view.IsModified());
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(view.Title(), QStringLiteral("Post-Install"));

    // Listens only from here on, so that signals from opening are not counted.
    QSignalSpy titles(&view, &CEntryEditor::titleChanged);
    TypeLine(view, QStringLiteral("echo done"));
    EXPECT_TRUE(view.IsModified());
    EXPECT_TRUE(document.IsModified());
    // Typing takes ten key presses, but only the first turns a clean text into a changed one,
    // hence a single signal.
    EXPECT_EQ(titles.count(), 1);

    // Has to be queued before QueryClose, which asks its question during the call.
    answers.AnswerYesNo({true});
    EXPECT_TRUE(view.QueryClose());
    ASSERT_EQ(answers.Questions().size(), 1U);
    EXPECT_EQ(answers.Questions()[0], QStringLiteral("Save changes to Post-Install?"));
    EXPECT_EQ(ReadFile(scriptPath), kMarker + Utf16LeBytes(u"set a\r\nrun b\r\necho done\r\n"));
}

TEST_F(ScriptEditorTest, AnsweringNoDropsTheChanges)
{
    WriteFile(scriptPath, "rem old");
    CScriptView& view = Open();
    TypeLine(view, QStringLiteral("rem new"));
    answers.AnswerYesNo({false});
    // Answering No still lets the window close; only the file stays as it was.
    EXPECT_TRUE(view.QueryClose());
    EXPECT_EQ(ReadFile(scriptPath), "rem old");
}

TEST_F(ScriptEditorTest, AMissingFileOpensWithTheHeaderAndCountsAsAChange)
{
    CScriptView& view = Open();
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_EQ(answers.Messages()[0], QStringLiteral("Error opening script file: ") +
                                         QString::fromStdString(scriptPath.string()) +
                                         QStringLiteral(" \ncan not open file"));
    EXPECT_EQ(answers.Icons()[0], qtkit::MessageIcon::Warning);
    const QStringList lines = Lines(view);
    ASSERT_EQ(lines.size(), 7); // six header lines, each ended by a line break
    EXPECT_EQ(lines[0], QString(63, QLatin1Char(';')));
    EXPECT_EQ(lines[1], QStringLiteral(";"));
    EXPECT_EQ(lines[2], QStringLiteral("; Post-Install Script File"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("; Date Created: ")));
    // The label alone has 16 characters, so more than 20 means that at least five characters of
    // date follow it.
    EXPECT_GT(lines[3].size(), 20);
    EXPECT_EQ(lines[5], QString(63, QLatin1Char(';')));
    EXPECT_TRUE(view.IsModified());
    EXPECT_TRUE(document.IsModified());
    EXPECT_FALSE(fs::exists(scriptPath)); // written only when saved

    ASSERT_TRUE(document.Save());
    // 65 bytes are the 63 semicolons and the CR LF after them. They stand at the very start, so a
    // new script gets no UTF-16 marker.
    EXPECT_EQ(ReadFile(scriptPath).substr(0, 65), std::string(63, ';') + "\r\n");
    EXPECT_FALSE(view.IsModified());
}

TEST_F(ScriptEditorTest, TheProjectSaveLeavesAnUnchangedScriptOutsideTheProjectAlone)
{
    // A script chosen with Browse may lie anywhere; the user's file is not
    // touched by a save that has nothing of its to write.
    const fs::path elsewhere = testsupport::MakeTempFolder("elsewhere") / "shared.cmd";
    // Replaces the entry from SetUp, which lies in the project's scripts folder, with one in a
    // separate temporary folder.
    project.Files.front() = model::MakeScriptEntry(platform::FromFsPath(elsewhere), model::KIND_POST_INSTALL);
    WriteFile(elsewhere, "rem one\n");
    CScriptView& view = Open();
    const auto written = fs::last_write_time(elsewhere);
    // Differs from the text the editor holds, so a save that wrote the script would put "rem one"
    // back and be noticed.
    WriteFile(elsewhere, "changed behind the editor's back");
    // Puts the old time back, so that the check of the time after the save also notices a write.
    fs::last_write_time(elsewhere, written);
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(ReadFile(elsewhere), "changed behind the editor's back");
    EXPECT_EQ(fs::last_write_time(elsewhere), written);
    EXPECT_FALSE(view.IsModified());
}

// One script before and after the same edit. GoogleTest takes name as part of the test's name, so
// it must be unique and made of letters and digits.
struct FinalBreakCase {
    const char* name;
    std::string before;
    std::string after; // once a line "rem two" is typed at the end and the project saved
};

class ScriptFinalBreakTest : public ScriptEditorTest, public ::testing::WithParamInterface<FinalBreakCase> {};

TEST_P(ScriptFinalBreakTest, AnEditedScriptKeepsItsFinalLineBreakAsItWasRead)
{
    WriteFile(scriptPath, GetParam().before);
    CScriptView& view = Open();
    TypeLine(view, QStringLiteral("rem two"));
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(ReadFile(scriptPath), GetParam().after);
}

// Two rules show here: breaks inside the text are written as CR LF even if they were read as LF,
// and a final break is written only if one was read. In EmptyLineAtTheEnd the second break is the
// final one and is held back; the editor shows "rem one" and an empty line, "rem two" becomes the
// third line, and the save adds the final break again.
INSTANTIATE_TEST_SUITE_P(
    Files, ScriptFinalBreakTest,
    ::testing::Values(FinalBreakCase{"WindowsBreak", "rem one\r\n", "rem one\r\nrem two\r\n"},
                      FinalBreakCase{"UnixBreak", "rem one\n", "rem one\r\nrem two\r\n"},
                      FinalBreakCase{"NoBreak", "rem one", "rem one\r\nrem two"},
                      FinalBreakCase{"EmptyLineAtTheEnd", "rem one\r\n\r\n", "rem one\r\n\r\nrem two\r\n"}),
    [](const ::testing::TestParamInfo<FinalBreakCase>& info) { return std::string(info.param.name); });

// The expected member holds the raw bytes of the saved file, marker included where there is one.
struct ProjectSaveCase {
    const char* name;
    std::uint16_t type;
    std::string expected;
};

class ScriptProjectSaveTest : public ScriptEditorTest, public ::testing::WithParamInterface<ProjectSaveCase> {};

TEST_P(ScriptProjectSaveTest, KeepsUtf16OnlyInAProjectWithTypeZero)
{
    // The type is the only thing that differs between the cases; file and edit are the same.
    project.Type = GetParam().type;
    WriteFile(scriptPath, kMarker + Utf16LeBytes(u"rem caf\u00E9"));
    TypeLine(Open(), QStringLiteral("rem"));
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(ReadFile(scriptPath), GetParam().expected);
}

// With type zero the marker stays and the accented letter takes two bytes, E9 00. With the other
// type the marker goes and the letter is the single byte E9. Neither result ends in a break, as
// the file had none.
INSTANTIATE_TEST_SUITE_P(
    Types, ScriptProjectSaveTest,
    ::testing::Values(ProjectSaveCase{"TypeZero", 0, kMarker + Utf16LeBytes(u"rem caf\u00E9\r\nrem")},
                      ProjectSaveCase{"NoMemoryCheck", model::PACKAGE_TYPE_NO_MEMORY_CHECK, "rem caf\xE9\r\nrem"}),
    [](const ::testing::TestParamInfo<ProjectSaveCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptEditorTest, TheClosePromptKeepsUtf16WhateverTheProjectsType)
{
    // The type with which a project save writes single bytes in the test above. Here the save goes
    // through the close prompt, and the script keeps its marker and its UTF-16.
    project.Type = model::PACKAGE_TYPE_NO_MEMORY_CHECK;
    WriteFile(scriptPath, kMarker + Utf16LeBytes(u"rem"));
    CScriptView& view = Open();
    TypeLine(view, QStringLiteral("rem 2"));
    answers.AnswerYesNo({true});
    EXPECT_TRUE(view.QueryClose());
    EXPECT_EQ(ReadFile(scriptPath), kMarker + Utf16LeBytes(u"rem\r\nrem 2"));
}

TEST_F(ScriptEditorTest, ACharacterOutsideTheCodePageIsWrittenAsHash)
{
    WriteFile(scriptPath, "rem caf\xE9");
    CScriptView& view = Open();
    EXPECT_EQ(Lines(view), QStringList({QStringLiteral("rem caf\u00E9")}));
    TypeLine(view, QStringLiteral("rem "));
    view.Editor().insertPlainText(QStringLiteral("\u65E5")); // no key of the test keyboard types it
    ASSERT_TRUE(document.Save());
    // The accented letter has a byte of its own in the code page and comes back as E9; U+65E5 has
    // none and becomes a single '#'.
    EXPECT_EQ(ReadFile(scriptPath), "rem caf\xE9\r\nrem #");
}

// Qt's toPlainText() turns a no-break space into an ordinary one, so a save that took its text
// from there would write 20 in place of A0.
TEST_F(ScriptEditorTest, NoBreakSpacesSurviveTheEditor)
{
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the b
    // would belong to the escape and the value would not fit a char.
    WriteFile(scriptPath, "a\xA0"
                          "b");
    TypeLine(Open(), QStringLiteral("c"));
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(ReadFile(scriptPath), "a\xA0"
                                    "b\r\nc");
}

// A way to put something unusable at the script's path, and a piece of the warning it must cause.
// The path is known only once SetUp has run, so make is a function called by the test and not a
// ready file.
struct BadFileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
};

class ScriptBadFileTest : public ScriptEditorTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(ScriptBadFileTest, OpensReadOnlyWithAWarningAndNeverWritesTheFile)
{
    GetParam().make(scriptPath);
    const bool file = fs::is_regular_file(scriptPath);
    // A folder has no file size to ask for, so it gets 0 and is checked by its kind at the end.
    const std::uintmax_t size = file ? fs::file_size(scriptPath) : 0;
    // Reads only small files for the later comparison; the 50 MiB one is compared by size alone.
    const std::string before = file && size < 4096 ? ReadFile(scriptPath) : std::string();
    CScriptView& view = Open();
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_TRUE(answers.Messages()[0].contains(QString::fromLatin1(GetParam().reason)))
        << answers.Messages()[0].toStdString();
    EXPECT_TRUE(view.IsLocked());
    EXPECT_TRUE(view.Editor().isReadOnly());
    // Unlike a file that does not exist, which opens as a change to be saved, an unusable one
    // opens clean, so neither the save nor the close below has anything to write.
    EXPECT_FALSE(view.IsModified());
    EXPECT_FALSE(document.IsModified());

    EXPECT_TRUE(document.Save());
    EXPECT_TRUE(view.QueryClose());
    if (file) {
        EXPECT_EQ(fs::file_size(scriptPath), size);
        if (size < 4096) {
            EXPECT_EQ(ReadFile(scriptPath), before);
        }
    } else {
        EXPECT_TRUE(fs::is_directory(scriptPath));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScriptBadFileTest,
    ::testing::Values(BadFileCase{"Unreadable", [](const fs::path& p) { fs::create_directory(p); }, "cannot be read"},
                      BadFileCase{"Binary", [](const fs::path& p) { WriteFile(p, std::string("MZ\0\x90\0", 5)); },
                                  "not a text file"},
                      BadFileCase{"Huge",
                                  [](const fs::path& p) {
                                      // resize_file needs a file that is already there; it then
                                      // grows it to 50 MiB without the test having to build that
                                      // much content.
                                      WriteFile(p, "");
                                      fs::resize_file(p, 50u * 1024u * 1024u);
                                  },
                                  "too large"},
                      BadFileCase{"InvalidUtf16", [](const fs::path& p) { WriteFile(p, kMarker + "a\0b"); },
                                  "not valid in its encoding"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptEditorTest, AFailedWriteIsToldKeepsTheOldFileAndTheChanges)
{
    WriteFile(scriptPath, "rem old");
    CScriptView& view = Open();
    TypeLine(view, QStringLiteral("rem new"));
    // Makes the coming write fail while the script can still be read and compared.
    ASSERT_TRUE(platform::SetReadOnly(scriptPath, true));

    EXPECT_FALSE(document.Save());
    EXPECT_EQ(ReadFile(scriptPath), "rem old");
    // One failed save tells the user once, not once for the script and again for the project.
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_TRUE(answers.Messages()[0].startsWith(QStringLiteral("The script file")));
    EXPECT_TRUE(view.IsModified());
    EXPECT_TRUE(document.IsModified());

    // One answer for each of the two QueryClose calls below: the first Yes runs into the read-only
    // file, the second comes after the file is writable again.
    answers.AnswerYesNo({true, true});
    EXPECT_FALSE(view.QueryClose()); // the window stays, with the text
    ASSERT_TRUE(platform::SetReadOnly(scriptPath, false));
    EXPECT_TRUE(view.QueryClose());
    EXPECT_EQ(ReadFile(scriptPath), "rem old\r\nrem new");
}

TEST_F(ScriptEditorTest, AScriptReplacedByAFolderIsNotSaidToKeepItsContent)
{
    WriteFile(scriptPath, "rem old");
    CScriptView& view = Open();
    TypeLine(view, QStringLiteral("rem new"));
    // The file has to go before a folder can take its name; after that the save has no file to
    // replace.
    fs::remove(scriptPath);
    fs::create_directory(scriptPath);

    EXPECT_FALSE(document.Save());
    ASSERT_EQ(answers.Messages().size(), 1U);
    const QString said = answers.Messages()[0];
    EXPECT_TRUE(said.contains(QStringLiteral("a folder of that name is in its place"))) << said.toStdString();
    // The old content is gone together with the file, so a message that promised it was still
    // there would mislead the user.
    EXPECT_FALSE(said.contains(QStringLiteral("previous content"))) << said.toStdString();
    EXPECT_TRUE(fs::is_directory(scriptPath));
    EXPECT_TRUE(view.IsModified());

    // The view is still modified when the test ends, so a No stands ready should closing it ask
    // about the changes.
    answers.AnswerYesNo({false});
}

TEST_F(ScriptEditorTest, AnEmptiedScriptIsSavedEmpty)
{
    WriteFile(scriptPath, kMarker + Utf16LeBytes(u"rem"));
    CScriptView& view = Open();
    view.Editor().selectAll();
    QTest::keyClick(&view.Editor(), Qt::Key_Delete);
    EXPECT_TRUE(document.Save());
    // The marker outlives the text: an emptied UTF-16 script is saved as the marker alone and not
    // as a file of zero bytes.
    EXPECT_EQ(ReadFile(scriptPath), kMarker);
}

TEST_F(ScriptEditorTest, DeletingTheEntryClosesTheEditorWithoutAQuestion)
{
    WriteFile(scriptPath, "rem");
    CScriptView& view = Open();
    TypeLine(view, QStringLiteral("rem more"));
    document.DeleteEntries({Entry(0)});
    EXPECT_EQ(ui.closeRequests, 1);
    // The text was changed, but with the entry deleted there is nothing left to save it for, so
    // the editor drops the change and does not ask.
    EXPECT_TRUE(answers.Questions().empty());
    EXPECT_FALSE(view.IsModified());
    EXPECT_FALSE(fs::exists(scriptPath)); // it lay in the project's scripts folder
}

TEST_F(ScriptEditorTest, UsesTheScriptsAppearanceWithItsFallbackFont)
{
    WriteFile(scriptPath, "rem");
    settings::ViewSettings scripts = settings::GetViewSettings(1);
    // An empty face and a size of 0 bring in the fallback, Courier New at 10 points; the
    // background is set and must still be used.
    scripts.face.clear();
    scripts.size = 0;
    scripts.background = settings::Rgb(1, 2, 3);
    ASSERT_TRUE(settings::SetViewSettings(1, scripts));
    CScriptView& view = Open();
    // family() gives the name asked for, not the font the system found, so this holds on machines
    // without Courier New too.
    EXPECT_EQ(view.Editor().font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(view.Editor().font().pointSize(), 10);
    EXPECT_EQ(view.Editor().palette().color(QPalette::Base), QColor(1, 2, 3));
}

TEST_F(ScriptEditorTest, OneEditorPerEntry)
{
    WriteFile(scriptPath, "rem");
    Open();
    document.OpenEntryView(Entry(0));
    // The second request for the same entry must come back to the open editor; two editors on one
    // script could overwrite each other's text.
    EXPECT_EQ(ui.editors.size(), 1U);
}

// ---- finding, replacing, lines ---------------------------------------------------

class ScriptEditingTest : public ScriptEditorTest {
protected:
    // Writes and opens the script, then makes sure the editor has the focus, which Press relies
    // on.
    CScriptView& OpenWith(const std::string& text)
    {
        WriteFile(scriptPath, text);
        CScriptView& view = Open();
        // The keys of the editor reach it in the active window.
        view.activateWindow();
        // activateWindow() is only a request, and until it is met QApplication::focusWidget() may
        // be null. An ASSERT cannot be used here, as it returns without a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        view.Editor().setFocus();
        return view;
    }

    // Keys go where the focus is, as a person's would.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Counts from 1, as the user does; blockNumber() counts from 0.
    static int SelectionLine(const CScriptView& view) { return view.Editor().textCursor().blockNumber() + 1; }
};

TEST_F(ScriptEditingTest, CtrlFFindsF3GoesOnAndRoundAndAMissSaysSo)
{
    CScriptView& view = OpenWith("installpackage\r\nstart a.exe\r\nregload \"b.reg\"\r\nSTART c.exe");
    Press(Qt::Key_F, Qt::ControlModifier);
    CFindBar& bar = view.FindBar();
    ASSERT_TRUE(bar.isVisible());
    ASSERT_EQ(QApplication::focusWidget(), &bar.FindField());
    QTest::keyClicks(&bar.FindField(), QStringLiteral("start"));
    Press(Qt::Key_Return);
    EXPECT_EQ(SelectionLine(view), 2);
    EXPECT_EQ(view.Editor().textCursor().selectedText(), QStringLiteral("start"));
    Press(Qt::Key_F3); // without regard to case by default
    EXPECT_EQ(SelectionLine(view), 4);
    Press(Qt::Key_F3); // round the end
    EXPECT_EQ(SelectionLine(view), 2);
    Press(Qt::Key_F3, Qt::ShiftModifier); // and back round the start
    EXPECT_EQ(SelectionLine(view), 4);

    bar.MatchCase().setChecked(true);
    Press(Qt::Key_F3);
    EXPECT_EQ(SelectionLine(view), 2) << "START is not start";

    // Sets the text directly, so no key has started a search before FindNext is called.
    bar.FindField().setText(QStringLiteral("xmlconfig"));
    EXPECT_FALSE(bar.FindNext());
    EXPECT_EQ(SelectionLine(view), 2) << "a miss leaves the cursor";
    EXPECT_FALSE(bar.Status().text().isEmpty());

    // Esc closes the bar, not a build, and the text has the focus again.
    bar.FindField().setFocus();
    Press(Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &view.Editor());
    EXPECT_FALSE(view.IsModified());
}

TEST_F(ScriptEditingTest, ReplaceOneAndReplaceAllAreUndoneInOneStepEach)
{
    CScriptView& view = OpenWith("start a\r\nstart b\r\nrem start");
    Press(Qt::Key_H, Qt::ControlModifier);
    CFindBar& bar = view.FindBar();
    // The replace field is asked for on its own because Ctrl+F opens the same bar; isVisibleTo
    // leaves aside whether the window itself is on screen.
    ASSERT_TRUE(bar.ReplaceField().isVisibleTo(&view));
    EXPECT_EQ(guitest::UnnamedControls(view), QStringList());
    bar.FindField().setText(QStringLiteral("start"));
    bar.ReplaceField().setText(QStringLiteral("start /wait"));
    EXPECT_TRUE(bar.ReplaceOne()); // finds the first
    // The replacement contains the word sought, so the search has to go on behind the inserted
    // text, or it would find the same "start" again.
    EXPECT_TRUE(bar.ReplaceOne()); // replaces it, finds the next
    EXPECT_EQ(Lines(view).first(), QStringLiteral("start /wait a"));
    EXPECT_TRUE(view.IsModified());
    view.Editor().undo();
    EXPECT_EQ(Lines(view).first(), QStringLiteral("start a"));
    // One undo takes back the whole replacement, and with it the modified state, since the text is
    // again the one on disk.
    EXPECT_FALSE(view.IsModified());

    // Three matches give three replacements; the "start" inside each new "start /wait" must not be
    // counted or replaced again.
    EXPECT_EQ(bar.ReplaceAll(), 3);
    EXPECT_EQ(Lines(view), QStringList({QStringLiteral("start /wait a"), QStringLiteral("start /wait b"),
                                        QStringLiteral("rem start /wait")}));
    view.Editor().undo();
    EXPECT_EQ(Lines(view),
              QStringList({QStringLiteral("start a"), QStringLiteral("start b"), QStringLiteral("rem start")}));
}

TEST_F(ScriptEditingTest, CtrlGGoesToTheLineNamedAndNoFurtherThanTheLast)
{
    CScriptView& view = OpenWith("one\r\ntwo\r\nthree\r\nfour");
    // Going down to 3 and then up to 1 also shows that the field takes a fresh number each time
    // instead of adding the digit to what it held before.
    for (const auto& [typed, line] : {std::pair{"3", 3}, std::pair{"1", 1}}) {
        Press(Qt::Key_G, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), &view.FindBar().LineField()) << typed;
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        Press(Qt::Key_Return);
        EXPECT_EQ(SelectionLine(view), line) << typed;
        EXPECT_EQ(QApplication::focusWidget(), &view.Editor()) << typed;
    }
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(guitest::UnnamedControls(view), QStringList());
    // The field's maximum follows the number of lines, four here, so a larger number cannot be
    // entered.
    EXPECT_EQ(view.FindBar().LineField().maximum(), 4) << "no line past the last";
}

TEST_F(ScriptEditingTest, TheStarGoesWhenUndoBringsBackTheSavedText)
{
    CScriptView& view = OpenWith("rem one");
    QSignalSpy titles(&view, &CEntryEditor::titleChanged);
    TypeLine(view, QStringLiteral("x"));
    EXPECT_TRUE(view.IsModified());
    // The Return and the letter may be one undo step or two, so this goes on until nothing is left
    // to undo.
    while (view.Editor().document()->isUndoAvailable())
        view.Editor().undo();
    EXPECT_FALSE(view.IsModified());
    // One signal when the text first differs and one when it is back; steps that do not change the
    // state send none.
    EXPECT_EQ(titles.count(), 2); // the star came and went

    // After a save the saved text is the clean one: undo goes past it and redo back.
    TypeLine(view, QStringLiteral("y"));
    ASSERT_TRUE(document.Save());
    EXPECT_FALSE(view.IsModified());
    // Works only if the save keeps the undo history and merely moves the clean point to the text
    // just written.
    view.Editor().undo();
    EXPECT_TRUE(view.IsModified());
    view.Editor().redo();
    EXPECT_FALSE(view.IsModified());
}

// The format the highlighter gave the character at `column` of `line`.
QTextCharFormat FormatAt(const CScriptView& view, int line, int column)
{
    // Lines and columns count from 0 here, unlike in SelectionLine.
    const QTextBlock block = view.Editor().document()->findBlockByNumber(line);
    // A syntax highlighter keeps its formats in the layout of each block and not in the document's
    // own text, so this is the place to find them. A range that starts at 6 with length 5 covers
    // columns 6 to 10.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            return range.format;
    // A character without a range gets a default format, which equals none in the test below.
    return {};
}

TEST_F(ScriptEditingTest, CommandsOptionsQuotesAndCommentsHaveTheirColours)
{
    CScriptView& view = OpenWith(";;;;\r\n  ; a note\r\nstart /wait \"\\a b.exe\"\r\n"
                                 "REGSET x\r\nrem start\r\n\\Windows\\a/b.exe");
    const CScriptHighlighter& colours = view.Highlighter();
    struct Case {
        int line;
        int column;
        const QTextCharFormat& format;
        const char* what;
    };
    const QTextCharFormat none;
    const Case cases[] = {
        {0, 0, colours.CommentFormat(), "a comment line"},
        {1, 4, colours.CommentFormat(), "a comment after spaces"},
        {2, 0, colours.CommandFormat(), "a command"},
        {2, 6, colours.OptionFormat(), "its option"},
        {2, 13, colours.QuotedFormat(), "a quoted path"},
        {3, 2, colours.CommandFormat(), "a command in capitals"},
        {4, 5, none, "a command word that does not start the line"},
        {5, 10, none, "a slash inside a path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAt(view, c.line, c.column), c.format) << c.what;
    // Without this the table would also pass if commands and comments shared one colour.
    EXPECT_NE(colours.CommandFormat().foreground(), colours.CommentFormat().foreground());
    EXPECT_FALSE(view.IsModified()) << "colouring is no change";
}

TEST_F(ScriptEditingTest, LineNumbersStandBesideTheTextInItsFont)
{
    std::string text;
    for (int i = 0; i < 1200; ++i)
        text += "rem\r\n";
    CScriptView& view = OpenWith(text);
    CScriptEdit& edit = view.ScriptEdit();
    // Whether or not the last break counts as a line, the highest number has four digits, so the
    // width of "1201" is enough to ask for.
    EXPECT_GE(edit.LineNumberWidth(), edit.fontMetrics().horizontalAdvance(QStringLiteral("1201")));
    // The text area begins where the numbers end, so neither covers the other.
    EXPECT_EQ(edit.viewport()->geometry().left(), edit.contentsRect().left() + edit.LineNumberWidth());
    EXPECT_FALSE(edit.LineNumbers().accessibleName().isEmpty());
    // The line of the cursor is marked across the whole width.
    edit.GoToLine(5);
    const QList<QTextEdit::ExtraSelection> marks = edit.extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.blockNumber(), 4);
    EXPECT_TRUE(marks[0].format.boolProperty(QTextFormat::FullWidthSelection));
    EXPECT_NE(marks[0].format.background().color(), edit.palette().color(QPalette::Base));
}

} // namespace
