// Where help topics lead, the file filters handed to the file chooser, and the
// sizes dialogs come back at.

#include "app/Help.h"
#include "qtkit/DialogSize.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/HelpWindow.h"
#include "qtkit/Prompts.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/HelpChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Plants a size in the settings, lets RememberDialogSize adopt it, then ends the dialog at another
// size that must land under the same key. The key is part of the stored format: spelled
// differently, it would orphan the sizes users already have.
TEST(DialogSizes, ADialogComesBackAtItsSizeUnderTheKeyOfEarlierVersions)
{
    const QString key = QStringLiteral("Dialogs/CProbeDlg/Size");
    // The temporary QSettings is gone at the end of the statement, which writes the value out
    // before the dialog looks for it. An odd size such as 641 by 487 is hardly anybody's default,
    // so meeting it again shows that the stored one was read.
    QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).setValue(key, QSize(641, 487));
    QDialog dialog;
    qtkit::RememberDialogSize(dialog, QStringLiteral("CProbeDlg"));
    EXPECT_EQ(dialog.size(), QSize(641, 487));
    dialog.resize(702, 503);
    // done() ends the dialog without an event loop having run. Rejected is the stricter choice:
    // the size has to be kept even when the dialog is cancelled.
    dialog.done(QDialog::Rejected);
    EXPECT_EQ(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).value(key).toSize(), QSize(702, 503));
}

// Builds a site of just two pages and sends each topic through both steps, topic to address and
// address to file. Unknown, climbing and empty topics all have to end at the index, so a topic
// cannot lead out of the page folder.
TEST(HelpTopics, ATopicLeadsToItsPageAndAnyOtherToTheIndex)
{
    const fs::path base = testsupport::MakeTempFolder("help");
    // The base address names the folder above "vt"; the rest of the path has to be the one the
    // topic address is built with, or no page would be found and every case would fail.
    const fs::path pages = base / "vt/help/v14.1/en/crateloom";
    testsupport::WriteFile(pages / "helpindex.html", "index");
    testsupport::WriteFile(pages / "helphome.html", "home");
    const std::u16string baseUrl =
        QUrl::fromLocalFile(QString::fromStdString(base.string())).toString().toStdU16String();

    struct Case {
        std::u16string topic;
        const char* page;
    };
    const Case cases[] = {
        {u"helphome", "helphome.html"},
        {u"filepropsdialog_cab", "helpindex.html"}, // no page of its own
        {u"../../../../../../etc/passwd", "helpindex.html"},
        {u"", "helpindex.html"},
    };
    for (const Case& c : cases) {
        const QUrl location = qtkit::HelpTopicLocation(app::HelpTopicUrl(baseUrl, c.topic));
        EXPECT_TRUE(location.isLocalFile());
        // Paths compare element by element, so a doubled slash makes no difference, but a ".."
        // left in the location would. The climbing topic therefore passes only if it was really
        // replaced by the index page.
        EXPECT_EQ(fs::path(location.toLocalFile().toStdString()), pages / c.page)
            << QString::fromStdU16String(c.topic).toStdString();
    }

    // A site on a server gets the address as it is.
    const std::u16string web = app::HelpTopicUrl(u"https://help.example.com", u"helphome");
    EXPECT_EQ(qtkit::HelpTopicLocation(web).toString().toStdU16String(), web);
}

// Reads what the build produced, so the help pages have to be built before this test runs. The
// topics are written out by hand: a new one is checked here only once it is added to the list.
TEST(HelpTopics, TheBuildTreeCarriesAPageForEveryTopic)
{
    const fs::path pages = fs::path(CRATELOOM_BINARY_DIR) / "share/crateloom/help/vt/help/v14.1/en/crateloom";
    for (const char* topic :
         {"helpindex", "helphome", "newpkgwizard_pkginfo", "newpkgwizard_addscripts", "newpkgwizard_addfiles",
          "newpkgwizard_sizesettings", "fileattributesdialog", "addscriptsdialog", "optionsdialog_filesetting",
          "optionsdialog_build", "filepropsdialog_exe", "filepropsdialog_cab", "filepropsdialog_reg",
          "filepropsdialog_general", "batchmode", "pcgtool", "settings", "buildmessages", "keyboard"})
        EXPECT_TRUE(fs::is_regular_file(pages / (std::string(topic) + ".html"))) << topic;
}

