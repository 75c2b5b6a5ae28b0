/*
 * Drives the options sheet through its own boxes, fields and buttons and compares what comes out
 * with the settings store. A test writes the stored values it needs, opens the sheet, clicks, and
 * reads back the store, the dialog result or a build request. Stored values have to be in place
 * before Open, because a sheet that is already open is not expected to follow later changes to the
 * store.
 */
#include "dialogs/OptionsSheet.h"

#include "app/BuildRunner.h"
#include "app/BuildSettings.h"
#include "platform/FileSystem.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/HelpWindow.h"
#include "settings/SettingsStore.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/HelpChecks.h"
#include "tests/gui/WorkspaceFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWhatsThis>

#include <filesystem>
#include <memory>

using dialogs::CPreferencesSheet;

namespace {

// The boxes in their on-screen order: .EXE, .CMD, .CAB, .REG, .EXM,
// .UPG/.BIN, .XML, .LNK.
enum Box { Exe, Cmd, Cab, Reg, Exm, Upg, Xml, Lnk };

class OptionsSheetTest : public ::testing::Test {
protected:
    // The store outlives a single test, so the three values the pages show are emptied first; an
    // empty value stands for the default. A failed ASSERT here makes GoogleTest skip the test
    // body.
    void SetUp() override
    {
        ASSERT_TRUE(settings::SetString(u"AutoExecute", u""));
        ASSERT_TRUE(settings::SetString(u"Compressor", u""));
        ASSERT_TRUE(settings::SetString(u"BuildThreads", u""));
    }

    // Uses show() rather than exec(), so the call returns at once and the test can click and later
    // read result(). The reference holds until the next Open or sheet.reset(). On a second call
    // the new sheet is built before the old one is destroyed, so a test that needs the old one
    // gone first must reset it itself.
    CPreferencesSheet& Open()
    {
        sheet = std::make_unique<CPreferencesSheet>(nullptr);
        sheet->show();
        return *sheet;
    }
    // The enum value is used directly as an index into Boxes(), so Box has to keep the order in
    // which the page lists its boxes.
    QCheckBox& BoxOf(Box box) const { return *sheet->Page().Boxes()[static_cast<std::size_t>(box)]; }
    QAbstractButton& Apply() const { return *sheet->Button(QDialogButtonBox::Apply); }
    QAbstractButton& Ok() const { return *sheet->Button(QDialogButtonBox::Ok); }
    QAbstractButton& Cancel() const { return *sheet->Button(QDialogButtonBox::Cancel); }

