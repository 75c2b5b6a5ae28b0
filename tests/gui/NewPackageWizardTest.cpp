// The New Package Wizard driven as a user would: typing, clicking Next,
// Back, Finish and Cancel, with every modal question answered by a scripted
// prompter.

#include "dialogs/NewPackageWizard.h"
#include "app/CrateloomDoc.h"
#include "app/Help.h"
#include "dialogs/InfoPage.h"
#include "dialogs/PackageWizard.h"
#include "dialogs/ScriptsPage.h"
#include "dialogs/SourceDestPage.h"
#include "dialogs/WizSizeSettings.h"
#include "dialogs/WizardAttributeDialogs.h"
#include "model/FileKinds.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/PathEdit.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/AnsweredPrompts.h"
#include "tests/gui/DialogLooks.h"
#include "tests/gui/HelpChecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWizardPage>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using dialogs::CPackageWizard;
using platform::FromFsPath;

namespace {

// The project's own texts are UTF-16 views, while the widgets take and return QString, so expected
// values pass through here before they are compared.
QString Q(std::u16string_view text)
{
    return qtkit::ToQString(text);
}

// Goes through the path's narrow string, which fromStdString reads as UTF-8. The temporary folder
// and the file names used below therefore have to survive that round trip for a comparison with a
// field's text to hold.
QString QPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// CCrateloomDoc needs an output sink to be constructed. The tests look at the files and the
// project it produces, so its output text is dropped.
class DiscardedOutput final : public app::IOutputSink {
public:
    void Append(std::u16string_view) override {}
    void Clear() override {}
};

// What the wizard asks outside its pages: the prompts answered as scripted,
// the attribute dialogs answered through the wizard's seam, and the help
// locations recorded instead of opened.
class ScriptedPrompts final : public dialogs::IWizardAttributeDialogs {
public:
    // The opener is one global hook, and the lambda holds this object's address. That is why the
    // destructor has to clear it and why copying is deleted: a copy would be destroyed separately
    // and take the hook away from the original.
    ScriptedPrompts()
    {
        qtkit::SetHelpOpenerForTests([this](const QUrl& location) {
            helpLocations.push_back(location);
            return true;
        });
    }
    ~ScriptedPrompts() override { qtkit::SetHelpOpenerForTests({}); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // Answers.
    guitest::CAnsweredPrompts answered;
    // Empty stands for a cancelled dialog. A value stays in place and answers each later request
    // until the test changes it, unlike the file choices, which the tests script anew before each
    // request.
    std::optional<app::FileAttributes> attributes;
    // The same convention for the dialog that edits entries already in the list: empty means
    // cancelled.
    std::optional<app::FileAttributes> entryAttributes;

    // Records.
    std::vector<app::AttributesDialog> attributeDialogs;
    // Kept as owned strings because the dialog call only hands over a view, which need not outlive
    // the call.
    std::vector<std::u16string> attributePlatforms;
    std::vector<app::AttributesDialog> entryDialogs;
    std::vector<QUrl> helpLocations;

    // Copies the record into a QStringList so that a test can compare all messages, their order
    // and their number in a single EXPECT_EQ.
    QStringList Messages()
    {
        const std::vector<QString>& messages = answered.Messages();
        return QStringList(messages.begin(), messages.end());
    }

    // Records the request before answering, so a cancelled dialog shows up in the records too. The
    // list of paths is ignored; only the kind of dialog and the platform's short name are kept.
    std::optional<app::FileAttributes> AskFileAttributes(QWidget*, app::AttributesDialog kind,
                                                         const std::vector<std::u16string>&,
                                                         std::u16string_view platformShortName) override
    {
        attributeDialogs.push_back(kind);
        attributePlatforms.emplace_back(platformShortName);
        return attributes;
    }
    std::optional<app::FileAttributes> AskEntryAttributes(QWidget*, app::AttributesDialog kind,
                                                          const model::FILELIST&) override
    {
        entryDialogs.push_back(kind);
        return entryAttributes;
    }
};

// Each test gets a fresh temporary folder, the scripted prompts and a wizard already shown on its
// first page. Tests that go through several cases replace the sheet themselves, while base and the
// recorded prompts carry over from case to case.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Applies to locales created from here on, so it comes before the wizard is built. The
        // size page is compared with texts such as "10.00", which must not depend on the
        // computer's regional settings.
        QLocale::setDefault(QLocale::c());
        base = testsupport::MakeTempFolder("wizard");
        // A file the wizard has no business with. Tests of the clean-up read it back to show that
        // nothing next to the project folder was touched.
        testsupport::WriteFile(base / "neighbour.txt", "not the wizard's");
        // Has to be stored before the wizard is constructed, because the first page opens with
        // this folder as its location.
        ASSERT_TRUE(settings::Set<settings::Key::ProjectPath>(FromFsPath(base)));
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
    }

    // Closes a wizard the test left open. One that was finished or cancelled is hidden already and
    // must not be rejected a second time, as that would change its result.
    void TearDown() override
    {
        if (sheet->isVisible())
            sheet->reject();
    }

    dialogs::CInfoPage& Info() { return sheet->InfoPage(); }
    dialogs::CScriptsPage& Scripts() { return sheet->ScriptsPage(); }
    dialogs::CSourceDestPage& Files() { return sheet->FilesPage(); }
    dialogs::CWizSizeSettings& Size() { return sheet->SizePage(); }

    // Replaces the name with real key events instead of setText, so the field reports the change
    // as an edit by the user. The location follows the name only when the page notices such a
    // change, and typing also runs into the field's maximum length.
    void TypeName(const QString& name)
    {
        Info().NameEdit().selectAll();
        QTest::keyClick(&Info().NameEdit(), Qt::Key_Delete);
        QTest::keyClicks(&Info().NameEdit(), name);
    }

    // findText gives -1 for a text the box lacks, and setCurrentIndex(-1) would silently clear the
    // choice, hence the check. A failed ASSERT leaves only this helper, not the calling test, and
    // it requires the function to return void.
    static void Choose(QComboBox& box, const QString& text)
    {
        const int index = box.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box.setCurrentIndex(index);
    }

    // Name and platform are the two entries without a usable default, so after this Next passes.
    // Typing the name rewrites the location, so a test that wants another location has to set it
    // after this call. The default platform is one with a scripts page, which gives the wizard its
    // full four steps.
    void FillInfo(const QString& name, const QString& platformName = QStringLiteral("Windows CE"))
    {
        TypeName(name);
        Choose(Info().PlatformBox(), platformName);
    }

    // click() does nothing on a disabled button and reports nothing either, so tests check
    // currentId(), the result or the messages afterwards.
    void Press(QWizard::WizardButton which) { sheet->button(which)->click(); }

    void Next() { Press(QWizard::NextButton); }
    // A "Demo" project with one file of 10 KiB, on to the size page.
    void ToSizePageWithTenKiB()
    {
        // 10240 bytes are exactly 10 KiB, so the size page shows "10.00" and sums such as 10 + 5 =
        // 15.00 come out without rounding.
        testsupport::WriteFile(base / "ten.bin", std::string(10240, 'x'));
        FillInfo(QStringLiteral("Demo"));
        // The first Next creates the project folder and goes to the scripts page; the second
        // leaves that page with no script checked and reaches the files page.
        Next();
        Next();
        prompts.answered.Choose({QPath(base / "ten.bin")});
        // Must be set before OnAddFiles: with no attributes the dialog counts as cancelled, and
        // the list and the total would stay empty.
        prompts.attributes = app::FileAttributes{u"\\Apps\\", model::FL_FORCE_COPY, false};
        Files().OnAddFiles();
        Next();
    }

    fs::path base;
    // Declared before the sheet, which is constructed with a reference to it. Members are
    // destroyed in reverse order, so the wizard goes first and never outlives its prompts.
    ScriptedPrompts prompts;
    std::unique_ptr<CPackageWizard> sheet;
};

// Looks for FF FE, the mark of little-endian UTF-16. The size must exceed 2, so a file holding
// nothing but the mark does not pass as a written script.
bool StartsWithByteOrderMark(const fs::path& path)
{
    const std::string bytes = testsupport::ReadFile(path);
    return bytes.size() > 2 && bytes.compare(0, 2, "\xFF\xFE") == 0;
}

} // namespace

// ---- page 1 ---------------------------------------------------------------------

