/*
 * Checks the attribute dialogs for ordinary files and for Android applications, from the values
 * they propose to the flag word and destination they give back. A dialog is built from paths for
 * new files or from an existing entry, then Prepare() is called with a display mode before its
 * controls are read or set. accept() comes before the result is compared with the expected flags
 * and before the stored destination list is read. The fixture rewrites the destination list and
 * the auto execute setting before each test, since the dialogs read both and several tests change
 * them.
 */
#include "dialogs/AddApkFilesAttrDlg.h"
#include "dialogs/AddSrcFilesAttrDlg.h"
#include "dialogs/AutoComboBox.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/HelpChecks.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using dialogs::CAddApkFilesAttrDlg;
using dialogs::CAddSrcFilesAttrDlg;
using dialogs::DisplayMode;
using platform::FromFsPath;

namespace {

using Texts = std::vector<std::u16string>;

// Gives each test a temporary folder, a known list of two destinations and the default auto
// execute setting, with helpers that find controls by type or label.
class FileAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("attributes");
        // Tests below overwrite this list, directly or by accepting a dialog, so it must be stored
        // anew each time or the result would depend on the order of the tests.
        ASSERT_TRUE(settings::SaveList(u"destinations", remembered));
        ASSERT_TRUE(settings::Set<settings::Key::AutoExecute>(settings::NumberDefault<settings::Key::AutoExecute>()));
    }

    // A path in the test folder; the file exists unless its name says "missing".
    std::u16string PathOf(const std::string& name) const
    {
        // Creating the file matters: the proposed destination of a cabinet differs between a file
        // that exists and one that does not, as the "missing.cab" row shows.
        if (name.find("missing") == std::string::npos)
            testsupport::WriteFile(folder / name, "x");
        return FromFsPath(folder / name);
    }

    // Relies on the dialog having one CAutoComboBox, the destination; findChild would return just
    // the first of several.
    static dialogs::CAutoComboBox& Box(QDialog& dialog) { return *dialog.findChild<dialogs::CAutoComboBox*>(); }
    // The whole label must match once the mnemonic ampersand is gone, so two labels that begin
    // alike, such as the two "Do not uninstall the file" texts, are told apart.
    static QCheckBox& CheckBox(QDialog& dialog, const char* text)
    {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text().remove(u'&') == QString::fromUtf8(text))
                return *box;
        // There is no box to return a reference to, so the test ends here; GoogleTest reports the
        // exception with the label as its message.
        throw std::runtime_error(text);
    }
    static QStringList Items(const QComboBox& box)
    {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
    }

    fs::path folder;
    // The order counts: the first item is what the dialog proposes when the file names suggest
    // nothing else.
    Texts remembered{u"\\Windows\\", u"\\Apps\\"};
};

} // namespace

TEST_F(FileAttributesTest, NewFilesGetTheirAutoExecuteChoiceAndDestinationFromTheirNames)
{
    // One row is a set of files added together, the auto execute setting in force, and the state
    // expected before the user touches anything.
    struct Case {
        std::vector<std::string> names;
        std::uint32_t autoExecuteSetting;
        bool checked;
        bool enabled;
        QString destination;
    };
    const Case cases[] = {
        {{"setup.CAB"}, 255, true, true, QStringLiteral("\\temp\\")},
        {{"readme.txt"}, 255, false, false, QStringLiteral("\\Windows\\")},
        {{"a.exe", "b.exe"}, 255, false, false, QStringLiteral("\\Windows\\")},
        {{"a.cab", "b.cab"}, 255, false, false, QStringLiteral("\\temp\\")},
        {{"a.cab", "b.txt"}, 255, false, false, QStringLiteral("\\Windows\\")},
        {{"missing.cab"}, 255, true, true, QStringLiteral("\\Windows\\")},
        {{"tool.exe"}, 0xFE, false, true, QStringLiteral("\\Windows\\")},
        {{"tool.upg"}, 0x20, true, true, QStringLiteral("\\Windows\\")},
        {{"tool.BIN"}, 0xDF, false, true, QStringLiteral("\\Windows\\")},
        {{"link.lnk"}, 0x80, true, true, QStringLiteral("\\Windows\\")},
    };
    for (const Case& c : cases) {
        // Must come before the dialog is built, so that the row's own mask is the one in force and
        // not that of the row before.
        ASSERT_TRUE(settings::Set<settings::Key::AutoExecute>(c.autoExecuteSetting));
        Texts paths;
        for (const std::string& name : c.names)
            paths.push_back(PathOf(name));
        CAddSrcFilesAttrDlg dialog(paths, nullptr);
        dialog.Prepare(DisplayMode::Description);
        QCheckBox& autoExecute = CheckBox(dialog, "Automatically Run Activity after Install");
        EXPECT_EQ(autoExecute.isChecked(), c.checked) << c.names.front();
        EXPECT_EQ(autoExecute.isEnabled(), c.enabled) << c.names.front();
        EXPECT_EQ(Box(dialog).currentText(), c.destination) << c.names.front();
        // The getter already agrees with the box although accept() has not been called.
        EXPECT_EQ(dialog.GetDestination(), c.destination.toStdU16String()) << c.names.front();
    }
}