// Every link between the pages of the site leads to a page it has.
TEST(HelpTopics, EveryLinkOfTheSiteLeadsToAPageOfIt)
{
    const fs::path pages = fs::path(CRATELOOM_BINARY_DIR) / "share/crateloom/help/vt/help/v14.1/en/crateloom";
    // The group takes the target up to a "#" or the closing quote, and the rest of the pattern
    // swallows the fragment. "settings.html#Compressor" captures "settings.html"; "#top" captures
    // nothing.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)[^\"]*\""));
    int links = 0;
    // The iterator does not go into subfolders, so just the pages lying directly in this folder
    // are searched for links.
    for (const fs::directory_entry& page : fs::directory_iterator(pages)) {
        if (page.path().extension() != ".html")
            continue;
        QFile file(QString::fromStdString(page.path().string()));
        // A page that cannot be read ends the test here. Going on would search an empty text, find
        // no links and pass the page unseen.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : link.globalMatch(text)) {
            const QString target = match.captured(1);
            // An empty target is a link within the same page, and the "http" prefix covers https
            // as well. Neither names a file of the site, so neither is looked up or counted.
            if (target.isEmpty() || target.startsWith(QLatin1String("http")))
                continue;
            ++links;
            EXPECT_TRUE(fs::is_regular_file(pages / target.toStdString()))
                << page.path().filename() << " -> " << target.toStdString();
        }
    }
    // Guards against passing for nothing: if the pages were written in a way the pattern does not
    // match, the loop above would check no link at all and report no error.
    EXPECT_GT(links, 20);
}

// Each test starts with the build tree's help site, silent prompts and an opener that records
// addresses instead of launching a browser. All of these, and the help window itself, outlive a
// single test, so TearDown has to put every one of them back.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown, so the
        // cleanup must cope with a set-up that stopped half way.
        ASSERT_TRUE(guitest::UseBuildTreeHelp());
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(true);
        // The opener holds a pointer to this fixture and must not outlive it. Returning true says
        // the address was taken, so no failure message follows.
        qtkit::SetHelpOpenerForTests([this](const QUrl& url) {
            handed.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        // Drops the recording opener first, while the fixture and its list still exist.
        qtkit::SetHelpOpenerForTests({});
        // A test may have opened no help at all, so the window is asked for with Existing(), which
        // can give null, and not with Window(), which always hands out a window.
        if (qtkit::CHelpWindow* window = qtkit::CHelpWindow::Existing())
            window->close();
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(false);
        // An empty value takes this fixture's base address out again, so that tests run later in
        // the same program do not inherit the site.
        ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
    }

    static qtkit::CHelpWindow& Window() { return qtkit::CHelpWindow::Instance(); }
    // Emits the browser's own signal as a click on a link would. The window's handling of any
    // address can so be tried without a page that carries such a link.
    static void Follow(const QString& link) { Q_EMIT Window().Browser().anchorClicked(QUrl(link)); }

    // The addresses given to the opener, in order. An empty list means that nothing was sent out
    // of the program.
    std::vector<QUrl> handed;
};

TEST_F(HelpWindowTest, TheInstalledSiteOpensInTheHelpWindowWithoutABrowser)
{
    // Three topics in a row show both that a new topic replaces the page on show and that the
    // window is the same one throughout.
    for (const char* topic : {"helphome", "optionsdialog_build", "keyboard"}) {
        qtkit::OpenHelpTopic(QString::fromLatin1(topic).toStdU16String());
        EXPECT_EQ(guitest::ShownHelpTopic(), QLatin1String(topic));
    }
    EXPECT_EQ(qtkit::CHelpWindow::Existing(), &Window()) << "one window, reused";
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(qtkit::CPromptHooks::TakeTexts().isEmpty());
    // The help must not block the window it was asked from, so that a person can read and work
    // side by side.
    EXPECT_FALSE(Window().isModal());
    EXPECT_EQ(guitest::UnnamedControls(Window()), QStringList());
}