TEST_F(WizardTest, InformationPageStartsWithTheDefaults)
{
    EXPECT_EQ(sheet->currentId(), CPackageWizard::InfoPageId);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("New Package Wizard - Package Information"));
    // Without a name the location is the base folder with a trailing slash; the name is appended
    // there as it is typed.
    EXPECT_EQ(Info().LocationEdit().text(), Q(FromFsPath(base) + u"/"));
    EXPECT_EQ(Info().ProcessorBox().currentText(), QStringLiteral("ALL"));
    EXPECT_EQ(Info().PlatformBox().currentText(), QStringLiteral("(Please select)"));
    // findText returns -1 for an entry the list does not contain, so this platform must not be
    // offered.
    EXPECT_EQ(Info().PlatformBox().findText(QStringLiteral("Honeywell Scanner")), -1);
    EXPECT_EQ(Info().MinimumOsBox().currentText(), QStringLiteral("2.0"));
    EXPECT_EQ(Info().MaximumOsBox().currentText(), QStringLiteral("10.0"));
    EXPECT_EQ(Info().MaximumOsBox().count(), 20);
    EXPECT_EQ(Info().VersionEdit().text(), QStringLiteral("1.0"));
    EXPECT_TRUE(Info().NameEdit().text().isEmpty());
    EXPECT_TRUE(sheet->button(QWizard::NextButton)->isVisible());
    EXPECT_FALSE(sheet->button(QWizard::BackButton)->isVisible());
    EXPECT_TRUE(sheet->button(QWizard::HelpButton)->isVisible());
}

// The page keeps a base folder apart from the text in the location field. Each key in the name
// field rebuilds the location from that base and the trimmed name; browsing replaces the base, and
// the name goes on being appended to the new one.
TEST_F(WizardTest, TypingTheNameFillsTheLocationUntilTheUserBrowses)
{
    TypeName(QStringLiteral("  My Pkg  "));
    EXPECT_EQ(Info().LocationEdit().text(), Q(FromFsPath(base / "My Pkg")));
    // Text put into the field directly does not become the base folder: the next key in the name
    // field builds the location from the old base again. Only the ends of the name are trimmed, so
    // "  My Pkg  x" keeps its two inner spaces.
    Info().LocationEdit().setText(QStringLiteral("/elsewhere"));
    QTest::keyClicks(&Info().NameEdit(), QStringLiteral("x"));
    EXPECT_EQ(Info().LocationEdit().text(), Q(FromFsPath(base / "My Pkg  x")));

    prompts.answered.Choose({QPath(base / "chosen")});
    Info().BrowseButton().click();
    // Right after browsing the location is the chosen folder alone. The name typed earlier comes
    // back with the next key, which is why a "y" is typed before the second check.
    EXPECT_EQ(Info().LocationEdit().text(), Q(FromFsPath(base / "chosen") + u"/"));
    QTest::keyClicks(&Info().NameEdit(), QStringLiteral("y"));
    EXPECT_EQ(Info().LocationEdit().text(), Q(FromFsPath(base / "chosen" / "My Pkg  xy")));
}

// The longer the base folder, the shorter the name may be, so that the whole location stays within
// its limit. The field's maxLength has to be worked out again whenever browsing changes the base.
TEST_F(WizardTest, TheNameLimitFollowsTheBaseFolder)
{
    EXPECT_EQ(Info().NameEdit().maxLength(), 125);
    // Gives a location of exactly 200 characters. With a base of 50, for example, there are 148
    // letters: 50 + 1 for the separator + 148 + 1 for the trailing slash = 200. The temporary
    // folder's path must be shorter than 198 characters for this to work.
    const fs::path deep = base / std::string(200 - FromFsPath(base).size() - 2, 'd');
    prompts.answered.Choose({QPath(deep)});
    Info().BrowseButton().click();
    ASSERT_EQ(Info().LocationEdit().text().size(), 200);
    EXPECT_EQ(Info().NameEdit().maxLength(), 48);
    // Sixty keys against a limit of 48: the line edit drops the last twelve, so no message is
    // needed for a name that is too long.
    QTest::keyClicks(&Info().NameEdit(), QString(60, u'n'));
    EXPECT_EQ(Info().NameEdit().text().size(), 48);
}

// One wizard goes through all the cases, each spoiling one entry. A refused Next has to give
// exactly one message, stay on the page, put the focus on the field at fault where the case names
// one, and create nothing on disk.
TEST_F(WizardTest, EachFailedCheckKeepsThePageWithItsMessageFocusAndNoFolder)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        QString message;
        std::function<QWidget*()> focus;
    };
    // "no platform" has to come first. The later cases choose a platform through FillInfo and
    // nothing takes that choice back, so further down the missing platform could no longer be
    // tested.
    const Case cases[] = {
        {"no platform", [&] { TypeName(QStringLiteral("Demo")); }, QStringLiteral("Please select a platform name"),
         nullptr},
        {"a period in the name", [&] { FillInfo(QStringLiteral("My.Pkg")); }, QStringLiteral("Invalid project name"),
         [&] { return static_cast<QWidget*>(&Info().NameEdit()); }},
        {"an apostrophe in the name", [&] { FillInfo(QStringLiteral("Bob's")); },
         QStringLiteral("Invalid project name"), [&] { return static_cast<QWidget*>(&Info().NameEdit()); }},
        {"no version",
         [&] {
             FillInfo(QStringLiteral("Demo"));
             Info().VersionEdit().clear();
         },
         QStringLiteral("\"Please enter a version for this project\""),
         [&] { return static_cast<QWidget*>(&Info().VersionEdit()); }},
        {"minimum 4a",
         [&] {
             FillInfo(QStringLiteral("Demo"));
             Info().MinimumOsBox().setCurrentText(QStringLiteral("4a"));
         },
         QStringLiteral("\"Please enter valid minimum OS version for this project\""),
         [&] { return static_cast<QWidget*>(&Info().MinimumOsBox()); }},
        {"minimum above maximum",
         [&] {
             FillInfo(QStringLiteral("Demo"));
             // The version 4.2 counts as greater than 4.11. Reading the digits after the point as
             // the whole numbers 2 and 11 would give the opposite order and let the pair pass.
             Info().MinimumOsBox().setCurrentText(QStringLiteral("4.2"));
             Info().MaximumOsBox().setCurrentText(QStringLiteral("4.11"));
         },
         QStringLiteral("\"Minimum OS version can't be greater than maximum OS version\""),
         [&] { return static_cast<QWidget*>(&Info().MinimumOsBox()); }},
        {"a location that is a file",
         [&] {
             FillInfo(QStringLiteral("Demo"));
             // Set after FillInfo, because typing the name would overwrite it. An existing file at
             // the location means no folder can be made there.
             Info().LocationEdit().setText(QPath(base / "neighbour.txt"));
         },
         QStringLiteral("The provided path is invalid. Please try again."),
         [&] { return static_cast<QWidget*>(&Info().LocationEdit()); }},
    };
    for (const Case& c : cases) {
        // Takes the focus away from the fields, so that finding it on the expected one shows that
        // the refused Next moved it there and not that the previous case left it behind.
        sheet->setFocus();
        // Clears the record, since each case compares the whole list of messages with its single
        // one.
        prompts.answered.Forget();
        c.change();
        Next();
        EXPECT_EQ(sheet->currentId(), CPackageWizard::InfoPageId) << c.what;
        EXPECT_EQ(prompts.Messages(), QStringList{c.message}) << c.what;
        if (c.focus) {
            QWidget* expected = c.focus();
            QWidget* focused = sheet->focusWidget();
            // The focus may sit in a child of the expected control, as with an editable combo box,
            // whose inner line edit takes the keys.
            EXPECT_TRUE(focused == expected || expected->isAncestorOf(focused)) << c.what;
        }
        // Restores the fields a case may have spoiled and FillInfo does not set. Otherwise an
        // empty version, say, would still be there in the next case and could produce the wrong
        // message.
        Info().VersionEdit().setText(QStringLiteral("1.0"));
        Info().MinimumOsBox().setCurrentText(QStringLiteral("2.0"));
        Info().MaximumOsBox().setCurrentText(QStringLiteral("10.0"));
    }
    EXPECT_FALSE(fs::exists(base / "Demo"));
    EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not the wizard's");
}