// Also covers how typed text is normalised and how a destination that is already remembered is
// recognised.
TEST_F(FileAttributesTest, ConfirmedDestinationGoesFirstInTheRememberedList)
{
    struct Case {
        QString typed;
        std::u16string destination;
        Texts stored;
    };
    // A missing closing backslash is added, so "Windows" becomes "Windows\" and an empty text
    // becomes "\". "Windows\" and "\Windows\" differ and both stay, giving five items. "\apps"
    // becomes "\apps\", which equals the remembered "\Apps\" apart from letter case: the typed
    // spelling replaces it, giving four. The last two items are not in the fixture's list; the
    // dialog brings them along.
    const Case cases[] = {
        {QStringLiteral("Windows"),
         u"Windows\\",
         {u"Windows\\", u"\\Windows\\", u"\\Apps\\", u"\\temp\\", u"%sdcard%\\"}},
        {QString(), u"\\", {u"\\", u"\\Windows\\", u"\\Apps\\", u"\\temp\\", u"%sdcard%\\"}},
        {QStringLiteral("\\apps"), u"\\apps\\", {u"\\apps\\", u"\\Windows\\", u"\\temp\\", u"%sdcard%\\"}},
    };
    for (const Case& c : cases) {
        // The accepted dialog of the previous row has rewritten the list, so each row starts from
        // the two fixture items again.
        ASSERT_TRUE(settings::SaveList(u"destinations", remembered));
        CAddSrcFilesAttrDlg dialog(Texts{PathOf("a.txt")}, nullptr);
        dialog.Prepare(DisplayMode::Description);
        Box(dialog).setEditText(c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetDestination(), c.destination);
        EXPECT_EQ(settings::LoadList(u"destinations"), c.stored) << c.typed.toStdString();
    }
}

TEST_F(FileAttributesTest, TheBoxHoldsNearTwentyDestinations)
{
    Texts twenty;
    // Builds "\d0\" to "\d19\", none of which equals a destination the dialog adds by itself.
    for (int i = 0; i < 20; ++i)
        twenty.push_back(u"\\d" + platform::ToU16(i) + u"\\");
    ASSERT_TRUE(settings::SaveList(u"destinations", twenty));
    CAddSrcFilesAttrDlg dialog(Texts{PathOf("a.txt")}, nullptr);
    dialog.Prepare(DisplayMode::Description);
    // Twenty remembered destinations plus "\temp\" and "%sdcard%\", which the dialog adds, make
    // 22.
    EXPECT_EQ(Box(dialog).count(), 22);

    Box(dialog).setEditText(QStringLiteral("\\new\\"));
    dialog.accept();
    const Texts stored = settings::LoadList(u"destinations");
    // The new destination would make 23, so the list is cut from the end: 1 new, 20 remembered and
    // "\temp\" remain.
    ASSERT_EQ(stored.size(), 22U);
    EXPECT_EQ(stored.front(), u"\\new\\");
    EXPECT_EQ(stored.back(), u"\\temp\\"); // "%sdcard%\" fell off the end
}

// The entry's destination is in the box in each row; the platform given to the wizard changes just
// which item is selected.
TEST_F(FileAttributesTest, AnEditedEntrysDestinationJoinsTheBoxAndTheWizardOfAnAndroidProjectProposesTheCard)
{
    model::FILELIST entry;
    entry.Src = u"/src/a.exe";
    entry.DestDir = u"\\Program Files\\";
    entry.Flags = model::FL_FORCE_COPY;
    struct Case {
        std::u16string platform;
        QString selected;
    };
    const Case cases[] = {
        {u"", QStringLiteral("\\Program Files\\")},
        {u"Android", QStringLiteral("%sdcard%\\")},
        {u"PPC", QStringLiteral("\\Program Files\\")},
    };
    for (const Case& c : cases) {
        CAddSrcFilesAttrDlg dialog(entry, nullptr);
        // The empty platform stands for a dialog opened outside the wizard, where
        // SetWizardPlatform() is not called at all. When it is called, it comes before Prepare().
        if (!c.platform.empty())
            dialog.SetWizardPlatform(c.platform);
        dialog.Prepare(DisplayMode::File);
        // Holds for Android too: the card is selected there, but the entry's own destination still
        // heads the list.
        EXPECT_EQ(Items(Box(dialog)).front(), u"\\Program Files\\");
        EXPECT_EQ(Box(dialog).currentText(), c.selected);
    }
}

