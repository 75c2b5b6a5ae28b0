/*
 * Drives the editors for a project's file entries through their real widgets and checks what the
 * user would see and what ends up in the entry. A test puts entries into `project`, opens a view
 * on one of them, types or clicks, and then saves or closes through the view or the document. The
 * results are read back from the entry with `Entry`, from the project on disk with `SavedProject`,
 * and from the message boxes and questions collected in `answers`. Entries and platform must be
 * set before the view is opened. A refused save has to leave the entry as it was, so several tests
 * compare it with a copy taken earlier.
 */
#include "views/ViewAppearance.h"
#include "views/entries/ApkPropertiesView.h"
#include "views/entries/FilePropertiesView.h"

#include "dialogs/ApkAttributesPanel.h"
#include "dialogs/AutoComboBox.h"
#include "dialogs/GroupFrame.h"
#include "model/Catalogue.h"
#include "model/FileKinds.h"
#include "packager/CabFixture.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"
#include "tests/gui/WorkspaceFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using namespace views;
using testsupport::WriteFile;

namespace {

// ---- the file view ------------------------------------------------------------

class FileEditorTest : public guitest::WorkspaceTest {
protected:
    // The remembered folders live in the settings, outside the project, and a save can add to
    // them. Without the reset, the counts checked by the destination list tests would depend on
    // the tests run before. The assertion is fatal, so a test body does not run when the list
    // could not be emptied.
    void SetUp() override
    {
        guitest::WorkspaceTest::SetUp();
        ASSERT_TRUE(settings::SaveList(u"destinations", {})); // each test starts with no remembered folders
    }

    // Adds an entry for a file `name` that exists in the project folder.
    model::FILELIST& AddFile(const std::string& name, std::u16string_view destination = u"\\Windows\\",
                             std::uint32_t flags = model::FL_FORCE_COPY)
    {
        // The file has to exist on disk, because a save is refused when its source is missing.
        // Tests about that refusal delete it after the view is open.
        const fs::path source = folder / name;
        WriteFile(source, "data");
        model::FILELIST entry = model::MakeFileEntry(platform::FromFsPath(source), destination, flags).entry;
        // The reference points into `project.Files`, so a caller can still adjust the entry before
        // opening, as the save check does with `Params`. Use it before adding another entry.
        return project.Files.emplace_back(entry);
    }

    // Opens the project and then the editor for the entry at `index`. Call it after the entries
    // are added. For a second editor in the same test use `OpenEditor` directly, since this would
    // open the project again.
    CFilePropertiesView& Open(std::size_t index = 0)
    {
        OpenProject();
        return OpenEditor<CFilePropertiesView>(index);
    }