// Screen readers meet the help as a window of its own, by its title.
TEST_F(HelpWindowTest, ScreenReadersMeetTheHelpAsANamedWindow)
{
    qtkit::OpenHelpTopic(u"helphome");
    ASSERT_EQ(guitest::ShownHelpTopic(), QLatin1String("helphome"));
    EXPECT_TRUE(Window().isWindow());
    // No modal dialog is open here, so the window stands without a parent. The dialog test below
    // covers the case where it borrows one.
    EXPECT_EQ(Window().parentWidget(), nullptr);
    // Qt keeps the interface it hands out and frees it with the widget, so the test must not
    // delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Window());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Veltrac Crateloom Help"));
    EXPECT_EQ(accessible->object(), &Window());
    // The browser inside it keeps the role its class gives it.
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(&Window().Browser());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->role(), QAccessible::Window);
}

TEST_F(HelpWindowTest, AMissingPageIsToldAndNoWindowShowsNothing)
{
    // The folder stays empty: there is not even an index page to fall back on, which is the one
    // case where a local topic has nothing to show.
    const fs::path site = testsupport::MakeTempFolder("nohelp");
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(
        QUrl::fromLocalFile(QString::fromStdString(site.string())).toString().toStdU16String()));
    qtkit::OpenHelpTopic(u"helphome");
    const QStringList told = qtkit::CPromptHooks::TakeTexts();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("The help page could not be opened:\n")));
    EXPECT_TRUE(handed.empty());
    // Empty covers both outcomes that are allowed here: no help window was made, or there is one
    // but it is hidden.
    EXPECT_TRUE(guitest::ShownHelpTopic().isEmpty());
}

TEST_F(HelpWindowTest, LinksBackForwardAndHomeGoWhereTheySay)
{
    qtkit::OpenHelpTopic(u"optionsdialog_build");
    // The shown topic is taken from the file name alone, so a link with a fragment still counts as
    // the page "settings".
    Follow(QStringLiteral("settings.html#Compressor"));
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("settings"));
    Follow(QStringLiteral("pcgtool.html"));
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("pcgtool"));

    struct Step {
        void (qtkit::CHelpWindow::*act)();
        const char* topic;
    };
    // The history is optionsdialog_build, settings, pcgtool. Two steps back reach its start and
    // one forward gives settings again. Home must add helphome after that, not clear the history,
    // since the last Back has to return to settings.
    const Step steps[] = {{&qtkit::CHelpWindow::Back, "settings"},
                          {&qtkit::CHelpWindow::Back, "optionsdialog_build"},
                          {&qtkit::CHelpWindow::Forward, "settings"},
                          {&qtkit::CHelpWindow::Home, "helphome"},
                          {&qtkit::CHelpWindow::Back, "settings"}};
    for (const Step& step : steps) {
        (Window().*step.act)();
        EXPECT_EQ(guitest::ShownHelpTopic(), QLatin1String(step.topic));
    }

    // Web links go to the browser; anything else, and pages the site lacks,
    // nowhere.
    Follow(QStringLiteral("https://help.example.com/more.html"));
    Follow(QStringLiteral("javascript:alert(1)"));
    Follow(QStringLiteral("missing.html"));
    Follow(QStringLiteral("mailto:help@example.com"));
    EXPECT_EQ(handed, std::vector<QUrl>{QUrl(QStringLiteral("https://help.example.com/more.html"))});
    // The steps above ended on settings, and none of the four links may move the window from it,
    // not even the one that went to the browser.
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("settings"));
}