TEST_F(FileAttributesTest, AnEntrysFlagsShowAsCopyRuleAndComeBackAsShown)
{
    // OK gives back exactly what the dialog shows: bits it does not show
    // are not kept behind the user's back.
    struct Case {
        // The word stored in the entry, to be compared with afterOk, the word after the dialog was
        // accepted without a change.
        std::uint32_t flags;
        // Position of the checked radio button: 0 gives 0x01, 1 gives 0x20 and 2 gives 0x02 in the
        // flag word.
        int rule;
        bool noUninstall;
        bool autoExecute;
        std::uint32_t afterOk;
    };
    // Bit 0x04 is the "do not uninstall" box and 0x08 the auto execute box. The result is put
    // together from the controls: 0x38 shows as rule 1 with auto execute and returns 0x20 | 0x08 =
    // 0x28, losing 0x10. 0x88 names no rule, so the first one is shown, and 0x01 | 0x08 = 0x09
    // comes back without 0x80.
    const Case cases[] = {
        {0x28, 1, false, true, 0x28},  {0x01, 0, false, false, 0x01},
        {0x06, 2, true, false, 0x06},  {0x21, 0, false, false, 0x01}, // two rules: "always" wins
        {0x00, 0, false, false, 0x01}, {0x38, 1, false, true, 0x28},  // "wait" is not shown here
        {0x88, 0, false, true, 0x09}, // an application's "user may uninstall" is not either
    };
    for (const Case& c : cases) {
        model::FILELIST entry;
        entry.Src = u"/src/a.exe";
        entry.DestDir = u"\\temp\\";
        entry.Flags = c.flags;
        CAddSrcFilesAttrDlg dialog(entry, nullptr);
        dialog.Prepare(DisplayMode::File);
        const auto rules = dialog.findChildren<QRadioButton*>();
        // The rows index into this list, so a missing button has to stop the test before the
        // access below.
        ASSERT_EQ(rules.size(), 3);
        EXPECT_TRUE(rules[c.rule]->isChecked()) << c.flags;
        EXPECT_EQ(CheckBox(dialog, "Do not uninstall the file").isChecked(), c.noUninstall) << c.flags;
        EXPECT_EQ(CheckBox(dialog, "Automatically Run Activity after Install").isChecked(), c.autoExecute);
        dialog.accept();
        EXPECT_EQ(dialog.GetFlags(), c.afterOk) << c.flags;
        EXPECT_EQ(dialog.IsAutoExecute(), c.autoExecute);
    }
}

TEST_F(FileAttributesTest, ChangedCopyRuleAndBoxesMakeTheFlagWord)
{
    // A new file and not an entry, so the flag word starts from the dialog's defaults and not from
    // stored bits.
    CAddSrcFilesAttrDlg dialog(Texts{PathOf("a.exe")}, nullptr);
    dialog.Prepare(DisplayMode::Description);
    dialog.findChildren<QRadioButton*>()[2]->click();
    // A click toggles, so the 0x04 expected below also shows that the box starts unchecked for a
    // new file.
    CheckBox(dialog, "Do not uninstall the file").click();
    // Sets the state outright instead of toggling, so the result does not depend on what the auto
    // execute setting proposed for an .exe.
    CheckBox(dialog, "Automatically Run Activity after Install").setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.GetFlags(), 0x02U | 0x04U | 0x08U);
    // 0x0E is the same sum of 0x02, 0x04 and 0x08. The destination is the first remembered one,
    // since nothing was typed, and the last member repeats the auto execute choice.
    EXPECT_EQ(dialog.Attributes(), (app::FileAttributes{u"\\Windows\\", 0x0E, true}));
}