// Next on the first page does three things: it creates the project folder with its scripts folder,
// stores the parent folder as the default for the next project, and prepares the default paths on
// the scripts page.
TEST_F(WizardTest, NextMakesTheFolderStoresItsParentAndOffersTheScripts)
{
    FillInfo(QStringLiteral("  My Pkg  "));
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId);
    EXPECT_TRUE(prompts.Messages().isEmpty());
    // The spaces around the name are trimmed for the folder as well as for the location field.
    EXPECT_TRUE(fs::is_directory(base / "My Pkg" / "scripts"));
    // The stored folder is the parent, not the project folder itself; otherwise the next project
    // would be proposed inside this one.
    EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), FromFsPath(base));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("New Package Wizard - Add Scripts"));
    EXPECT_EQ(Scripts().PathEdit(model::KIND_POST_INSTALL).text(), QPath(base / "My Pkg" / "scripts" / "posti.cmd"));
    // A script's path and browse button stay locked until its box is checked, although the default
    // path is already shown.
    EXPECT_TRUE(Scripts().PathEdit(model::KIND_PRE_INSTALL).isReadOnly());
    EXPECT_FALSE(Scripts().BrowseButton(model::KIND_PRE_INSTALL).isEnabled());
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    EXPECT_FALSE(Scripts().PathEdit(model::KIND_PRE_INSTALL).isReadOnly());
    EXPECT_TRUE(Scripts().BrowseButton(model::KIND_PRE_INSTALL).isEnabled());
}

TEST_F(WizardTest, AnExistingProjectIsOverwrittenOnlyOnYes)
{
    // The question is triggered by an existing project file named after the project in a folder of
    // the same name, so both parts have to be "Demo".
    testsupport::WriteFile(base / "Demo" / "Demo.vtp", "[Info]\r\n");
    // A different value makes the storing visible: the setting must turn back into base at the
    // refused Next. The open wizard has already read its base folder, so its location does not
    // change.
    ASSERT_TRUE(settings::Set<settings::Key::ProjectPath>(u"/somewhere/else"));
    FillInfo(QStringLiteral("Demo"));
    // One answer per question: the first Next is told No and stays, the second is told Yes and
    // goes on.
    prompts.answered.AnswerYesNo({false, true});
    Next();
    EXPECT_EQ(sheet->currentId(), CPackageWizard::InfoPageId);
    EXPECT_EQ(prompts.answered.Questions().size(), 1U);
    EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), FromFsPath(base)); // stored even though the page stayed
    Next();
    EXPECT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId);
}

// Uses the real message box instead of a scripted answer, because what matters is which button is
// the default: Enter, pressed without reading, must not overwrite a project.
TEST_F(WizardTest, EnterOnTheOverwriteQuestionKeepsTheExistingProject)
{
    testsupport::WriteFile(base / "Demo" / "Demo.vtp", "[Info]\r\n");
    FillInfo(QStringLiteral("Demo"));
    qtkit::CPromptHooks::SetUnattended(false); // the real question
    // Filled in by the timer below. It stays empty if no message box was open, and then the check
    // of its text fails.
    QString asked;
    // The question's own event loop runs this once it is up.
    QTimer::singleShot(0, sheet.get(), [&asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Blocks in the question's event loop until the timer has pressed Return, so the timer had to
    // be started before this call.
    Next();
    // Put back at once, before the checks, because the hook is global and later prompts would
    // otherwise open real boxes and wait for a user.
    qtkit::CPromptHooks::SetUnattended(true);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The provided path and project name already exist.")))
        << asked.toStdString();
    EXPECT_EQ(sheet->currentId(), CPackageWizard::InfoPageId);
}

// The Help button belongs to the wizard and not to a page, so the topic must be taken from
// whichever page is current. Help is pressed before each Next and once more on the last page,
// which gives four locations in page order.
TEST_F(WizardTest, HelpOpensTheTopicOfEachPage)
{
    // A site on a server: the locations are the topics' addresses as they are.
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u"https://help.example.com"));
    FillInfo(QStringLiteral("Demo"));
    Press(QWizard::HelpButton);
    Next();
    Press(QWizard::HelpButton);
    Next();
    Press(QWizard::HelpButton);
    Next();
    Press(QWizard::HelpButton);
    std::vector<QUrl> expected;
    for (const std::u16string_view topic :
         {u"newpkgwizard_pkginfo", u"newpkgwizard_addscripts", u"newpkgwizard_addfiles", u"newpkgwizard_sizesettings"})
        expected.push_back(qtkit::HelpTopicLocation(app::HelpTopicUrl(topic)));
    EXPECT_EQ(prompts.helpLocations, expected);
    // The expected list was built with the same functions the program uses. This looks at the
    // query itself, so a mistake shared by both sides would still be noticed.
    for (const QUrl& location : prompts.helpLocations)
        EXPECT_TRUE(location.query().startsWith(QStringLiteral("helpid=newpkgwizard_")))
            << location.toString().toStdString();
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

// ---- the sheet as a whole ----------------------------------------------------------

TEST_F(WizardTest, TheSheetKeepsOneSizeThatFitsEveryPage)
{
    // A default QSize is invalid, and that stands for "nothing remembered" below.
    struct Case {
        const char* what;
        QSize remembered; // by an earlier run, for the sheet and each page
        const char* platform;
    };
    const Case cases[] = {
        {"nothing remembered", {}, "Windows CE"},
        {"a printer's pages", {}, "Printer"},
        {"the small size of earlier versions", {500, 360}, "Windows CE"},
        {"a larger size", {900, 700}, "Windows CE"},
    };
    int run = 0;
    for (const Case& c : cases) {
        sheet->reject(); // keeps its own size: before the profile is set up
        QSettings profile(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"));
        // Removing the name removes the keys below it as well, the stored geometry among them, so
        // each case starts without the size the previous wizard saved.
        profile.remove(QStringLiteral("CPackageWizard"));
        if (c.remembered.isValid()) {
            // saveGeometry gives an opaque block of bytes that only Qt can write, so a real window
            // of the wanted size is shown to produce it.
            QWidget earlier;
            earlier.resize(c.remembered);
            earlier.show();
            profile.setValue(QStringLiteral("CPackageWizard/Geometry"), earlier.saveGeometry());
            // Earlier versions sized each page on its own, a little apart.
            profile.setValue(QStringLiteral("CInfoPage/Size"), c.remembered);
            profile.setValue(QStringLiteral("CScriptsPage/Size"), c.remembered + QSize(0, 13));
        }
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        const QSize opened = sheet->size();
        // Only the 900 by 700 case has to come back exactly. The remembered 500 by 360 may be too
        // small for the pages, so there the test only asks that the sheet keeps whatever size it
        // opened with.
        if (c.remembered.width() > 800) {
            EXPECT_EQ(opened, c.remembered) << c.what;
        }

        // Each run gets a name of its own, "Sized1", "Sized2" and so on, so that no run meets the
        // folder of another.
        FillInfo(QStringLiteral("Sized%1").arg(++run), QString::fromLatin1(c.platform));
        for (int step = 0; step < 4; ++step) {
            // Delivers layout requests that are still queued. Without this, a page that makes the
            // sheet grow would do so only after the size had been compared.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(sheet->size(), opened) << c.what << ", page " << sheet->currentId();
            const QSize room = sheet->currentPage()->size();
            // Measures all pages against the room of the current one, including the scripts page a
            // printer never shows. The platform can still be changed after going back, so the
            // sheet has to fit that page too.
            for (const int id : sheet->pageIds()) {
                const QSize needed = sheet->page(id)->minimumSizeHint();
                EXPECT_TRUE(room.width() >= needed.width() && room.height() >= needed.height())
                    << c.what << ": page " << id << " needs " << needed.width() << "x" << needed.height() << ", page "
                    << sheet->currentId() << " has " << room.width() << "x" << room.height();
            }
            // A printer reaches the last page after three steps, so the loop must stop here
            // instead of always pressing Next four times.
            if (sheet->currentId() == CPackageWizard::SizePageId)
                break;
            Next();
        }
        EXPECT_EQ(sheet->currentId(), CPackageWizard::SizePageId) << c.what;
    }
}

// Escape closes an untouched wizard at once but asks as soon as something would be lost. Either a
// typed name or having left the first page is enough for the question.
TEST_F(WizardTest, EscapeAsksBeforeItClosesAWizardTheUserFilledIn)
{
    const QString question = QStringLiteral("Close the wizard? What you entered on its pages is lost.");
    sheet->show();
    QTest::keyClick(sheet.get(), Qt::Key_Escape); // nothing entered: no question
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(prompts.answered.Questions().empty());

    struct Case {
        const char* what;
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"a name typed", [this] { TypeName(QStringLiteral("Typed")); }},
        {"a page past the first",
         [this] {
             FillInfo(QStringLiteral("Paged"));
             Next();
         }},
    };
    for (const Case& c : cases) {
        // The previous wizard has been closed by its last Escape, so each case needs a new one.
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        c.fill();
        // The prompts outlive the individual wizards and their record keeps growing, so the count
        // is taken here and compared as a difference: one question for No and one for Yes makes
        // two.
        const std::size_t asked = prompts.answered.Questions().size();
        prompts.answered.AnswerYesNo({false, true});
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        EXPECT_TRUE(sheet->isVisible()) << c.what << ": No keeps it";
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible()) << c.what << ": Yes closes it";
        EXPECT_EQ(sheet->result(), QDialog::Rejected) << c.what;
        ASSERT_EQ(prompts.answered.Questions().size(), asked + 2) << c.what;
        EXPECT_EQ(prompts.answered.Questions().back(), question) << c.what;
    }
}