TEST_F(HelpWindowTest, FindGoesRoundThePageAndSaysWhenNothingIsThere)
{
    qtkit::OpenHelpTopic(u"keyboard");
    // Key presses and visibility checks mean something only for a window that is really on show.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    // The shortcut is sent to the browser, where a reader's focus would be, so the window has to
    // catch it from there.
    QTest::keyClick(&Window().Browser(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Window().FindBar().isVisible());

    Window().FindText().setText(QStringLiteral("Shift+F6"));
    QTest::keyClick(&Window().FindText(), Qt::Key_Return);
    EXPECT_EQ(Window().Browser().textCursor().selectedText(), QStringLiteral("Shift+F6"));
    // Remembers where the caret stands after the first hit. A search that wraps round to the only
    // match has to bring it to exactly this place.
    const int first = Window().Browser().textCursor().position();
    // The only place: the next search goes round to it again.
    EXPECT_TRUE(Window().FindNext());
    EXPECT_EQ(Window().Browser().textCursor().position(), first);
    EXPECT_TRUE(Window().FindNext(true));
    EXPECT_EQ(Window().Browser().textCursor().selectedText(), QStringLiteral("Shift+F6"));

    Window().FindText().setText(QStringLiteral("no such words here"));
    EXPECT_FALSE(Window().FindNext());
    bool told = false;
    // The label is found by its text and counts only while visible: a hidden "Not found" would
    // tell the reader nothing.
    for (const QLabel* label : Window().FindBar().findChildren<QLabel*>())
        told = told || (label->isVisible() && label->text() == QStringLiteral("Not found"));
    EXPECT_TRUE(told);

    // Escape in the field puts away the find bar alone. If the key went on to the window, the help
    // itself could close under the reader.
    QTest::keyClick(&Window().FindText(), Qt::Key_Escape);
    EXPECT_FALSE(Window().FindBar().isVisible());
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(HelpWindowTest, HelpFromAModalDialogStaysUsableAndOutlivesTheDialog)
{
    QDialog dialog;
    // setModal with show() makes the dialog modal and returns at once. exec() would not come back
    // until the dialog had ended, leaving no room for the checks.
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    qtkit::OpenHelpTopic(u"helphome");
    // A modal dialog blocks every window but its own.
    EXPECT_EQ(Window().parentWidget(), &dialog);
    // A widget with a parent is normally drawn inside it. This check makes sure that the help is
    // still a window of its own while the dialog is its parent.
    EXPECT_TRUE(Window().isWindow());
    EXPECT_TRUE(Window().isVisible());
    // Ending the dialog has to release the help window. Qt deletes children with their parent, so
    // a window still attached would be destroyed when the dialog goes out of scope.
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(Window().parentWidget(), nullptr);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("helphome"));
}

// The input lists pairs of description and pattern, each part ended by "|". "*.*" has to become
// "*", since Qt would otherwise miss names without a dot. Where the description shows no pattern,
// as in "Scripts", the patterns are added in brackets with ";" turned into a space.
TEST(Prompts, FiltersBecomeQtFiltersThatMatchEveryFile)
{
    const std::pair<std::u16string, QString> cases[] = {
        {u"All Files (*.*)|*.*||", QStringLiteral("All Files (*)")},
        {u"Android Applications (*.apk)|*.apk||", QStringLiteral("Android Applications (*.apk)")},
        {u"Veltrac - Crateloom Project (*.vtp)|*.vtp|All Files (*.*)|*.*||",
         QStringLiteral("Veltrac - Crateloom Project (*.vtp);;All Files (*)")},
        {u"Scripts|*.cmd;*.bat||", QStringLiteral("Scripts (*.cmd *.bat)")},
        {u"", QString()},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(qtkit::QtFileFilter(filter), expected) << QString::fromStdU16String(filter).toStdString();
}

TEST(Prompts, AnUnansweredQuestionIsRefusedWhileUnattended)
{
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(true);
    // One answer for three prompts: the first question takes No, the second falls back to Cancel
    // and the file chooser gives no path. That leaves two prompts unanswered.
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
    EXPECT_EQ(qtkit::AskYesNoCancel(nullptr, QStringLiteral("first")), qtkit::PromptAnswer::No);
    EXPECT_EQ(qtkit::AskYesNoCancel(nullptr, QStringLiteral("second")), qtkit::PromptAnswer::Cancel);
    EXPECT_TRUE(qtkit::ChooseOpenFile(nullptr, QString(), QString()).isEmpty());
    EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 2);
    // The chooser counts as unanswered but adds no text, so only the two questions appear here.
    EXPECT_EQ(qtkit::CPromptHooks::TakeTexts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    qtkit::CPromptHooks::Reset();
}

TEST(Prompts, AMessageLeavesAQueuedYesToTheQuestionAfterIt)
{
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(true);
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Yes);
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    // The front of the queue is Yes, which a message cannot use. It leaves the Yes there and
    // counts as unanswered; the question then takes the Yes, and the second message finds the Ok
    // behind it.
    qtkit::ShowMessage(nullptr, QStringLiteral("told"), qtkit::MessageIcon::Error);
    EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 1);
    EXPECT_TRUE(qtkit::AskYesNo(nullptr, QStringLiteral("asked")));
    qtkit::ShowMessage(nullptr, QStringLiteral("acknowledged"), qtkit::MessageIcon::Warning);
    EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 0);

    const std::vector<qtkit::CShownPrompt> shown = qtkit::CPromptHooks::TakeShown();
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].kind, qtkit::PromptKind::Message);
    EXPECT_EQ(shown[0].icon, qtkit::MessageIcon::Error);
    EXPECT_EQ(shown[1].kind, qtkit::PromptKind::Question);
    EXPECT_EQ(shown[1].text, QStringLiteral("asked"));
    EXPECT_EQ(shown[2].icon, qtkit::MessageIcon::Warning);
    qtkit::CPromptHooks::Reset();
}