    // Replaces the text by key presses instead of `setText`, so the edit sends the signals of real
    // typing, `textEdited` included, and passes through every partial text on the way. An empty
    // `text` just clears the field.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Key presses alone do not end an edit: a `QLineEdit` sends `editingFinished` on Enter or when
    // it loses the focus, and neither happens here. The signal is therefore sent by hand after the
    // typing.
    static void TypeDestination(CFilePropertiesView& view, const QString& text)
    {
        Retype(view.Ui().destination->lineEdit(), text);
        Q_EMIT view.Ui().destination->lineEdit()->editingFinished();
    }
};

// Opening fills in a default command and a preview, and neither may count as an edit by the user.
// The preview replaces `%file%` with destination plus name: "\Windows\" and "setup.exe" give
// "\Windows\setup.exe".
TEST_F(FileEditorTest, ANewProgramShowsItsDefaultCommandAndIsNotModified)
{
    AddFile("setup.exe");
    CFilePropertiesView& view = Open();
    EXPECT_EQ(view.Ui().fileName->text(), QStringLiteral("setup.exe"));
    EXPECT_EQ(view.Ui().format->text(), QStringLiteral("%file%"));
    EXPECT_EQ(view.Ui().preview->text(), QStringLiteral("\\Windows\\setup.exe"));
    EXPECT_EQ(view.Ui().destination->currentText(), QStringLiteral("\\Windows\\"));
    EXPECT_TRUE(view.Ui().copyAlways->isChecked());
    EXPECT_FALSE(view.IsModified());
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(view.Title(), QStringLiteral("setup.exe"));
}

// One file name and the controls its category shows. `command`, `wait` and `uninstall` are about
// visibility, while `edit` is about the edit button being enabled.
struct CategoryCase {
    const char* file;
    const char* caption;
    bool command;
    bool wait;
    bool uninstall;
    bool edit;
    const char* format; // after the first opening
};

// Parameterised tests need a fixture class of their own: GoogleTest wants all tests of a suite to
// share one class, and the plain tests already use `FileEditorTest`. Deriving from it keeps
// `AddFile`, `Open` and the typing helpers.
class FileCategoryTest : public FileEditorTest, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(FileCategoryTest, ShowsTheControlsOfItsCategory)
{
    const CategoryCase& c = GetParam();
    AddFile(c.file, u"\\App\\", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE);
    CFilePropertiesView& view = Open();
    EXPECT_EQ(view.Ui().autoExecute->text(), QString::fromLatin1(c.caption));
    // `isVisibleTo` asks whether the control would show if the view did, so the answer does not
    // depend on the window being on screen.
    EXPECT_EQ(view.Ui().format->isVisibleTo(&view), c.command);
    EXPECT_EQ(view.Ui().preview->isVisibleTo(&view), c.command);
    EXPECT_EQ(view.Ui().reset->isVisibleTo(&view), c.command);
    EXPECT_EQ(view.Ui().wait->isVisibleTo(&view), c.wait);
    EXPECT_EQ(view.Ui().uninstall->isVisibleTo(&view), c.uninstall);
    EXPECT_EQ(view.Ui().uninstallLabel->isVisibleTo(&view), c.uninstall);
    EXPECT_EQ(view.Ui().edit->isEnabled(), c.edit);
    EXPECT_EQ(view.Ui().format->text(), QString::fromLatin1(c.format));
    EXPECT_FALSE(view.IsModified());
}

// The upper-case extensions show that case does not matter for the category. Three `.exm` rows
// share a caption but not a command, as two of them are told apart by their full name. A file with
// no special category gets its plain target path: "\App\" plus "a.txt" gives "\App\a.txt", with no
// `%file%` in it.
INSTANTIATE_TEST_SUITE_P(
    Files, FileCategoryTest,
    ::testing::Values(
        CategoryCase{"a.exe", "Execute this file", true, true, false, false, "%file%"},
        CategoryCase{"a.BAT", "Execute this file", true, true, false, false, "%file%"},
        CategoryCase{"a.cab", "Execute CAB file", true, false, true, true, "wceload.exe %file%"},
        CategoryCase{"a.reg", "Execute this registry file", false, false, false, true, ""},
        CategoryCase{"a.upg", "Execute this upgrade file", true, false, false, true, "shellexecute %file% -open"},
        CategoryCase{"Scanwedge.exm", "Automatically Install Configuration File", true, false, false, true,
                     "\\IPSM\\scanwedge.exe /restart"},
        CategoryCase{"DeviceConfig.EXM", "Automatically Install Configuration File", true, false, false, true,
                     "\\IPSM\\DeviceConfig.exe"},
        CategoryCase{"a.exm", "Automatically Install Configuration File", true, false, false, true,
                     "shellexecute %file% -run -w180"},
        CategoryCase{"a.xml", "Automatically Execute", true, true, true, true, "XmlConfig %file%"},
        CategoryCase{"a.lnk", "Automatically Execute", true, true, true, true, "shellexecute %file% -open"},
        CategoryCase{"a.txt", "Automatically Execute", true, true, true, true, "\\App\\a.txt"}),
    [](const ::testing::TestParamInfo<CategoryCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "a.exe"
        // becomes "a_exe". The results must also stay unique, so do not add two files that differ
        // just in a dot and an underscore.
        std::string name = info.param.file;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

// A command typed for a file of some category, and whether the save accepts it. `name` becomes
// part of the test's name, so it must be unique and free of spaces and punctuation.
struct SaveCase {
    const char* name;
    const char* file;
    const char* format;
    bool saved;
};

class FileSaveCheckTest : public FileEditorTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(FileSaveCheckTest, SaveChecksTheCommandOfTheCategory)
{
    const SaveCase& c = GetParam();
    // The stored command starts as "x", which no case types. After a save it must be the typed
    // text, and after a refusal it must still be "x", so the two outcomes cannot be confused.
    AddFile(c.file, u"\\App\\", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE).Params = std::u16string_view(u"x");
    CFilePropertiesView& view = Open();
    // A click toggles the box, so it is clicked only when it is off; otherwise the command field
    // would be switched off before the typing.
    if (!view.Ui().autoExecute->isChecked())
        view.Ui().autoExecute->click();
    Retype(view.Ui().format, QString::fromLatin1(c.format));
    EXPECT_EQ(view.Save(), c.saved);
    if (c.saved) {
        EXPECT_TRUE(answers.Messages().empty());
        // The command is stored as typed, with `%file%` left in place. For the registry case this
        // means that "x" is overwritten by an empty command.
        EXPECT_EQ(Entry(0)->Params, platform::FromUtf8(c.format));
    } else {
        ASSERT_EQ(answers.Messages().size(), 1U);
        EXPECT_EQ(answers.Messages()[0], QStringLiteral("Invalid autoexec command."));
        EXPECT_TRUE(view.IsModified());
        EXPECT_EQ(Entry(0)->Params, std::u16string_view(u"x"));
    }
}

// A program may be quoted and followed by options, but a word in front of it is refused. A cabinet
// needs its loader in front, so the bare "%file%" that suits a program fails there. A registry
// file passes with nothing, and another file fails when the command does not mention it.
INSTANTIATE_TEST_SUITE_P(Commands, FileSaveCheckTest,
                         ::testing::Values(SaveCase{"QuotedProgramWithOption", "a.exe", "\"%file%\" -q", true},
                                           SaveCase{"WordBeforeProgram", "a.exe", "start %file%", false},
                                           SaveCase{"CabWithoutLoader", "a.cab", "%file%", false},
                                           SaveCase{"CabWithLoader", "a.cab", "wceload.exe %file%", true},
                                           SaveCase{"RegistryNeedsNoCommand", "a.reg", "", true},
                                           SaveCase{"OtherWithoutThePath", "a.txt", "notepad", false}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// The flags are compared as a whole, so a leftover bit fails the test. Force copy gives way to
// copy-if-not-exist, wait is added, auto-execute stays, and the user uninstall bit set at the
// start is gone after the save.
TEST_F(FileEditorTest, SaveStoresEveryFieldAndTheExactFlags)
{
    AddFile("tool.xml", u"\\Windows\\", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE | model::FL_USER_UNINSTALL);
    CFilePropertiesView& view = Open();
    view.Ui().copyIfNotExist->click();
    view.Ui().wait->click();
    TypeDestination(view, QStringLiteral("\\Program Files\\Tool"));
    Retype(view.Ui().uninstall, QStringLiteral("del x"));
    EXPECT_TRUE(view.IsModified());
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(view.Save());

    // The save adds the closing backslash that was not typed, and the box has to show the
    // corrected text too.
    EXPECT_EQ(Entry(0)->DestDir, std::u16string_view(u"\\Program Files\\Tool\\"));
    EXPECT_EQ(view.Ui().destination->currentText(), QStringLiteral("\\Program Files\\Tool\\"));
    EXPECT_EQ(Entry(0)->Flags, model::FL_COPY_IF_NOT_EXIST | model::FL_AUTO_EXECUTE | model::FL_WAIT);
    EXPECT_EQ(Entry(0)->Uninst, std::u16string_view(u"del x"));
    // No command was typed, so this is the default proposed on opening, which the save stores
    // along with the rest.
    EXPECT_EQ(Entry(0)->Params, std::u16string_view(u"XmlConfig %file%"));
    EXPECT_FALSE(view.IsModified());
}

TEST_F(FileEditorTest, CtrlSSavesAChangedDestinationIntoTheProjectFile)
{
    AddFile("readme.txt");
    CFilePropertiesView& view = Open();
    TypeDestination(view, QStringLiteral("\\Docs"));
    // The view is not saved directly here: the document's own save has to collect the pending edit
    // first and then write the file. Reading the project back from disk proves that both steps
    // happened.
    ASSERT_TRUE(document.SaveCommand());
    EXPECT_EQ(SavedProject().Files.front().DestDir, std::u16string_view(u"\\Docs\\"));
    EXPECT_FALSE(view.IsModified());
}

TEST_F(FileEditorTest, TypingASourcePathRenamesTheFileAtOnce)
{
    AddFile("old.txt");
    CFilePropertiesView& view = Open();
    WriteFile(folder / "sub" / "new.txt", "x");
    Retype(view.Ui().source, QString::fromStdString((folder / "sub" / "new.txt").string()));
    EXPECT_EQ(view.Ui().fileName->text(), QStringLiteral("new.txt"));
    // Backslashes count as separators as well, so a Windows path yields "win.txt" and not the
    // whole text. Nothing is saved at this point, so the file need not exist.
    Retype(view.Ui().source, QStringLiteral("C:\\data\\win.txt"));
    EXPECT_EQ(view.Ui().fileName->text(), QStringLiteral("win.txt"));
    // Back to a file that exists, because the save below would otherwise be refused for a missing
    // source.
    Retype(view.Ui().source, QString::fromStdString((folder / "sub" / "new.txt").string()));
    ASSERT_TRUE(view.Save());
    EXPECT_EQ(Entry(0)->FileName, std::u16string_view(u"new.txt"));
    EXPECT_EQ(view.Title(), QStringLiteral("new.txt"));
}

TEST_F(FileEditorTest, AVanishedSourceIsRefusedAndTheEntryKept)
{
    AddFile("gone.txt");
    CFilePropertiesView& view = Open();
    // A copy, not a reference, so that the comparison after the refused save covers all fields of
    // the entry and not just the destination that was typed.
    const model::FILELIST before = *Entry(0);
    fs::remove(folder / "gone.txt");
    TypeDestination(view, QStringLiteral("\\Elsewhere\\"));
    EXPECT_FALSE(view.Save());
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_EQ(answers.Messages()[0],
              QStringLiteral("File ") + view.Ui().source->text() +
                  QStringLiteral(" does not exist\n\nPut the file back at that place, or choose another source "
                                 "file, then save again."));
    EXPECT_EQ(answers.Icons()[0], qtkit::MessageIcon::Warning);
    EXPECT_EQ(*Entry(0), before);
    EXPECT_TRUE(view.IsModified());
}

// `message` is the document's failure text with its two placeholders. `projectWritable` decides
// whether the project file itself can be written while the entry's editor refuses to save.
struct UnsavedWindowCase {
    const char* name;
    bool projectWritable;
    const char* message; // %1 the project file, %2 the entry's source
};

class FileEditorUnsavedTest : public FileEditorTest, public ::testing::WithParamInterface<UnsavedWindowCase> {};

TEST_P(FileEditorUnsavedTest, TheProjectSaveTellsWhichEntryWasNotSavedAndWhetherTheFileWas)
{
    AddFile("gone.txt");
    CFilePropertiesView& view = Open();
    fs::remove(folder / "gone.txt");
    TypeDestination(view, QStringLiteral("\\Elsewhere\\"));
    // A second change, made in the document and not in the view. It lets the test see whether the
    // project file was written although the view's entry was held back.
    model::CProject changed = document.Project();
    changed.VendorName = std::u16string_view(u"Tarvik");
    document.SetProperties(changed);
    if (!GetParam().projectWritable) {
        // A directory in place of the file makes the write fail even for a user whom file
        // permissions would not stop. It also fixes the system's reason, "Is a directory", that
        // the expected text contains.
        fs::remove(projectPath);
        fs::create_directory(projectPath); // nothing can be written there
    }

    // Both cases report failure and leave the document modified, even when the project file was
    // written, because the view's edit is still not in it.
    EXPECT_FALSE(document.Save());
    EXPECT_TRUE(document.IsModified());
    const QString expected =
        QString::fromUtf8(GetParam().message)
            .arg(QString::fromStdString(projectPath.string()), QString::fromStdU16String(Entry(0)->Src.str()));
    EXPECT_EQ(QString::fromStdU16String(document.SaveFailureText()), expected);
    if (GetParam().projectWritable) {
        EXPECT_EQ(SavedProject().VendorName, std::u16string_view(u"Tarvik"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, FileEditorUnsavedTest,
    ::testing::Values(
        UnsavedWindowCase{"ProjectWritten", true, "The project file %1 was saved, but the changes to %2 were not."},
        UnsavedWindowCase{"ProjectNotWritten", false,
                          "Error saving project file %1. Is a directory. The changes to %2 were not saved either."}),
    [](const ::testing::TestParamInfo<UnsavedWindowCase>& info) { return std::string(info.param.name); });

TEST_F(FileEditorTest, DestinationsLongerThanTheirFieldAreRefused)
{
    AddFile("a.txt");
    CFilePropertiesView& view = Open();
    Retype(view.Ui().destination->lineEdit(), QString(300, QLatin1Char('d')));
    // The field stops taking characters at 259 of the 300 typed. The closing backslash would make
    // 260, so the save refuses the text instead of cutting it.
    EXPECT_EQ(view.Ui().destination->currentText().size(), 259);
    EXPECT_FALSE(view.Save()); // no room for the closing backslash
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_TRUE(answers.Messages()[0].startsWith(QStringLiteral("The destination")));
    EXPECT_EQ(Entry(0)->DestDir, std::u16string_view(u"\\Windows\\"));
}

TEST_F(FileEditorTest, TheDestinationListKeepsTempAndTheEntrysOwnFolder)
{
    AddFile("a.txt", u"\\Mine\\");
    std::vector<std::u16string> remembered;
    // Makes the 21 folders "\d0\" to "\d20\". They must be stored before the view opens, as its
    // list is built from them.
    for (int i = 0; i < 21; ++i)
        remembered.push_back(u"\\d" + platform::ToU16(i) + u"\\");
    ASSERT_TRUE(settings::SaveList(u"destinations", remembered));
    CFilePropertiesView& view = Open();
    QComboBox& box = *view.Ui().destination;
    // The entry's own folder goes to the front and is selected although it was never remembered.
    // The count works out as 21 + 1 - 1 + 1 = 22.
    EXPECT_EQ(box.itemText(0), QStringLiteral("\\Mine\\"));
    EXPECT_EQ(box.count(), 22);                              // 21 + "\temp\" - the last + the entry's
    EXPECT_EQ(box.findText(QStringLiteral("\\temp\\")), -1); // it was the item dropped
    EXPECT_EQ(box.currentText(), QStringLiteral("\\Mine\\"));
    ASSERT_TRUE(view.Ui().source->text().size() > 0);
}

TEST_F(FileEditorTest, AnEmptyRememberedListStillOffersTemp)
{
    AddFile("a.txt", u"\\temp\\");
    CFilePropertiesView& view = Open();
    // The offered "\temp\" and the entry's own folder are the same here, and the list holds it
    // once.
    EXPECT_EQ(view.Ui().destination->count(), 1);
    EXPECT_EQ(view.Ui().destination->itemText(0), QStringLiteral("\\temp\\"));
    view.Ui().destination->setCurrentIndex(0);
    view.Ui().noUninstall->click();
    ASSERT_TRUE(view.Save());
    // A successful save remembers the destination. `SetUp` emptied the list, so this one folder is
    // all it may contain.
    EXPECT_EQ(settings::LoadList(u"destinations"), std::vector<std::u16string>({u"\\temp\\"}));
}

// Two independent rules are checked: the platform locks destination, copy rule and the
// auto-execute box, while the command fields follow the auto-execute flag alone. A locked box that
// is ticked therefore still leaves its command editable.
TEST_F(FileEditorTest, AHoneywellScannerProjectFixesDestinationAndCopyRulesButNotTheCommand)
{
    struct Case {
        const char* what;
        bool scanner;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"scanner, runs", true, model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE},
        {"scanner, does not run", true, model::FL_FORCE_COPY},
        {"other platform, runs", false, model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE},
    };
    for (const Case& c : cases) {
        // Each pass starts from an empty project and opens a new view, so `Open()` finds the entry
        // of this case at index 0.
        project.Files.clear();
        project.Platform = std::u16string_view(c.scanner ? u"Honeywell Scanner" : u"PPC");
        project.PlatformType = c.scanner ? model::PLATFORM_HONEYWELL_SCANNER : 4;
        AddFile("a.cab", u"\\temp\\", c.flags);
        CFilePropertiesView& view = Open();
        const auto& controls = view.Ui();
        // The casts give the list a single element type, without which the loop could not deduce
        // one from different widget classes.
        for (QWidget* fixed :
             {static_cast<QWidget*>(controls.destination), static_cast<QWidget*>(controls.destinationLabel),
              static_cast<QWidget*>(controls.copyRule), static_cast<QWidget*>(controls.copyAlways),
              static_cast<QWidget*>(controls.noUninstall), static_cast<QWidget*>(controls.autoExecute)})
            EXPECT_EQ(fixed->isEnabled(), !c.scanner) << c.what << ": " << fixed->metaObject()->className();
        EXPECT_EQ(controls.autoGroup->IsFrameEnabled(), !c.scanner) << c.what;
        // The command follows the auto-execute box on every platform.
        const bool runs = (c.flags & model::FL_AUTO_EXECUTE) != 0;
        for (QWidget* command : {static_cast<QWidget*>(controls.format), static_cast<QWidget*>(controls.preview),
                                 static_cast<QWidget*>(controls.reset), static_cast<QWidget*>(controls.refresh),
                                 static_cast<QWidget*>(controls.uninstall)})
            EXPECT_EQ(command->isEnabled(), runs) << c.what << ": " << command->accessibleName().toStdString();
    }
}

// The uninstall command depends on two boxes: it needs auto-execute ticked and no-uninstall not
// ticked. The clicks go through off, on and off again to show both conditions.
TEST_F(FileEditorTest, AutoExecuteSwitchesTheCommandControls)
{
    AddFile("a.cab", u"\\temp\\", model::FL_FORCE_COPY);
    CFilePropertiesView& view = Open();
    EXPECT_FALSE(view.Ui().format->isEnabled());
    EXPECT_FALSE(view.Ui().uninstall->isEnabled());
    view.Ui().autoExecute->click();
    EXPECT_TRUE(view.Ui().format->isEnabled());
    EXPECT_TRUE(view.Ui().uninstall->isEnabled());
    view.Ui().noUninstall->click();
    EXPECT_FALSE(view.Ui().uninstall->isEnabled());
    EXPECT_TRUE(view.IsModified());
}

TEST_F(FileEditorTest, AFieldThatCannotBeUsedKeepsTheThemesDisabledColours)
{
    // The theme's colours for what cannot be used, apart from the view's own.
    const QPalette before = QApplication::palette();
    QPalette theme = before;
    // The two colours differ from each other, so a mix-up of base and text would be noticed.
    const QColor disabledBase(221, 222, 223);
    const QColor disabledText(121, 122, 123);
    theme.setColor(QPalette::Disabled, QPalette::Base, disabledBase);
    theme.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    QApplication::setPalette(theme);

    AddFile("a.cab", u"\\temp\\", model::FL_FORCE_COPY); // runs nothing: its command fields are disabled
    CFilePropertiesView& view = Open();
    const QColor viewBackground = ColorOf(settings::GetViewSettings(0).background);
    for (QLineEdit* field : {view.Ui().uninstall, view.Ui().format}) {
        ASSERT_FALSE(field->isEnabled());
        EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Base), disabledBase);
        EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Text), disabledText);
    }
    // The counterpart: a field that can be used does take the background from the view settings,
    // so the checks above do not pass merely because the view sets no colours at all.
    EXPECT_EQ(view.Ui().source->palette().color(QPalette::Active, QPalette::Base), viewBackground);
    EXPECT_FALSE(view.Ui().uninstallLabel->isEnabled());
    EXPECT_FALSE(view.Ui().formatLabel->isEnabled());
    QApplication::setPalette(before);
}

// The uninstall command is built when the view opens, from the setup data inside the cabinet: name
// "Tool" and provider "Acme" give "Acme Tool", quoted because of the space. The entries are added
// by hand because `AddFile` would overwrite the real cabinet with "data".
TEST_F(FileEditorTest, ResetProposesTheCabinetsUninstallCommand)
{
    if (!cabfixture::HaveGcab())
        GTEST_SKIP() << "gcab is not installed";
    const fs::path cab =
        cabfixture::MakeCab(folder, "tool.cab", {{"_setup.000", cabfixture::SetupMember("Tool", "Acme")}});
    project.Files.push_back(
        model::MakeFileEntry(platform::FromFsPath(cab), u"\\temp\\", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE)
            .entry);
    // A file with the right extension but no cabinet inside must open quietly: its uninstall field
    // stays empty and no message appears.
    WriteFile(folder / "broken.cab", "not a cabinet");
    project.Files.push_back(model::MakeFileEntry(platform::FromFsPath(folder / "broken.cab"), u"\\temp\\",
                                                 model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE)
                                .entry);
    CFilePropertiesView& view = Open(0);
    EXPECT_EQ(view.Ui().uninstall->text(), QStringLiteral("uninstall /w \"Acme Tool\""));
    EXPECT_EQ(view.Ui().preview->text(), QStringLiteral("wceload.exe \\temp\\tool.cab"));

    CFilePropertiesView& broken = OpenEditor<CFilePropertiesView>(1);
    EXPECT_TRUE(broken.Ui().uninstall->text().isEmpty());
    EXPECT_TRUE(answers.Messages().empty());
}

TEST_F(FileEditorTest, ClosingAsksAndNoKeepsTheEntryButTheProjectModified)
{
    AddFile("a.txt");
    CFilePropertiesView& view = Open();
    const model::FILELIST before = *Entry(0);
    TypeDestination(view, QStringLiteral("\\x\\"));
    answers.AnswerYesNo({false});
    // True means that the window may close. Answering no drops the edit from the entry, yet the
    // document stays marked as modified.
    EXPECT_TRUE(view.QueryClose());
    ASSERT_EQ(answers.Questions().size(), 1U);
    EXPECT_EQ(answers.Questions()[0],
              QStringLiteral("Save changes to ") + view.Ui().source->text() + QStringLiteral("?"));
    EXPECT_EQ(*Entry(0), before);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(FileEditorTest, ClosingWithYesKeepsTheWindowWhenTheSaveStops)
{
    AddFile("a.exe");
    CFilePropertiesView& view = Open();
    view.Ui().autoExecute->click();
    Retype(view.Ui().format, QStringLiteral("start %file%"));
    // One answer for each of the two `QueryClose` calls. The first yes leads to a refused save,
    // which must keep the window open; after the command is corrected, the second saves and lets
    // it close.
    answers.AnswerYesNo({true, true});
    EXPECT_FALSE(view.QueryClose());
    Retype(view.Ui().format, QStringLiteral("%file% /q"));
    EXPECT_TRUE(view.QueryClose());
    EXPECT_EQ(Entry(0)->Params, std::u16string_view(u"%file% /q"));
}

TEST_F(FileEditorTest, EveryControlHasAnAccessibleName)
{
    AddFile("a.cab");
    CFilePropertiesView& view = Open();
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        // Skips what needs no name of its own: labels, group boxes, widgets that cannot take the
        // focus (`Qt::NoFocus` is zero) and those in another window, such as a combo box's popup
        // list.
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget) || !widget->focusPolicy() ||
            widget->window() != view.window())
            continue;
        // Buttons are judged by their caption, which Qt hands to assistive tools as the name when
        // no other is set.
        if (qobject_cast<QAbstractButton*>(widget))
            EXPECT_FALSE(static_cast<QAbstractButton*>(widget)->text().isEmpty());
        else if (widget->parentWidget() == view.Ui().destination)
            continue; // the combo's own line editor; the combo carries the name
        else
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
    }
}

// ---- the Android view -----------------------------------------------------------

struct ApkCase {
    const char* name;
    std::uint32_t flagsBefore;
    bool noUserUninstall;
    bool keepOnProfileDelete;
    bool autoRun;
    std::uint32_t flagsAfter;
};

class ApkEditorTest : public FileEditorTest, public ::testing::WithParamInterface<ApkCase> {};

TEST_P(ApkEditorTest, SavesExactlyTheThreeBitsAndInternalStorage)
{
    const ApkCase& c = GetParam();
    // `Open` is tied to the general file view, so the Android tests open the project and their own
    // view in two steps.
    AddFile("app.apk", u"Internal Storage\\", c.flagsBefore);
    OpenProject();
    auto& view = OpenEditor<CApkPropertiesView>(0);
    EXPECT_EQ(view.Ui().panel->findChild<QLineEdit*>()->text(), QString::fromStdU16String(Entry(0)->Src.str()));
    // The boxes are told apart by position, in the order in which they were added to the panel:
    // user uninstall, keep on profile delete, auto run. A new or moved box breaks this mapping,
    // and the count check catches only the first.
    const QList<QCheckBox*> boxes = view.Ui().panel->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(boxes.size(), 3);
    // Clicks just the boxes that differ from the wanted state, since a click on one already right
    // would turn it over.
    for (auto [box, wanted] : {std::pair{boxes[0], c.noUserUninstall}, std::pair{boxes[1], c.keepOnProfileDelete},
                               std::pair{boxes[2], c.autoRun}})
        if (box->isChecked() != wanted)
            box->click();
    ASSERT_TRUE(view.Save());
    EXPECT_EQ(Entry(0)->Flags, c.flagsAfter);
    EXPECT_EQ(Entry(0)->DestDir, std::u16string_view(u"Internal Storage\\"));
}

// The first box works in reverse: 0x80 is set when it is unticked. The second gives 0x04 and the
// third 0x08. In the last row 0x1A3 holds 0x100, 0x80, 0x20, 0x02 and 0x01; the first box removes
// 0x80, the other four bits are not kept, and auto run leaves 0x08.
INSTANTIATE_TEST_SUITE_P(Flags, ApkEditorTest,
                         ::testing::Values(ApkCase{"AllUnchecked", 0x08, false, false, false, 0x80},
                                           ApkCase{"Defaults", 0x88, false, false, true, 0x88},
                                           ApkCase{"UserMayNotUninstall", 0x88, true, true, false, 0x04},
                                           ApkCase{"OtherBitsDropped", 0x1A3, true, false, true, 0x08}),
                         [](const ::testing::TestParamInfo<ApkCase>& info) { return std::string(info.param.name); });

TEST_F(FileEditorTest, AnApkWhoseFileWentIsNotSaved)
{
    AddFile("app.apk", u"Internal Storage\\", 0x88);
    OpenProject();
    auto& view = OpenEditor<CApkPropertiesView>(0);
    const model::FILELIST before = *Entry(0);
    fs::remove(folder / "app.apk");
    // Leaves a pending change in the view, so the final comparison with `before` would reveal an
    // entry that was updated before the missing file was noticed.
    view.Ui().panel->findChildren<QCheckBox*>().back()->click();
    EXPECT_TRUE(view.IsModified());
    EXPECT_TRUE(document.IsModified());
    EXPECT_FALSE(view.Save());
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_TRUE(answers.Messages()[0].contains(QStringLiteral(" does not exist\n\n")));
    EXPECT_EQ(answers.Icons()[0], qtkit::MessageIcon::Warning);
    EXPECT_EQ(*Entry(0), before);
}

} // namespace