// The step count depends on the platform: four with the scripts page, three for a printer. It has
// to be right on the first page already, before the user has walked through the others.
TEST_F(WizardTest, EachPageSaysWhichStepItIs)
{
    struct Case {
        const char* platform;
        QStringList titles;
    };
    const Case cases[] = {
        {"Windows CE",
         {QStringLiteral("Step 1 of 4: Package Information"), QStringLiteral("Step 2 of 4: Scripts"),
          QStringLiteral("Step 3 of 4: Files"), QStringLiteral("Step 4 of 4: Size Settings")}},
        // A printer takes no scripts: three steps, counted so from the first page on.
        {"Printer",
         {QStringLiteral("Step 1 of 3: Package Information"), QStringLiteral("Step 2 of 3: Files"),
          QStringLiteral("Step 3 of 3: Size Settings")}},
    };
    int run = 0;
    for (const Case& c : cases) {
        sheet->reject();
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        FillInfo(QStringLiteral("Steps%1").arg(++run), QString::fromLatin1(c.platform));
        // The platform is chosen by now, so the first title collected already carries the count
        // for that platform.
        QStringList titles{sheet->currentPage()->title()};
        while (sheet->currentId() != CPackageWizard::SizePageId) {
            Next();
            titles << sheet->currentPage()->title();
        }
        EXPECT_EQ(titles, c.titles) << c.platform;
        Press(QWizard::BackButton);
        // The title before the last: with four titles that is index 2, "Step 3 of 4: Files"; with
        // three it is index 1, "Step 2 of 3: Files".
        EXPECT_EQ(sheet->currentPage()->title(), c.titles[c.titles.size() - 2]) << c.platform;
    }
    // The count follows the platform as soon as it is chosen.
    Press(QWizard::BackButton);
    // The printer run left the wizard on the files page. A single Back leads to the first page
    // because the scripts page is skipped in this direction too.
    ASSERT_EQ(sheet->currentId(), CPackageWizard::InfoPageId);
    Choose(Info().PlatformBox(), QStringLiteral("Windows CE"));
    EXPECT_EQ(sheet->currentPage()->title(), QStringLiteral("Step 1 of 4: Package Information"));
    Choose(Info().PlatformBox(), QStringLiteral("Printer"));
    EXPECT_EQ(sheet->currentPage()->title(), QStringLiteral("Step 1 of 3: Package Information"));
}

// A user working with the keyboard should be able to start typing on each page without reaching
// for the mouse. The same walk checks that the labels stand next to their fields.
TEST_F(WizardTest, EachPageOpensWithTheFocusInItsFirstFieldAndLabelsByTheirFields)
{
    struct Case {
        const char* platform;
        // The first field of each page after the first, nullptr where the
        // page has none the user can change (a printer's size settings).
        std::vector<std::function<QWidget*()>> firstFields;
    };
    // Functions instead of pointers, because each case builds a new wizard and a pointer taken
    // here would belong to the old one.
    const auto scripts = [this]() -> QWidget* { return &Scripts().CheckBox(model::KIND_PRE_INSTALL); };
    const auto files = [this]() -> QWidget* { return &Files().List(); };
    const auto size = [this]() -> QWidget* { return &Size().CheckDeviceBox(); };
    const Case cases[] = {{"Windows CE", {scripts, files, size}}, {"Printer", {files, [] { return nullptr; }}}};
    int run = 0;
    for (const Case& c : cases) {
        sheet->reject();
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        sheet->activateWindow();
        // QApplication::focusWidget() stays null while none of the program's windows is active, so
        // the focus checks make sense only after this has succeeded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get())) << c.platform;
        // The focus arrives through events, so the test waits for it instead of reading it right
        // after show().
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &Info().NameEdit(); })) << c.platform;
        EXPECT_EQ(guitest::LabelsAwayFromTheirFields(*sheet), QStringList()) << c.platform;
        FillInfo(QStringLiteral("Focus%1").arg(++run), QString::fromLatin1(c.platform));
        for (const auto& firstField : c.firstFields) {
            Next();
            const QString page = sheet->currentPage()->title();
            EXPECT_EQ(guitest::LabelsAwayFromTheirFields(*sheet), QStringList()) << page.toStdString();
            QWidget* expected = firstField();
            if (!expected)
                continue;
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }))
                << page.toStdString() << ": "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
    }
}

// Provokes one message on each of the four pages and checks them together at the end, so the order
// of the steps decides which message belongs to which page.
TEST_F(WizardTest, TheWizardsMessagesCarryNoIcon)
{
    FillInfo(QStringLiteral("Bad.Name"));
    Next(); // "Invalid project name"
    FillInfo(QStringLiteral("Plain"));
    Next();
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    Scripts().PathEdit(model::KIND_PRE_INSTALL).clear();
    Next(); // "Error opening file ."
    // Unchecking the box drops the demand for a path, which lets the following Next pass without a
    // further message.
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    Next();
    prompts.attributes = app::FileAttributes{u"\\Apps\\", model::FL_FORCE_COPY, false};
    // The file was never created, so choosing it leads to the error message and leaves the list
    // empty. The wizard can go on without files.
    prompts.answered.Choose({QPath(base / "gone.txt")});
    Files().OnAddFiles(); // "Error opening file …/gone.txt."
    Next();
    // 9 lies just below the lowest timeout, 10. The prompt box was not checked, so Finish tests
    // the range even when no prompt is wanted.
    Size().TimeoutEdit().setText(QStringLiteral("9"));
    Press(QWizard::FinishButton); // the timeout's range
    // The loop below would pass with nothing recorded. Requiring four icons first shows that each
    // of the provoked messages did appear; the joined texts tell which one is missing if not.
    ASSERT_EQ(prompts.answered.Icons().size(), 4U) << prompts.Messages().join(u'\n').toStdString();
    for (std::size_t i = 0; i < prompts.answered.Icons().size(); ++i)
        EXPECT_EQ(prompts.answered.Icons()[i], qtkit::MessageIcon::None) << prompts.Messages()[i].toStdString();
}