// The destination is the fixed text "Internal Storage", without the closing backslash that the
// file dialog adds to its destinations.
TEST_F(FileAttributesTest, AndroidApplicationsGoToInternalStorageWithTheirThreeBoxes)
{
    struct Case {
        bool noUserUninstall;
        bool keepOnProfileDelete;
        bool autoRun;
        std::uint32_t flags;
    };
    // The first box works the other way round: leaving it unchecked sets 0x80, checking it clears
    // that bit. The second box sets 0x04 and the third 0x08. So the defaults give 0x80 | 0x08 =
    // 0x88, and checking the first box alone gives 0x00.
    const Case cases[] = {
        {false, false, true, 0x88}, // the defaults
        {true, true, false, 0x04},
        {true, false, false, 0x00},
        {false, false, false, 0x80},
    };
    for (const Case& c : cases) {
        CAddApkFilesAttrDlg dialog(Texts{PathOf("app.apk")}, nullptr);
        dialog.Prepare(DisplayMode::Description);
        QCheckBox& noUser = CheckBox(dialog, "Do not allow user to uninstall");
        QCheckBox& keep = CheckBox(dialog, "Do not uninstall the file when profile is deleted");
        QCheckBox& autoRun = CheckBox(dialog, "Automatically Run Activity after Install");
        // The defaults are checked in each row before the boxes are set, which works because each
        // row builds a new dialog.
        EXPECT_FALSE(noUser.isChecked());
        EXPECT_FALSE(keep.isChecked());
        EXPECT_TRUE(autoRun.isChecked());
        noUser.setChecked(c.noUserUninstall);
        keep.setChecked(c.keepOnProfileDelete);
        autoRun.setChecked(c.autoRun);
        dialog.accept();
        EXPECT_EQ(dialog.GetFlags(), c.flags);
        EXPECT_EQ(dialog.GetDestination(), u"Internal Storage");
        EXPECT_EQ(dialog.IsAutoExecute(), c.autoRun);
    }
}

TEST_F(FileAttributesTest, AnAndroidEntryShowsItsFlags)
{
    model::FILELIST entry;
    entry.Src = u"/src/app.apk";
    // The absence of 0x80 is what checks the first box, so an entry needs no bit of its own for
    // "user may not uninstall".
    entry.Flags = model::FL_NO_UNINSTALL | model::FL_AUTO_EXECUTE; // user may not uninstall
    CAddApkFilesAttrDlg dialog(entry, nullptr);
    dialog.Prepare(DisplayMode::File);
    EXPECT_TRUE(CheckBox(dialog, "Do not allow user to uninstall").isChecked());
    EXPECT_TRUE(CheckBox(dialog, "Do not uninstall the file when profile is deleted").isChecked());
    EXPECT_TRUE(CheckBox(dialog, "Automatically Run Activity after Install").isChecked());
    dialog.accept();
    // Accepting without a change returns the two bits of the entry, 0x04 | 0x08, and does not add
    // 0x80.
    EXPECT_EQ(dialog.GetFlags(), 0x0CU);
}

// Runs both dialogs through their common base class, and switches each one from File to
// Description on the same object, so Prepare() must also undo what the earlier mode showed.
TEST_F(FileAttributesTest, DisplayModeShowsEitherTheDescriptionOrTheFile)
{
    model::FILELIST entry;
    entry.Src = u"/src/app.apk";
    std::vector<std::unique_ptr<dialogs::CBaseFilesAttrDlg>> made;
    made.push_back(std::make_unique<CAddSrcFilesAttrDlg>(entry, nullptr));
    made.push_back(std::make_unique<CAddApkFilesAttrDlg>(entry, nullptr));
    for (auto& dialog : made) {
        for (const DisplayMode mode : {DisplayMode::File, DisplayMode::Description}) {
            dialog->Prepare(mode);
            const bool fileMode = mode == DisplayMode::File;
            QLineEdit* file = nullptr;
            QLabel* description = nullptr;
            // The file field is recognised by being read-only, since the destination box may bring
            // an editable line edit of its own.
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (edit->isReadOnly())
                    file = edit;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().startsWith(u"Please specify"))
                    description = label;
            // Both pointers are used below, so a control that was not found must end the test
            // here.
            ASSERT_TRUE(file && description);
            EXPECT_EQ(file->text(), u"/src/app.apk");
            // The dialog is never shown, so isVisible() would be false for every child.
            // isVisibleTo() tells whether the control would appear once the dialog does.
            EXPECT_EQ(file->isVisibleTo(dialog.get()), fileMode) << dialog->windowTitle().toStdString();
            EXPECT_EQ(description->isVisibleTo(dialog.get()), !fileMode);
        }
    }
}