TEST(Prompts, ChoosersTakeTheQueuedPathsAndRecordWhatTheyOffered)
{
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(true);
    const QStringList two{QStringLiteral("/a/one.exe"), QStringLiteral("/a/two.exe")};
    qtkit::CPromptHooks::QueueChoice(two);
    qtkit::CPromptHooks::QueueChoice(two);
    // An empty choice is an answer too: it stands for Cancel. The folder chooser uses it up and is
    // not counted as unanswered, unlike the program chooser after it, which finds the queue empty.
    qtkit::CPromptHooks::QueueChoice({});
    EXPECT_EQ(qtkit::ChooseOpenFiles(nullptr, QStringLiteral("Files"), QStringLiteral("All (*)"), QStringLiteral("/a")),
              two);
    // The queued choice holds two paths, but a chooser for a single file gives just the first.
    EXPECT_EQ(qtkit::ChooseOpenFile(nullptr, QStringLiteral("File"), QString()), two.front());
    EXPECT_TRUE(qtkit::ChooseFolder(nullptr, QStringLiteral("Folder"), QStringLiteral("/b")).isEmpty());
    EXPECT_TRUE(qtkit::ChooseProgram(nullptr, QStringLiteral("Program")).isEmpty()); // nothing queued: refused
    EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 1);

    const std::vector<qtkit::CShownPrompt> shown = qtkit::CPromptHooks::TakeShown();
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0].kind, qtkit::PromptKind::OpenFiles);
    EXPECT_EQ((QStringList{shown[0].text, shown[0].filter, shown[0].start}),
              (QStringList{QStringLiteral("Files"), QStringLiteral("All (*)"), QStringLiteral("/a")}));
    EXPECT_EQ(shown[1].kind, qtkit::PromptKind::OpenFile);
    EXPECT_EQ(shown[2].kind, qtkit::PromptKind::Folder);
    EXPECT_EQ(shown[2].start, QStringLiteral("/b"));
    EXPECT_EQ(shown[3].text, QStringLiteral("Program"));
    qtkit::CPromptHooks::Reset();
}