TEST_F(WizardTest, PathFieldsShowBothEndsOfALongPathAndAllOfItAsTooltip)
{
    // More than 120 characters, too wide for any of the fields, with a recognisable end. The
    // beginning is the temporary folder, of which the first eight characters are looked for.
    const QString path = QPath(base) + u'/' + QString(60, u'l') + u'/' + QString(60, u'm') + QStringLiteral("/end.cmd");
    FillInfo(QStringLiteral("Paths"));
    std::vector<std::pair<QString, qtkit::CPathEdit*>> fields{{QStringLiteral("location"), &Info().LocationEdit()}};
    EXPECT_EQ(Info().LocationEdit().toolTip(), Info().LocationEdit().text()); // follows the name as typed
    Next();
    for (const std::uint8_t kind :
         {model::KIND_PRE_INSTALL, model::KIND_POST_INSTALL, model::KIND_PRE_UNINSTALL, model::KIND_POST_UNINSTALL}) {
        EXPECT_EQ(Scripts().PathEdit(kind).toolTip(), Scripts().PathEdit(kind).text());
        // The accessible name serves as the label in failure messages, so a failing field can be
        // told from the other three.
        fields.emplace_back(Scripts().PathEdit(kind).accessibleName(), &Scripts().PathEdit(kind));
    }
    // The widths are examined below, and a page just shown gets its final layout only when this
    // event has been delivered.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const auto& [what, field] : fields) {
        // setText works on the script fields although they are still read-only; that state only
        // stops the user from typing.
        field->setText(path);
        const QString shown = field->DisplayedText();
        // U+2026 is the ellipsis that replaces the middle of the path. DisplayedText() is the
        // shortened form, while text() and the tooltip keep the whole path.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << what.toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QPath(base).left(8))) << what.toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/end.cmd"))) << what.toStdString() << ": " << shown.toStdString();
        EXPECT_EQ(field->toolTip(), path) << what.toStdString();
        // Nearly the whole width of the page is the path's.
        EXPECT_GT(field->width(), sheet->currentPage()->width() / 2) << what.toStdString();
    }
}

// ---- scripts page ------------------------------------------------------------------

TEST_F(WizardTest, NextOnTheScriptsPageMakesTheCheckedScriptsOnce)
{
    FillInfo(QStringLiteral("Demo"));
    Next();
    Scripts().CheckBox(model::KIND_POST_INSTALL).click();
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::FilesPageId);
    const fs::path script = base / "Demo" / "scripts" / "posti.cmd";
    // The script file is created on leaving the page, not when the box is checked, so it is looked
    // for only after Next.
    ASSERT_TRUE(StartsWithByteOrderMark(script));
    // "Post-Install" in little-endian UTF-16: 12 characters of two bytes each, 24 in all. The
    // length is passed explicitly because the zero bytes would otherwise end the string after the
    // "P".
    EXPECT_NE(testsupport::ReadFile(script).find(std::string("P\0o\0s\0t\0-\0I\0n\0s\0t\0a\0l\0l\0", 24)),
              std::string::npos);
    EXPECT_FALSE(fs::exists(base / "Demo" / "scripts" / "prei.cmd"));

    // Stands for a user editing the new script in between. A second pass through Next must find
    // the file already there and leave its contents alone.
    testsupport::WriteFile(script, "edited");
    Press(QWizard::BackButton);
    Next();
    EXPECT_EQ(testsupport::ReadFile(script), "edited");
}

// An empty path cannot be opened, so the message has nothing between "file" and the full stop. The
// page stays so that the user can enter a path or uncheck the box.
TEST_F(WizardTest, ACheckedScriptWithoutPathKeepsThePage)
{
    FillInfo(QStringLiteral("Demo"));
    Next();
    Scripts().CheckBox(model::KIND_PRE_UNINSTALL).click();
    Scripts().PathEdit(model::KIND_PRE_UNINSTALL).clear();
    Next();
    EXPECT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId);
    EXPECT_EQ(prompts.Messages(), QStringList{QStringLiteral("Error opening file .")});
}

// A browsed path is dropped together with its check mark. The default is looked for after going on
// and coming back, since entering the page is when the paths have to be right again.
TEST_F(WizardTest, UncheckingABrowsedScriptGoesBackToTheDefaultPath)
{
    testsupport::WriteFile(base / "mine.cmd", "mine");
    FillInfo(QStringLiteral("Demo"));
    Next();
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    prompts.answered.Choose({QPath(base / "mine.cmd")});
    Scripts().BrowseButton(model::KIND_PRE_INSTALL).click();
    EXPECT_EQ(Scripts().PathEdit(model::KIND_PRE_INSTALL).text(), QPath(base / "mine.cmd"));
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    Next();
    Press(QWizard::BackButton);
    EXPECT_EQ(Scripts().PathEdit(model::KIND_PRE_INSTALL).text(), QPath(base / "Demo" / "scripts" / "prei.cmd"));
}

// A plain file named "scripts" blocks the folder of that name, a failure the user cannot mend on
// the page. The wizard therefore gives its message and closes itself as rejected, and its clean-up
// must leave the blocking file untouched because it was there before.
TEST_F(WizardTest, AScriptsFolderThatCannotBeMadeClosesTheWizardAndCleansUp)
{
    testsupport::WriteFile(base / "Demo" / "scripts", "a file where the folder should be");
    FillInfo(QStringLiteral("Demo"));
    Next();
    EXPECT_EQ(
        prompts.Messages(),
        QStringList{QStringLiteral("There was an error writing to disk. Please contact your system administrator.")});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(testsupport::ReadFile(base / "Demo" / "scripts"), "a file where the folder should be");
}

// ---- files page --------------------------------------------------------------------

TEST_F(WizardTest, APrinterSkipsTheScriptsAndTakesFilesWithoutAsking)
{
    testsupport::WriteFile(base / "label.prn", "0123456789");
    FillInfo(QStringLiteral("Labels"), QStringLiteral("Printer"));
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::FilesPageId);
    EXPECT_FALSE(fs::exists(base / "Labels" / "scripts"));
    EXPECT_FALSE(Files().AddAndroidAction().isEnabled());

    // For a printer one scripted answer is enough: no attributes dialog follows, and the file gets
    // the fixed destination "\temp\" and the force-copy flag.
    prompts.answered.Choose({QPath(base / "label.prn")});
    Files().OnAddFiles();
    EXPECT_TRUE(prompts.attributeDialogs.empty());
    ASSERT_EQ(Files().List().topLevelItemCount(), 1);
    EXPECT_EQ(Files().List().topLevelItem(0)->text(1), QStringLiteral("\\temp\\"));
    EXPECT_EQ(Files().Files().Entries()[0].Flags, model::FL_FORCE_COPY);

    // Back skips the scripts page just as Next did. The two Nexts then lead through the files
    // page, whose list must have survived, since the total of 10 bytes is checked after Finish.
    Press(QWizard::BackButton);
    EXPECT_EQ(sheet->currentId(), CPackageWizard::InfoPageId);
    Next();
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::SizePageId);
    // The controls are of different classes, so the list's element type has to be spelled out as
    // QWidget*.
    for (QWidget* control :
         std::initializer_list<QWidget*>{&Size().AdditionalSpaceEdit(), &Size().CheckDeviceBox(), &Size().PromptBox(),
                                         &Size().MessageEdit(), &Size().TimeoutEdit()})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(Size().CheckDeviceBox().isChecked());
    Press(QWizard::FinishButton);
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    const app::NewProjectValues values = sheet->Values();
    EXPECT_TRUE(values.scripts.empty());
    EXPECT_FALSE(values.checkDeviceMemory);
    EXPECT_EQ(values.platform, u"Printer");
    EXPECT_EQ(values.totalFileSize, 10u);
}