    // Declared before the sheet and therefore destroyed after it: prompts are still answered while
    // the sheet is being torn down.
    guitest::CAnsweredPrompts answers;
    std::unique_ptr<CPreferencesSheet> sheet;
};

TEST_F(OptionsSheetTest, ShowsOneBoxPerKindInTheOrderOfTheirIds)
{
    Open();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Options"));
    const char* kinds[] = {".EXE", ".CMD", ".CAB", ".REG", ".EXM", ".UPG/.BIN", ".XML", ".LNK"};
    for (std::size_t i = 0; i < 8; ++i) {
        QCheckBox& box = *sheet->Page().Boxes()[i];
        EXPECT_EQ(box.text(), QStringLiteral("Automatically execute ") + QString::fromLatin1(kinds[i]) +
                                  QStringLiteral(" file(s) when installing the package on device."));
        EXPECT_TRUE(box.isChecked()) << "no setting means every kind";
    }
    EXPECT_FALSE(Apply().isEnabled());
}

// The clicks toggle boxes starting from the stored mask, so a box whose bit is set gets switched
// off. The name becomes part of the test name, which GoogleTest wants unique and made of letters,
// digits and underscores.
struct MaskCase {
    const char* name;
    std::uint32_t stored;
    std::vector<Box> clicked;
    std::uint32_t result;
};

class OptionsMaskTest : public OptionsSheetTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(OptionsMaskTest, OkStoresTheBitsOfTheCheckedBoxes)
{
    ASSERT_TRUE(settings::Set<settings::Key::AutoExecute>(GetParam().stored));
    Open();
    for (Box box : GetParam().clicked)
        BoxOf(box).click();
    Ok().click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(settings::Get<settings::Key::AutoExecute>(), GetParam().result);
}

// A box's place on screen is not its bit number. Cmd is the second box but holds 0x08: 255 - 8 =
// 247. Reg is the fourth and holds 0x04, so a stored 0x01 becomes 0x05 when it is clicked.
INSTANTIATE_TEST_SUITE_P(Masks, OptionsMaskTest,
                         ::testing::Values(MaskCase{"OnlyCmdOff", 255, {Cmd}, 247},
                                           MaskCase{"AllOff", 255, {Exe, Cmd, Cab, Reg, Exm, Upg, Xml, Lnk}, 0},
                                           MaskCase{"BitsFollowTheKinds", 0, {Cab, Upg, Lnk}, 0x02 | 0x20 | 0x80},
                                           MaskCase{"RegOnFromStored", 0x01, {Reg}, 0x05},
                                           MaskCase{"OkWithoutChangeKeepsTheValue", 0x41, {}, 0x41}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsSheetTest, ApplyThenCancelKeepsTheAppliedValueAndRejects)
{
    Open();
    BoxOf(Xml).click();
    EXPECT_TRUE(Apply().isEnabled());
    Apply().click();
    EXPECT_FALSE(Apply().isEnabled());
    // Nothing was stored at first, which counts as 255; with the 0x40 of Xml taken out, 191
    // remains. The later click on Exe must not get through Cancel, so the same value is expected
    // again at the end.
    EXPECT_EQ(settings::Get<settings::Key::AutoExecute>(), 255U - 0x40U);
    BoxOf(Exe).click();
    Cancel().click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(settings::Get<settings::Key::AutoExecute>(), 255U - 0x40U);
}

TEST_F(OptionsSheetTest, AFailedWriteIsToldAndTheSheetStaysOpen)
{
    // Writing a value first makes sure the settings file exists, so that there is something to
    // turn read-only.
    ASSERT_TRUE(settings::Set<settings::Key::AutoExecute>(255));
    const std::filesystem::path hive = platform::ConfigHome() / "Tarvik" / "Crateloom" / "registry.ini";
    ASSERT_TRUE(std::filesystem::exists(hive));
    Open();
    BoxOf(Cmd).click();
    ASSERT_TRUE(platform::SetReadOnly(hive, true));
    Ok().click();
    // Made writable again before the checks, since a failing ASSERT leaves the test at once and
    // would leave the file locked for the tests that follow.
    ASSERT_TRUE(platform::SetReadOnly(hive, false));
    ASSERT_EQ(answers.Messages().size(), 1U);
    // The file and the reason, which the user can do something about.
    EXPECT_EQ(answers.Messages()[0],
              QStringLiteral("Error saving view preferences: the settings file \u2068%1\u2069 could not be written "
                             "(%2). The settings were not changed.")
                  .arg(QString::fromStdString(hive.string()),
                       QString::fromStdU16String(platform::ErrorText(settings::LastWriteFailure().error))));
    EXPECT_NE(settings::LastWriteFailure().error, 0);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(settings::Get<settings::Key::AutoExecute>(), 255U);
    // The click on Cmd is still pending after the failed write, so the user can try again without
    // repeating it.
    EXPECT_TRUE(Apply().isEnabled());
}

// ---- page "Build" -------------------------------------------------------------------

TEST_F(OptionsSheetTest, TheBuildPageShowsTheStoredChoicesAndEveryProcessorByDefault)
{
    Open();
    dialogs::CBuildSettingPage& page = sheet->BuildPage();
    EXPECT_EQ(page.Compressor().currentData().toString(), QStringLiteral("default"));
    // Only the part of each entry before the first colon is compared, so the explanation after it
    // can be reworded freely.
    QStringList lines;
    for (int i = 0; i < page.Compressor().count(); ++i)
        lines.append(page.Compressor().itemText(i).section(QLatin1Char(':'), 0, 0));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("default"), QStringLiteral("smallest"), QStringLiteral("zlib9")}));
    // Zero is the stored form of "every processor"; the field shows it as words with the actual
    // count, not as 0.
    EXPECT_EQ(page.Threads().value(), 0);
    EXPECT_EQ(page.Threads().text(), QStringLiteral("Every processor (%1)").arg(settings::DefaultBuildThreads()));
    EXPECT_EQ(guitest::UnnamedControls(page), QStringList());

    sheet.reset();
    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"zlib9"));
    ASSERT_TRUE(settings::Set<settings::Key::BuildThreads>(3));
    Open();
    EXPECT_EQ(sheet->BuildPage().Compressor().currentData().toString(), QStringLiteral("zlib9"));
    EXPECT_EQ(sheet->BuildPage().Threads().value(), 3);
}