TEST(HelpTopics, AHelpPageNoBrowserTookIsToldWithItsLocation)
{
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u"https://help.example.com"));
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(true);
    // The same topic with an opener that succeeds and one that fails: success stays silent,
    // failure gives exactly one message with the full address.
    for (const bool opened : {true, false}) {
        qtkit::SetHelpOpenerForTests([opened](const QUrl&) { return opened; });
        qtkit::OpenHelpTopic(u"helphome");
        const QStringList told = qtkit::CPromptHooks::TakeTexts();
        if (opened) {
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        // Called with a topic alone, HelpTopicUrl uses the base address in the settings, so this
        // is the same address OpenHelpTopic tried.
        EXPECT_EQ(told.front(), QStringLiteral("The help page could not be opened:\n") +
                                    QString::fromStdU16String(app::HelpTopicUrl(u"helphome")));
    }
    qtkit::SetHelpOpenerForTests({});
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(false);
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

// A file address goes to the help window instead (above).
TEST(HelpTopics, OnlyWebAddressesReachTheDesktop)
{
    struct Case {
        std::u16string base;
        bool opened;
    };
    // Scheme names ignore case, so the upper-case HTTP row is opened. The refused rows have
    // another scheme, no valid scheme or, like "http:-x", no host.
    const Case cases[] = {
        {u"https://help.example.com", true},  {u"HTTP://help.example.com/", true},
        {u"javascript:alert(1)//", false},    {u"-x", false}, // would read as an option to the launcher
        {u"--help https://x", false},         {u"ftp://help.example.com", false},
        {u"mailto:help@example.com?", false}, {u"http:-x", false}, // a web address names a host
        {u"vscode://open?x=", false},
    };
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(true);
    for (const Case& c : cases) {
        ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(c.base));
        // Made anew for each row. The opener set below refers to it and is replaced before the
        // next row opens anything.
        std::vector<QUrl> handed;
        qtkit::SetHelpOpenerForTests([&handed](const QUrl& url) {
            handed.push_back(url);
            return true;
        });
        qtkit::OpenHelpTopic(u"helphome");
        const QStringList told = qtkit::CPromptHooks::TakeTexts();
        // Narrows each UTF-16 unit to a char for the failure text, which works because the bases
        // in the table are plain ASCII.
        const std::string what(c.base.begin(), c.base.end());
        if (c.opened) {
            ASSERT_EQ(handed.size(), 1U) << what;
            EXPECT_TRUE(told.isEmpty()) << what;
            continue;
        }
        EXPECT_TRUE(handed.empty()) << what;
        ASSERT_EQ(told.size(), 1) << what;
        EXPECT_TRUE(told.front().startsWith(QStringLiteral("The help page could not be opened:\n"))) << what;
        // The refusal already happens when the address is turned into a location, which comes out
        // empty, so it does not depend on the opener.
        EXPECT_TRUE(qtkit::HelpTopicLocation(app::HelpTopicUrl(c.base, u"helphome")).isEmpty()) << what;
    }
    qtkit::SetHelpOpenerForTests({});
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(false);
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

TEST(Prompts, EnterGivesTheQuestionsDefaultAndTextsStayPlain)
{
    qtkit::CPromptHooks::Reset();
    qtkit::CPromptHooks::SetUnattended(false); // the real boxes
    for (const auto defaultAnswer : {qtkit::PromptAnswer::Yes, qtkit::PromptAnswer::No}) {
        // Starts at a value the last check rejects. If the lambda never found a message box, the
        // test could not pass on a leftover format.
        Qt::TextFormat format = Qt::AutoText;
        // The box's own event loop runs the check once the box is up.
        QTimer::singleShot(0, [&format] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // This call blocks in the box's event loop and returns only because the timer set above
        // presses Return in it. The timer must therefore be started first.
        const bool yes = qtkit::AskYesNo(nullptr, QStringLiteral("<b>Replace</b> it?"), defaultAnswer);
        EXPECT_EQ(yes, defaultAnswer == qtkit::PromptAnswer::Yes);
        EXPECT_EQ(format, Qt::PlainText);
    }
}

} // namespace

TEST(MessageBoxes, AShortMessageLeavesRoomForTheWholeTitle)
{
    const QString title = QStringLiteral("A title much wider than the message below it");
    QMessageBox box(QMessageBox::Information, title, QStringLiteral("Done."), QMessageBox::Ok);
    // The size hint can be compared without showing the box. The last check wants it to have
    // grown, so the helper must have widened the box and not merely met a width that was already
    // enough.
    const int before = box.sizeHint().width();
    qtkit::KeepRoomForTitle(box);
    EXPECT_GE(box.sizeHint().width(), box.fontMetrics().horizontalAdvance(title));
    EXPECT_GT(box.sizeHint().width(), before);
}
