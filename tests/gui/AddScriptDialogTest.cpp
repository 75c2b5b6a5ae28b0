/*
 * Drives the Add Scripts dialog against a temporary project folder and checks which script kinds
 * it offers, which file it proposes, and what Choice() and the disk hold after OK. The fixture
 * supplies the folder with its scripts subfolder, and a recorder that answers and collects message
 * boxes and file choosers. Tests find the dialog's controls by type, act on them, call accept()
 * directly and then compare the results. The last test covers the conversion of Windows file
 * filters and needs no dialog.
 */
#include "dialogs/AddScriptDialog.h"

#include "model/Project.h"
#include "platform/Path.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AnsweredPrompts.h"
#include "tests/gui/HelpChecks.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using dialogs::CAddScriptDlg;
using platform::FromFsPath;

namespace {

class AddScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("project");
        fs::create_directories(folder / "scripts");
    }

    static QStringList Offered(const CAddScriptDlg& dialog)
    {
        const auto* kinds = dialog.findChild<QComboBox*>();
        QStringList texts;
        for (int i = 0; i < kinds->count(); ++i)
            texts << kinds->itemText(i);
        return texts;
    }
    // The dialog must hold a line edit, and the reference is good only while the dialog lives.
    static QLineEdit& FileName(const CAddScriptDlg& dialog) { return *dialog.findChild<QLineEdit*>(); }

    std::u16string Folder() const { return FromFsPath(folder); }

    // Copies the record into a QStringList so that it compares directly with a list. The record
    // accumulates, so the result covers the whole test so far.
    QStringList Messages()
    {
        const std::vector<QString>& messages = prompts.Messages();
        return QStringList(messages.begin(), messages.end());
    }

    fs::path folder;
    guitest::CAnsweredPrompts prompts;
};

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// Builds the bytes expected on disk: the mark FF FE, then each UTF-16 unit with its low byte
// first, so "P" (0x0050) becomes 50 00.
std::string Utf16Le(const QString& text)
{
    std::string bytes{'\xFF', '\xFE'};
    for (const char16_t unit : text.toStdU16String()) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace

TEST_F(AddScriptTest, EveryControlExplainsItselfWithWhatsThis)
{
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    CAddScriptDlg dialog(Folder(), false, 0, nullptr);
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(dialog), QStringList());
    EXPECT_EQ(qtkit::HelpTopicOf(dialog.findChild<QComboBox*>()), QStringLiteral("addscriptsdialog"));
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

TEST_F(AddScriptTest, OffersOnlyTheScriptsTheProjectLacks)
{
    struct Case {
        std::uint8_t present;
        bool honeywell;
        QStringList offered;
        const char* proposed;
    };
    // The rows show what the present bits mean: 1 takes away Pre-Install, 2 Post-Install, 4 and 8
    // the two uninstall kinds. With 1 | 2 both install kinds go, Post-Uninstall comes first, and
    // postu.cmd is proposed. With honeywell set only Pre-Install can be offered, so present 8
    // changes nothing while present 1 empties the list.
    const Case cases[] = {
        {0, false, Texts({"Post-Install", "Post-Uninstall", "Pre-Install", "Pre-UnInstall"}), "posti.cmd"},
        {1 | 2, false, Texts({"Post-Uninstall", "Pre-UnInstall"}), "postu.cmd"},
        {2 | 4 | 8, false, Texts({"Pre-Install"}), "prei.cmd"},
        {0, true, Texts({"Pre-Install"}), "prei.cmd"},
        {8, true, Texts({"Pre-Install"}), "prei.cmd"},
        {1, true, {}, ""},
        {15, false, {}, ""},
    };
    for (const Case& c : cases) {
        CAddScriptDlg dialog(Folder(), c.honeywell, c.present, nullptr);
        EXPECT_EQ(Offered(dialog), c.offered) << int(c.present) << c.honeywell;
        // An empty proposed name stands for an empty field, not for the path of the scripts
        // folder.
        const QString expected =
            *c.proposed ? QString::fromStdString((folder / "scripts" / c.proposed).string()) : QString();
        EXPECT_EQ(FileName(dialog).text(), expected);
    }
}

TEST_F(AddScriptTest, ChoosingAnotherKindProposesItsFile)
{
    CAddScriptDlg dialog(Folder(), false, 0, nullptr);
    // With nothing present four kinds are listed, so index 3 is Pre-UnInstall.
    dialog.findChild<QComboBox*>()->setCurrentIndex(3);
    EXPECT_EQ(FileName(dialog).text(), QString::fromStdString((folder / "scripts" / "preu.cmd").string()));
    dialog.accept();
    EXPECT_EQ(dialog.Choice().kind, model::KIND_PRE_UNINSTALL);
}

TEST_F(AddScriptTest, OkMakesTheProposedFileWithHeaderOrKeepsAnExistingOne)
{
    // Present 1 rules out Pre-Install only, so Post-Install stays first and is the kind OK takes.
    CAddScriptDlg dialog(Folder(), false, 1, nullptr);
    dialog.accept();
    const fs::path made = folder / "scripts" / "posti.cmd";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice().kind, model::KIND_POST_INSTALL);
    EXPECT_EQ(dialog.Choice().path, FromFsPath(made));
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    const QString rule(63, u';');
    EXPECT_EQ(testsupport::ReadFile(made),
              Utf16Le(rule + QStringLiteral("\r\n;\r\n; Post-Install Script File\r\n; Date Created: ") + date +
                      QStringLiteral("\r\n;\r\n") + rule + QStringLiteral("\r\n")));

    // Other content at the same path reveals an overwrite: a second OK that wrote the header again
    // would lose this line.
    testsupport::WriteFile(made, "echo kept\r\n");
    CAddScriptDlg again(Folder(), false, 1, nullptr);
    again.accept();
    EXPECT_EQ(testsupport::ReadFile(made), "echo kept\r\n");
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(AddScriptTest, AFileThatCannotBeMadeIsReportedAndNothingIsAdded)
{
    // Without the scripts folder the file cannot be created. The dialog still ends as Accepted, so
    // the empty path in Choice() is what tells a caller that nothing was added.
    fs::remove_all(folder / "scripts");
    CAddScriptDlg dialog(Folder(), false, 0, nullptr);
    const QString proposed = FileName(dialog).text();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Choice().path.empty());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Error opening file ") + proposed + u'.'});
    EXPECT_FALSE(fs::exists(folder / "scripts"));
}