// The sizes are chosen so that each total identifies its files: 1000 + 24 + 10 = 1034, and 1024
// once the 10-byte file is gone.
TEST_F(WizardTest, FilesAreAddedChangedAndRemovedWithTheirRunningTotal)
{
    testsupport::WriteFile(base / "data" / "a.txt", std::string(1000, 'a'));
    testsupport::WriteFile(base / "data" / "sub" / "b.txt", std::string(24, 'b'));
    testsupport::WriteFile(base / "c.exe", std::string(10, 'c'));
    FillInfo(QStringLiteral("Demo"));
    Next();
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::FilesPageId);
    EXPECT_FALSE(Files().RemoveButton().isEnabled());
    EXPECT_FALSE(Files().PropertiesButton().isEnabled());

    prompts.answered.Choose({QPath(base / "data")});
    Files().OnAddFolder(); // the attributes dialog is cancelled: nothing
    EXPECT_EQ(Files().List().topLevelItemCount(), 0);
    prompts.attributes = app::FileAttributes{u"\\Apps\\", model::FL_FORCE_COPY, false};
    // The folder has to be chosen again, because the first answer was used up by the attempt that
    // ended with the cancelled attributes dialog.
    prompts.answered.Choose({QPath(base / "data")});
    Files().OnAddFolder();
    // One file exists and one does not. The missing one costs a message but must not stop the
    // other from being added.
    prompts.answered.Choose({QPath(base / "c.exe"), QPath(base / "gone.exe")});
    Files().OnAddFiles();
    // The cancelled attempt is listed too, which makes two folder dialogs. Several files chosen
    // together are asked about only once.
    EXPECT_EQ(prompts.attributeDialogs,
              (std::vector<app::AttributesDialog>{app::AttributesDialog::Folder, app::AttributesDialog::Folder,
                                                  app::AttributesDialog::Files}));
    EXPECT_EQ(prompts.attributePlatforms, (std::vector<std::u16string>(3, u"NET")));
    EXPECT_EQ(prompts.Messages(), QStringList{u"Error opening file " + QPath(base / "gone.exe") + u'.'});
    ASSERT_EQ(Files().List().topLevelItemCount(), 3);
    // A file below the chosen folder gets its subfolder appended to the destination, so "\Apps\"
    // becomes "\Apps\sub\". The chosen folder's own name, "data", does not appear.
    EXPECT_EQ(Files().List().topLevelItem(0)->text(1), QStringLiteral("\\Apps\\sub\\"));
    EXPECT_EQ(Files().List().topLevelItem(1)->text(1), QStringLiteral("\\Apps\\"));
    EXPECT_EQ(Files().Files().TotalSize(), 1034u);

    Files().List().setCurrentItem(Files().List().topLevelItem(1));
    EXPECT_TRUE(Files().PropertiesButton().isEnabled());
    prompts.entryAttributes = app::FileAttributes{u"\\Windows\\", model::FL_COPY_IF_NOT_EXIST, true};
    Files().PropertiesButton().click();
    EXPECT_EQ(Files().List().topLevelItem(1)->text(1), QStringLiteral("\\Windows\\"));
    // The third attribute, true here, is stored as a flag of its own and combined with the copy
    // mode. The earlier force-copy flag has to be gone, since the values are compared as a whole.
    EXPECT_EQ(Files().Files().Entries()[1].Flags, model::FL_COPY_IF_NOT_EXIST | model::FL_AUTO_EXECUTE);

    Files().List().setCurrentItem(Files().List().topLevelItem(2));
    Files().RemoveButton().click();
    ASSERT_EQ(Files().List().topLevelItemCount(), 2);
    // After the last row is removed the selection moves to the new last row, so the user can go on
    // removing without clicking again.
    EXPECT_TRUE(Files().List().topLevelItem(1)->isSelected());
    EXPECT_EQ(Files().Files().TotalSize(), 1024u);
    Files().List().selectAll();
    Files().RemoveButton().click();
    EXPECT_EQ(Files().List().topLevelItemCount(), 0);
    EXPECT_FALSE(Files().RemoveButton().isEnabled());
    EXPECT_FALSE(Files().PropertiesButton().isEnabled());
    EXPECT_EQ(Files().Files().TotalSize(), 0u);
}

// ---- size page ----------------------------------------------------------------------

TEST_F(WizardTest, SizePageShowsTotalsKeepsTheUsersMessageAndChecksTheTimeout)
{
    ToSizePageWithTenKiB();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::SizePageId);
    EXPECT_FALSE(Size().MessageEdit().isEnabled());
    // The proposed message is built from the project name. It is filled in although the field is
    // still disabled, ready for when the prompt is switched on.
    EXPECT_EQ(Size().MessageEdit().text(), QStringLiteral("Install package 'Demo' now?"));
    EXPECT_EQ(Size().TotalFileSpaceEdit().text(), QStringLiteral("10.00"));

    Size().AdditionalSpaceEdit().setText(QStringLiteral("5"));
    // setText does not emit editingFinished; only the user leaving the field or pressing Enter
    // does. The total is worked out on that signal, so the test sends it by hand.
    Q_EMIT Size().AdditionalSpaceEdit().editingFinished();
    EXPECT_EQ(Size().TotalSpaceEdit().text(), QStringLiteral("15.00"));

    Size().PromptBox().click();
    EXPECT_TRUE(Size().MessageEdit().isEnabled());
    EXPECT_TRUE(Size().TimeoutEdit().isEnabled());
    Size().MessageEdit().setText(QStringLiteral("Ready?"));
    // Works out the totals again after the user has written a message of their own; the proposed
    // text must not return and replace it.
    Q_EMIT Size().AdditionalSpaceEdit().editingFinished();
    EXPECT_EQ(Size().MessageEdit().text(), QStringLiteral("Ready?"));

    Size().CheckDeviceBox().click();
    // Without the device check no extra space is asked for, so the 5 KB drop out of the total,
    // 15.00 going back to 10.00, and out of the values checked at the end.
    EXPECT_FALSE(Size().AdditionalSpaceEdit().isEnabled());
    EXPECT_EQ(Size().TotalSpaceEdit().text(), QStringLiteral("10.00"));

    // 9 is a number outside the range, while "1e2" is refused as no number at all instead of being
    // read as 100. The two give different messages.
    for (const QString& bad : {QStringLiteral("9"), QStringLiteral("1e2")}) {
        Size().TimeoutEdit().setText(bad);
        Press(QWizard::FinishButton);
        EXPECT_TRUE(sheet->isVisible()) << bad.toStdString();
    }
    EXPECT_EQ(prompts.Messages(), (QStringList{QStringLiteral("Timeout value must be between 10 and 300."),
                                               QStringLiteral("Invalid timeout value.")}));
    Size().TimeoutEdit().setText(QStringLiteral(" 45 "));
    Press(QWizard::FinishButton);
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    const app::NewProjectValues values = sheet->Values();
    EXPECT_TRUE(values.prompt);
    EXPECT_EQ(values.promptMessage, u"Ready?");
    // Spaces around the number are accepted, yet the text is handed on exactly as typed. Whoever
    // uses the value has to allow for them.
    EXPECT_EQ(values.promptTimeout, u" 45 ");
    EXPECT_FALSE(values.checkDeviceMemory);
    EXPECT_EQ(values.extraSizeKilobytes, 0.0);
}

// The field takes a point or a comma, ignores spaces around the number and reads an empty text as
// 0. Anything else leaves the total blank while editing and is refused with a message only at
// Finish, with the typed text kept for correction.
TEST_F(WizardTest, AdditionalSpaceTakesARealNumberOfKilobytesAndRefusesTheRestAtFinish)
{
    struct Case {
        const char* typed;
        std::optional<double> kilobytes; // nothing: refused
        const char* total;               // with 10 KB of files
    };
    // The last entry must be a valid one, because the test finishes the wizard with whatever the
    // loop leaves in the field.
    const Case cases[] = {
        {"1,5", 1.5, "11.50"},     {" 2 ", 2.0, "12.00"},       {"", 0.0, "10.00"},    {"-1", std::nullopt, ""},
        {"abc", std::nullopt, ""}, {"1.5.0", std::nullopt, ""}, {"1.5", 1.5, "11.50"},
    };
    ToSizePageWithTenKiB();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::SizePageId);
    const QString form = QStringLiteral("Extra space is a number of kilobytes from 0 to 4194303, with a point or a "
                                        "comma before any decimals, such as 1.5.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Size().AdditionalSpaceEdit().clear();
        QTest::keyClicks(&Size().AdditionalSpaceEdit(), QString::fromLatin1(c.typed));
        Q_EMIT Size().AdditionalSpaceEdit().editingFinished();
        EXPECT_EQ(Size().TotalSpaceEdit().text(), QString::fromLatin1(c.total));
        if (c.kilobytes) {
            // Asks the page directly for its values, so an accepted entry can be checked without
            // finishing and thereby closing the wizard.
            app::NewProjectValues values;
            Size().FillValues(values);
            EXPECT_EQ(values.extraSizeKilobytes, *c.kilobytes);
            continue;
        }
        // The messages of earlier refused cases are still in the record, so the test expects
        // exactly one more than before.
        const qsizetype before = prompts.Messages().size();
        Press(QWizard::FinishButton);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(Size().AdditionalSpaceEdit().text(), QString::fromLatin1(c.typed)); // nothing dropped
        ASSERT_EQ(prompts.Messages().size(), before + 1);
        EXPECT_EQ(prompts.Messages().back(), form);
    }
    Press(QWizard::FinishButton); // with the last, "1.5"
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->Values().extraSizeKilobytes, 1.5);
}

// Android keeps all four pages and the device check; only the prompt is unavailable, and its box
// must be unchecked as well as disabled.
TEST_F(WizardTest, AnAndroidProjectCannotPrompt)
{
    FillInfo(QStringLiteral("Droid"), QStringLiteral("Android"));
    Next();
    Next();
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::SizePageId);
    EXPECT_FALSE(Size().PromptBox().isEnabled());
    EXPECT_FALSE(Size().PromptBox().isChecked());
    EXPECT_TRUE(Size().CheckDeviceBox().isEnabled());
}