TEST_F(FileAttributesTest, TypingCompletesWithTheFirstMatchingDestinationButErasingDoesNot)
{
    CAddSrcFilesAttrDlg dialog(Texts{PathOf("a.txt")}, nullptr);
    dialog.Prepare(DisplayMode::Description);
    // The window is shown and the edit field focused because the test types with real key events.
    dialog.show();
    QLineEdit* edit = Box(dialog).lineEdit();
    edit->clear();
    edit->setFocus();

    // The typed "\T" matches "\temp\" without regard to case. The rest is filled in and left
    // selected, so that the next key replaces it.
    QTest::keyClicks(edit, QStringLiteral("\\T"));
    EXPECT_EQ(edit->text(), u"\\temp\\");
    EXPECT_EQ(edit->selectedText(), u"emp\\");

    // Removes the selected "emp\" and no typed character, and must not complete again, or the text
    // could never be shortened.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), u"\\t"); // the completion brought the entry's own letters
    EXPECT_FALSE(edit->hasSelectedText());

    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), u"\\tx"); // nothing begins with it

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("\\w"));
    EXPECT_EQ(edit->text(), u"\\Windows\\");
    // The "i" replaces the selected "indows\", giving "\Wi", which is completed again. The text is
    // the same as before, but the selection is one letter shorter.
    QTest::keyClicks(edit, QStringLiteral("i"));
    EXPECT_EQ(edit->text(), u"\\Windows\\");
    EXPECT_EQ(edit->selectedText(), u"ndows\\");

    // Typing inside the text leaves the caret where it was.
    edit->setText(QStringLiteral("\\pps"));
    // The caret stands behind the backslash, so the "A" goes in at position 1 and a caret left in
    // peace is at 2 afterwards.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, QStringLiteral("A"));
    EXPECT_EQ(edit->text(), u"\\Apps\\");
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_FALSE(edit->hasSelectedText());
}

// Runs four combinations, two targets and two keys, each with a new dialog so that no completion
// state carries over.
TEST_F(FileAttributesTest, EraseKeysTakeBackTheCompletionWhereverTheyArrive)
{
    // The box itself has the focus when the user types; the edit field gets
    // keys only when sent to it directly.
    for (const bool toTheBox : {true, false}) {
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
            CAddSrcFilesAttrDlg dialog(Texts{PathOf("a.txt")}, nullptr);
            dialog.Prepare(DisplayMode::Description);
            dialog.show();
            QLineEdit* edit = Box(dialog).lineEdit();
            // The cast gives both branches one pointer type; the box and its line edit are
            // different widget classes.
            QWidget* target = toTheBox ? static_cast<QWidget*>(&Box(dialog)) : edit;
            edit->clear();
            const std::string what = (toTheBox ? "box, key " : "edit, key ") + std::to_string(key);

            QTest::keyClicks(target, QStringLiteral("\\t"));
            EXPECT_EQ(edit->text(), u"\\temp\\") << what;
            EXPECT_EQ(edit->selectedText(), u"emp\\") << what;
            // With the caret behind the typed text and the rest selected, Delete has to act like
            // Backspace: both take away the selection alone.
            QTest::keyClick(target, key);
            EXPECT_EQ(edit->text(), u"\\t") << what;
            // A destination that begins a remembered one can be typed.
            QTest::keyClicks(target, QStringLiteral("\\"));
            // Nothing remembered begins with "\t\", so no completion is expected although the key
            // before was an erase key.
            EXPECT_EQ(edit->text(), u"\\t\\") << what;
            // Completion goes on with the next typed letter.
            edit->clear();
            // An erase key holds completion back for its own change and must not switch it off for
            // good.
            QTest::keyClicks(target, QStringLiteral("\\w"));
            EXPECT_EQ(edit->text(), u"\\Windows\\") << what;
        }
    }
}

TEST_F(FileAttributesTest, EveryControlHasAName)
{
    // Prepare() is not called, so the accessible names have to be there as soon as the dialog is
    // constructed.
    CAddSrcFilesAttrDlg files(Texts{PathOf("a.exe")}, nullptr);
    CAddApkFilesAttrDlg applications(Texts{PathOf("app.apk")}, nullptr);
    EXPECT_EQ(guitest::UnnamedControls(files), QStringList());
    EXPECT_EQ(guitest::UnnamedControls(applications), QStringList());
}

TEST_F(FileAttributesTest, EveryControlExplainsItselfWithWhatsThis)
{
    // The help has to be available before the dialogs are examined; without it the checks below
    // would have nothing to rely on.
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    CAddSrcFilesAttrDlg files(Texts{PathOf("a.exe")}, nullptr);
    CAddApkFilesAttrDlg applications(Texts{PathOf("app.apk")}, nullptr);
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(files), QStringList());
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(applications), QStringList());
    EXPECT_EQ(qtkit::HelpTopicOf(&files), QStringLiteral("fileattributesdialog"));
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}