TEST_F(AddScriptTest, BrowseTakesAnExistingScriptWhereItIs)
{
    const fs::path elsewhere = testsupport::MakeTempFolder("elsewhere") / "mine.cmd";
    testsupport::WriteFile(elsewhere, "echo mine\r\n");
    CAddScriptDlg dialog(Folder(), false, 0, nullptr);
    const QString proposed = FileName(dialog).text();
    auto* browse = dialog.findChild<QToolButton*>();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->accessibleName(), u"Browse");

    prompts.Choose({}); // cancelled: the name stays
    browse->click();
    EXPECT_EQ(FileName(dialog).text(), proposed);
    ASSERT_EQ(prompts.Choosers().size(), 1U);
    // This refers into the recorder's vector, which a later Choosers() call may grow, so it is
    // used before the second click.
    const qtkit::CShownPrompt& asked = prompts.Choosers()[0];
    // It opens in the project's folder, as every chooser of a project does
    // until the user picks elsewhere in it.
    EXPECT_EQ((QStringList{asked.text, asked.filter, asked.start}),
              Texts({"Select a script File ...", "Script Files (*.cmd);;All Files (*)"})
                  << QString::fromStdU16String(Folder()));

    prompts.Choose({QString::fromStdString(elsewhere.string())});
    browse->click();
    dialog.accept();
    EXPECT_EQ(dialog.Choice().path, FromFsPath(elsewhere));
    EXPECT_EQ(testsupport::ReadFile(elsewhere), "echo mine\r\n");
    // The chosen script is used in place, and the file proposed earlier must not be made as a side
    // effect.
    EXPECT_FALSE(fs::exists(folder / "scripts" / "posti.cmd"));
}

TEST_F(AddScriptTest, NothingToOfferAddsNothing)
{
    // Honeywell leaves Pre-Install alone and present 1 takes that away, so OK has no kind to
    // return.
    CAddScriptDlg dialog(Folder(), true, 1, nullptr);
    dialog.accept();
    EXPECT_EQ(dialog.Choice().kind, 0);
    EXPECT_TRUE(dialog.Choice().path.empty());
    EXPECT_TRUE(fs::is_empty(folder / "scripts"));
}

TEST(FileFilter, WindowsFiltersBecomeQtFilters)
{
    // A label that already shows its pattern does not get it twice, and *.* becomes *. A label
    // without one, such as Pictures, has its patterns appended with spaces in place of semicolons.
    EXPECT_EQ(qtkit::QtFileFilter(u"Script Files (*.cmd)|*.cmd|All Files (*.*)|*.*||"),
              u"Script Files (*.cmd);;All Files (*)");
    EXPECT_EQ(qtkit::QtFileFilter(u"Android Applications (*.apk)|*.apk||"), u"Android Applications (*.apk)");
    EXPECT_EQ(qtkit::QtFileFilter(u"Pictures|*.png;*.bmp||"), u"Pictures (*.png *.bmp)");
    EXPECT_EQ(qtkit::QtFileFilter(u""), u"");
}