// A label next to a disabled field should look disabled too. The general check compares labels
// with their fields, and the two flags of each case then state which ones must be enabled, so a
// label and a field that are wrong together are still noticed.
TEST_F(WizardTest, SizePageLabelsLookAsUsableAsTheirFields)
{
    struct Case {
        const char* what;
        const char* platform;
        std::function<void()> change;
        bool additional; // the "Additional Space Required (KB):" label
        bool timeout;    // the "Timeout:" label and its "seconds"
    };
    // For the handheld the device check is on from the start, so clicking it switches it off and
    // the additional space becomes unavailable.
    const Case cases[] = {
        {"a printer", "Printer", [] {}, false, false},
        {"a handheld", "Windows CE", [] {}, true, false},
        {"no device check", "Windows CE", [&] { Size().CheckDeviceBox().click(); }, false, false},
        {"a prompt", "Windows CE", [&] { Size().PromptBox().click(); }, true, true},
    };
    int run = 0;
    for (const Case& c : cases) {
        sheet->reject();
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        FillInfo(QStringLiteral("Labels%1").arg(++run), QString::fromLatin1(c.platform));
        while (sheet->currentId() != CPackageWizard::SizePageId)
            Next();
        c.change();
        EXPECT_EQ(guitest::LabelsOutOfStepWithTheirFields(Size()), QStringList()) << c.what;
        for (const QLabel* label : Size().findChildren<QLabel*>()) {
            // Takes out the "&" that marks a label's shortcut key, wherever it stands. The change
            // is made to a copy, so the label on the page stays as it is.
            const QString text = label->text().remove(u'&');
            if (text.startsWith(QStringLiteral("Additional Space"))) {
                EXPECT_EQ(label->isEnabled(), c.additional) << c.what;
            }
            if (text == QStringLiteral("Timeout:") || text == QStringLiteral("seconds")) {
                EXPECT_EQ(label->isEnabled(), c.timeout) << c.what << " " << text.toStdString();
            }
        }
    }
}

// ---- Finish and clean-up -------------------------------------------------------------------

TEST_F(WizardTest, FinishGivesTheDocumentAProjectItCanSaveAndReopen)
{
    testsupport::WriteFile(base / "app.exe", std::string(2048, 'e'));
    FillInfo(QStringLiteral("Demo"));
    // The field keeps its default and the keys are added at the end, so "1.0" becomes "1.0.2".
    QTest::keyClicks(&Info().VersionEdit(), QStringLiteral(".2"));
    // A version without a minor part gets ".0" added, so 4 and 5 end up as the range "4.0-5.0".
    Info().MinimumOsBox().setCurrentText(QStringLiteral("4"));
    Info().MaximumOsBox().setCurrentText(QStringLiteral("5"));
    Next();
    Scripts().CheckBox(model::KIND_POST_INSTALL).click();
    Next();
    prompts.answered.Choose({QPath(base / "app.exe")});
    prompts.attributes = app::FileAttributes{u"\\Apps", model::FL_FORCE_COPY, false};
    Files().OnAddFiles();
    Next();
    Press(QWizard::FinishButton);
    ASSERT_EQ(sheet->result(), QDialog::Accepted);

    // Read after the wizard was accepted. These values are all the document needs: the project
    // below is created from them without the wizard's help.
    const app::NewProjectValues values = sheet->Values();
    EXPECT_EQ(values.osVersionRange, u"4.0-5.0");
    EXPECT_EQ(values.version, u"1.0.2");
    EXPECT_EQ(values.packageFile, u"Demo.pcg");
    EXPECT_EQ(values.processor, u"ALL");
    EXPECT_EQ(values.platform, u"NET");
    EXPECT_EQ(values.platformCode, 3);

    app::CSilentUserInterface ui;
    DiscardedOutput output;
    app::CCrateloomDoc document(ui, output);
    // The wizard left the folder and the script behind; the document adds the "checked" and
    // "built" folders and the project file.
    ASSERT_TRUE(document.CreateFromWizard(values));
    EXPECT_TRUE(fs::is_directory(base / "Demo" / "checked"));
    EXPECT_TRUE(fs::is_directory(base / "Demo" / "built"));
    EXPECT_TRUE(StartsWithByteOrderMark(base / "Demo" / "scripts" / "posti.cmd"));

    // A second document reads the project from disk, so the checks below cover what was really
    // saved and not what the first one still holds in memory.
    app::CCrateloomDoc reopened(ui, output);
    ASSERT_TRUE(reopened.Open(FromFsPath(base / "Demo" / "Demo.vtp")));
    // The two files are app.exe and the post-install script. The total of 2048 bytes is that of
    // app.exe alone, so scripts are listed but not counted.
    EXPECT_EQ(reopened.Project().Files.size(), 2u);
    EXPECT_EQ(reopened.ScriptsPresent(), model::ScriptPresenceBit(model::KIND_POST_INSTALL));
    EXPECT_EQ(reopened.Project().TotalFileSize, 2048u);
    EXPECT_EQ(reopened.Project().Osver, std::u16string_view(u"4.0-5.0"));
}

// Nothing is created before the first Next, so Cancel has nothing to take back, and the base
// folder itself must stay.
TEST_F(WizardTest, CancelBeforeAnyNextRemovesNothing)
{
    FillInfo(QStringLiteral("Demo"));
    Press(QWizard::CancelButton);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(fs::is_directory(base));
    EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not the wizard's");
}

// Whichever way the user leaves, the clean-up must be the same: the script, the project folder and
// also the parent folder that had to be created for it.
TEST_F(WizardTest, LeavingAfterNextMadeANewFolderRemovesIt)
{
    const std::pair<const char*, std::function<void(CPackageWizard&)>> ways[] = {
        {"Cancel", [](CPackageWizard& w) { w.button(QWizard::CancelButton)->click(); }},
        {"Escape, and Yes to its question",
         [this](CPackageWizard& w) {
             prompts.answered.AnswerYesNo({true});
             QTest::keyClick(&w, Qt::Key_Escape);
         }},
        {"close box", [](CPackageWizard& w) { w.close(); }},
    };
    for (const auto& [way, leave] : ways) {
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        FillInfo(QStringLiteral("Fresh"));
        // Neither "new parent" nor "Fresh" exists, so Next creates two levels. Removing only the
        // project folder would leave an empty parent behind.
        Info().LocationEdit().setText(QPath(base / "new parent" / "Fresh"));
        Next();
        ASSERT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId) << way;
        Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
        Next();
        ASSERT_TRUE(fs::exists(base / "new parent" / "Fresh" / "scripts" / "prei.cmd")) << way;
        leave(*sheet);
        EXPECT_FALSE(sheet->isVisible()) << way;
        EXPECT_FALSE(fs::exists(base / "new parent")) << way;
        EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not the wizard's") << way;
        // The default folder stored at Next went with the clean-up.
        EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), FromFsPath(base)) << way;
    }
}

// The clean-up goes by what the wizard created, not by the whole folder. Files added by the user
// stay, and with them the folders they are in, even the scripts folder the wizard made itself.
TEST_F(WizardTest, CancelLeavesWhatTheUserPutIntoTheNewFolder)
{
    const fs::path project = base / "Fresh";
    FillInfo(QStringLiteral("Fresh"));
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId);
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    Next();
    ASSERT_TRUE(fs::exists(project / "scripts" / "prei.cmd"));
    // Each file contains its own name, which is enough to show below that it is still there and
    // unchanged.
    for (const char* name : {"precious.txt", "scripts/mine.cmd", "myapp/app.exe"})
        testsupport::WriteFile(project / name, name);
    Press(QWizard::CancelButton);
    EXPECT_FALSE(fs::exists(project / "scripts" / "prei.cmd"));
    for (const char* name : {"precious.txt", "scripts/mine.cmd", "myapp/app.exe"})
        EXPECT_EQ(testsupport::ReadFile(project / name), name);
}