TEST_F(OptionsSheetTest, TheBuildChoicesReachTheNextBuild)
{
    struct Case {
        int compressorRow;
        int threads;
        packager::ChunkCompressor compressor;
        unsigned buildThreads;
    };
    // The order matters: every case differs from what the one before it stored, so Apply is
    // enabled each time. With {0, 0} first, nothing would differ from the emptied settings and
    // that check would fail.
    const Case cases[] = {
        {1, 2, packager::ChunkCompressor::CHUNK_SMALLEST, 2},
        {2, 1, packager::ChunkCompressor::CHUNK_ZLIB9, 1},
        {0, 0, packager::ChunkCompressor::CHUNK_DEFAULT, settings::DefaultBuildThreads()},
    };
    for (const Case& c : cases) {
        Open();
        sheet->BuildPage().Compressor().setCurrentIndex(c.compressorRow);
        sheet->BuildPage().Threads().setValue(c.threads);
        EXPECT_TRUE(Apply().isEnabled());
        Ok().click();
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        app::BuildRequest request;
        app::ReadBuildSettings(request);
        EXPECT_EQ(request.compressor, c.compressor) << c.compressorRow;
        EXPECT_EQ(request.buildThreads, c.buildThreads) << c.threads;
        // The store keeps the 0 of the last case as it is; the processor count is put in its place
        // when the build request is read.
        EXPECT_EQ(settings::Get<settings::Key::BuildThreads>(), static_cast<unsigned>(c.threads));
    }
}

TEST_F(OptionsSheetTest, AHandWrittenCompressorStaysUntilThePageIsChanged)
{
    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"fastest")); // unknown: builds with the default
    ASSERT_TRUE(settings::Set<settings::Key::BuildThreads>(5));
    Open();
    EXPECT_EQ(sheet->BuildPage().Compressor().currentData().toString(), QStringLiteral("default"));
    // A change on the other page makes OK save something. If that save also wrote the untouched
    // build page, "fastest" would be replaced by the "default" the page shows.
    BoxOf(Cmd).click();
    Ok().click();
    EXPECT_EQ(settings::Get<settings::Key::Compressor>(), u"fastest");
    EXPECT_EQ(settings::Get<settings::Key::BuildThreads>(), 5U);
}

// ---- help ---------------------------------------------------------------------------

TEST_F(OptionsSheetTest, F1AndWhatsThisOpenThePageInFrontInTheHelpWindow)
{
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    std::vector<QUrl> handed;
    // Records addresses handed to the opener instead of shown in the help window. The list has to
    // stay empty to the end.
    qtkit::SetHelpOpenerForTests([&handed](const QUrl& url) {
        handed.push_back(url);
        return true;
    });
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto& tabs = *sheet->findChild<QTabWidget*>();
    const std::pair<int, const char*> pages[] = {{0, "optionsdialog_filesetting"}, {1, "optionsdialog_build"}};
    for (const auto& [tab, topic] : pages) {
        tabs.setCurrentIndex(tab);
        // The cast gives both branches of the conditional a common pointer type.
        QWidget* control = tab == 0 ? static_cast<QWidget*>(&BoxOf(Cab)) : &sheet->BuildPage().Threads();
        // F1 on the control with the focus.
        if (qtkit::CHelpWindow* window = qtkit::CHelpWindow::Existing())
            window->close();
        QTest::keyClick(control, Qt::Key_F1);
        EXPECT_EQ(guitest::ShownHelpTopic(), QLatin1String(topic));
        // What's This on the control: a click in What's This mode, and Shift+F1.
        qtkit::CHelpWindow::Existing()->close();
        QWhatsThis::enterWhatsThisMode();
        QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(control, &whatsThis);
        EXPECT_EQ(guitest::ShownHelpTopic(), QLatin1String(topic));
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
        // The window is closed before each further way in, so a topic left over from the previous
        // one cannot satisfy the check.
        qtkit::CHelpWindow::Existing()->close();
        QTest::keyClick(control, Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(guitest::ShownHelpTopic(), QLatin1String(topic));
        // The buttons below the pages lead to the page in front.
        qtkit::CHelpWindow::Existing()->close();
        sheet->Button(QDialogButtonBox::Help)->click();
        EXPECT_EQ(guitest::ShownHelpTopic(), QLatin1String(topic));
        EXPECT_EQ(guitest::ControlsWithoutContextHelp(*tabs.currentWidget()), QStringList());
    }
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(*sheet), QStringList());
    EXPECT_TRUE(handed.empty());
    // The opener holds a reference to the local list and has to go before the list does.
    qtkit::SetHelpOpenerForTests({});
    qtkit::CHelpWindow::Existing()->close();
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

TEST_F(OptionsSheetTest, TheSheetComesBackAtTheSizeItWasLeftAt)
{
    Open().resize(617, 433);
    // Destroys the sheet before the profile is read and before the next Open, so its size must
    // have been saved by then.
    sheet.reset();
    // Under the key earlier versions used, so a saved profile keeps working.
    const QSettings profile(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"));
    EXPECT_FALSE(profile.value(QStringLiteral("CPreferencesSheet/Geometry")).toByteArray().isEmpty());
    EXPECT_EQ(Open().size(), QSize(617, 433));
}

} // namespace