// Finish keeps only the folder of the final project. One created for a name or location the user
// then gave up must go, or each change of mind would leave an empty project folder behind.
TEST_F(WizardTest, FinishTakesBackTheFolderOfANameGivenUpOnTheWay)
{
    const std::pair<const char*, std::function<fs::path()>> ways[] = {
        {"renamed after Back",
         [this] {
             FillInfo(QStringLiteral("First"));
             Next(); // makes First/scripts
             Next();
             Press(QWizard::BackButton);
             Press(QWizard::BackButton);
             return base / "First";
         }},
        {"refused as too long",
         [this] {
             FillInfo(QStringLiteral("Demo"));
             // The longest location there is: the project file path is then too long.
             const QString prefix = QPath(base) + QStringLiteral("/");
             // Fills the location up to exactly 252 characters: a prefix of 40, for example, is
             // followed by 212 letters.
             const QString location = prefix + QString(252 - prefix.size(), u'f');
             Info().LocationEdit().setText(location);
             // This Next is refused, yet the folder has been created by then, as the test asserts
             // after the call. A page that did not change is no proof that nothing was made.
             Next();
             // EXPECT and not ASSERT, because an ASSERT can only be used in a function that
             // returns void, and this one returns the path.
             EXPECT_EQ(sheet->currentId(), CPackageWizard::InfoPageId);
             return fs::path(location.toStdString());
         }},
    };
    for (const auto& [way, giveUp] : ways) {
        sheet = std::make_unique<CPackageWizard>(prompts);
        sheet->show();
        const fs::path givenUp = giveUp();
        ASSERT_TRUE(fs::is_directory(givenUp)) << way;
        ASSERT_EQ(sheet->currentId(), CPackageWizard::InfoPageId) << way;
        // Typing a name also replaces the location, including the overlong one, with base and
        // "Second". The platform is still chosen, so Next passes.
        TypeName(QStringLiteral("Second"));
        Next();
        Next();
        Next();
        Press(QWizard::FinishButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted) << way;
        EXPECT_TRUE(fs::is_directory(base / "Second" / "scripts")) << way;
        EXPECT_FALSE(fs::exists(givenUp)) << way;
        EXPECT_EQ(testsupport::ReadFile(base / "neighbour.txt"), "not the wizard's") << way;
        std::error_code ec;
        // Clears the way for the next case, so that its check of Second/scripts cannot be met by
        // the folder of this one. The error code keeps a failure from throwing.
        fs::remove_all(base / "Second", ec);
    }
}

// The user's own prei.cmd must survive twice: Next must not overwrite it although its box is
// checked, and Cancel must not take it for a script the wizard made. Only posti.cmd was new, so
// only that goes.
TEST_F(WizardTest, CancelAfterNextOnAnExistingFolderKeepsItsOwnScripts)
{
    const fs::path project = base / "Existing";
    testsupport::WriteFile(project / "scripts" / "prei.cmd", "the user's own");
    testsupport::WriteFile(project / "notes.txt", "the user's notes");
    FillInfo(QStringLiteral("Existing"));
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId);
    Scripts().CheckBox(model::KIND_PRE_INSTALL).click();
    Scripts().CheckBox(model::KIND_POST_INSTALL).click();
    Next();
    ASSERT_TRUE(fs::exists(project / "scripts" / "posti.cmd"));
    Press(QWizard::CancelButton);
    EXPECT_FALSE(fs::exists(project / "scripts" / "posti.cmd"));
    EXPECT_EQ(testsupport::ReadFile(project / "scripts" / "prei.cmd"), "the user's own");
    EXPECT_EQ(testsupport::ReadFile(project / "notes.txt"), "the user's notes");
}

// At the second Next the folder already exists, but only because of the first. The wizard has to
// remember that it is its own, or Cancel would spare it as a folder of the user's.
TEST_F(WizardTest, NextBackNextThenCancelStillRemovesTheFolderItMade)
{
    FillInfo(QStringLiteral("Twice"));
    Next();
    Press(QWizard::BackButton);
    Next();
    ASSERT_EQ(sheet->currentId(), CPackageWizard::ScriptsPageId);
    Press(QWizard::CancelButton);
    EXPECT_FALSE(fs::exists(base / "Twice"));
}

// The opposite of the Cancel tests: after Finish the folders stay. Closing also stores the sheet's
// geometry and a size for each page, read back here from the same profile the size test prepares.
TEST_F(WizardTest, FinishKeepsWhatTheWizardMadeAndRemembersTheSizes)
{
    FillInfo(QStringLiteral("Kept"));
    Next();
    Next();
    Next();
    Press(QWizard::FinishButton);
    EXPECT_TRUE(fs::is_directory(base / "Kept" / "scripts"));
    QSettings profile(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"));
    EXPECT_FALSE(profile.value(QStringLiteral("CPackageWizard/Geometry")).toByteArray().isEmpty());
    for (const char* page : {"CInfoPage", "CScriptsPage", "CSourceDestPage", "CWizSizeSettings"})
        EXPECT_TRUE(profile.value(QString::fromLatin1(page) + QStringLiteral("/Size")).toSize().isValid()) << page;
}

// ---- after Finish ---------------------------------------------------------------------------

TEST(BuildPackageNow, TheSuccessDialogOffersTheBuildAsItsDefault)
{
    // Once with the default button and once with Escape, so both answers of ChoseBuildPackageNow
    // are covered.
    for (const bool build : {true, false}) {
        const auto box = dialogs::MakeBuildPackageNowBox(nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Veltrac Crateloom"));
        EXPECT_EQ(box->text(), QStringLiteral("A project for your package has been successfully created."));
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&Build Package Now"));
        // Shown with show() and not exec(), which would block here until someone answered.
        box->show();
        if (build)
            box->defaultButton()->click();
        else
            QTest::keyClick(box.get(), Qt::Key_Escape);
        EXPECT_EQ(dialogs::ChoseBuildPackageNow(*box), build);
    }
}

// The pages are checked without being visited, which works because the wizard creates all four
// when it is constructed.
TEST_F(WizardTest, EveryControlOfEveryPageHasAName)
{
    for (QWizardPage* page : {static_cast<QWizardPage*>(&Info()), static_cast<QWizardPage*>(&Scripts()),
                              static_cast<QWizardPage*>(&Files()), static_cast<QWizardPage*>(&Size())})
        EXPECT_EQ(guitest::UnnamedControls(*page), QStringList()) << page->metaObject()->className();
}

// F1 must work wherever the focus is, on a page's field or on the wizard's own buttons. With the
// help of the build tree the topic appears in the program's help window, and the recorded list of
// opened locations stays empty.
TEST_F(WizardTest, F1OnAControlOpensTheTopicOfItsPageInTheHelpWindow)
{
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    FillInfo(QStringLiteral("Demo"));
    QTest::keyClick(Info().findChild<QLineEdit*>(), Qt::Key_F1);
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("newpkgwizard_pkginfo"));
    Next();
    // The Next button lies outside the page, so its topic has to come from the page that is
    // current at this moment.
    QTest::keyClick(sheet->button(QWizard::NextButton), Qt::Key_F1);
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("newpkgwizard_addscripts"));
    EXPECT_TRUE(prompts.helpLocations.empty()) << "no browser for the site on this computer";
    qtkit::CHelpWindow::Existing()->close();
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

// Context help depends on the current page, so the wizard is walked through in the order of the
// table, and each page is confirmed as current before its controls are examined.
TEST_F(WizardTest, WhatsThisOnEveryControlLeadsToTheTopicOfItsPage)
{
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    FillInfo(QStringLiteral("Demo"));
    const std::pair<QWizardPage*, const char*> pages[] = {
        {&Info(), "newpkgwizard_pkginfo"},
        {&Scripts(), "newpkgwizard_addscripts"},
        {&Files(), "newpkgwizard_addfiles"},
        {&Size(), "newpkgwizard_sizesettings"},
    };
    for (const auto& [page, topic] : pages) {
        ASSERT_EQ(sheet->currentPage(), page) << topic;
        EXPECT_EQ(guitest::ControlsWithoutContextHelp(*sheet), QStringList()) << topic;
        EXPECT_EQ(qtkit::HelpTopicOf(page), QLatin1String(topic));
        // The same button must lead to a different topic on each page, so its topic has to be
        // renewed with every page change.
        EXPECT_EQ(qtkit::HelpTopicOf(sheet->button(QWizard::NextButton)), QLatin1String(topic));
        if (page != &Size())
            Next();
    }
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}
