// The main window as a person meets it before and around the work: the title
// that tells two windows apart, the start page shown while no project is
// open, the place the window keeps, the icons of the editor windows and the
// room the properties grid gives its values.

#include "gui/Workspace.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/entries/EntryWindow.h"
#include "views/entries/FilePropertiesView.h"
#include "views/entries/ScriptView.h"
#include "views/properties/PropertiesView.h"
#include "views/properties/PropertyGridView.h"
#include "views/tree/EntryIcons.h"
#include "views/window/Commands.h"
#include "views/window/MainWindow.h"
#include "views/window/StartPage.h"
#include "views/window/WindowPlacement.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The whole title while no project is open. With one open it becomes the tail: the project's name,
// a star if there are unsaved changes, " - " and then this text.
const QString kFixedTitle = QStringLiteral("Veltrac - Crateloom");
// Milliseconds. An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so a
// large value costs time only when a test fails.
constexpr int kWait = 5000;

// The path of a copy of the example as a QString. Without the guitest qualifier the inner call
// would name this function itself. The test of reopened editors needs two calls to give two
// different paths.
QString CopyOfDemo()
{
    return guitest::QtPath(guitest::CopyOfDemo());
}

// QIcon has no comparison of its own, so both are drawn at 16 pixels and the pictures compared.
// Two null icons would draw two null images and count as the same, which is why the caller first
// asserts that the window's icon is not null.
bool SameImage(const QIcon& a, const QIcon& b)
{
    return a.pixmap(16).toImage() == b.pixmap(16).toImage();
}

class WorkspaceWindowTest : public guitest::ShownWorkspaceTest {};

// --- title ---------------------------------------------------------------------

TEST_F(WorkspaceWindowTest, TitleNamesTheProjectAndMarksUnsavedChanges)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    EXPECT_EQ(window.windowTitle(), kFixedTitle);

    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    // DisplayText puts the name between invisible isolation marks, so the visible title and the
    // plain "Demo - " of the accessible name are different strings and have to be checked apart.
    EXPECT_EQ(window.windowTitle(), qtkit::DisplayText(u"Demo") + QStringLiteral(" - ") + kFixedTitle);
    EXPECT_EQ(window.accessibleName(), QStringLiteral("Demo - ") + kFixedTitle)
        << "a screen reader reads the same, without the isolation marks";

    // An edit in the grid marks it; so does a deletion in the tree.
    model::CProject changed = document.Project();
    // The edit is made on a copy and handed back through SetProperties. The title is read right
    // after that without waiting, so it has to follow the document before the call returns.
    changed.VendorName = std::u16string_view(u"Another Vendor");
    document.SetProperties(changed);
    EXPECT_EQ(window.windowTitle(), qtkit::DisplayText(u"Demo") + QStringLiteral("* - ") + kFixedTitle);
    window.RunCommand(views::ID_FILE_SAVE);
    EXPECT_EQ(window.windowTitle(), qtkit::DisplayText(u"Demo") + QStringLiteral(" - ") + kFixedTitle);

    views::CProjectTreeView& tree = window.ProjectTree();
    const QModelIndex root = tree.model()->index(0, 0);
    // The project itself is row 0 at the top level, so this selects the first child of the
    // project's first child, two levels below the root. The Delete key acts on that current row.
    tree.setCurrentIndex(tree.model()->index(0, 0, tree.model()->index(0, 0, root)));
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(window.windowTitle(), qtkit::DisplayText(u"Demo") + QStringLiteral("* - ") + kFixedTitle);

    // A renamed project shows its new name; closing gives the fixed title.
    changed = document.Project();
    // The copy was fetched again just above because the deletion changed the document in between.
    // Renaming the earlier copy would hand back a project from before the deletion.
    changed.Name = std::u16string_view(u"Renamed");
    document.SetProperties(changed);
    EXPECT_EQ(window.windowTitle(), qtkit::DisplayText(u"Renamed") + QStringLiteral("* - ") + kFixedTitle);
    // The project has unsaved changes, so closing asks about them. The answer must be queued
    // before the command runs, since the command does not return until the question is settled. No
    // lets the project close without saving.
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
    window.RunCommand(views::ID_FILE_CLOSE);
    EXPECT_EQ(window.windowTitle(), kFixedTitle);
    EXPECT_EQ(window.accessibleName(), kFixedTitle);

    // Opening again starts unmodified.
    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    EXPECT_EQ(window.windowTitle(), qtkit::DisplayText(u"Demo") + QStringLiteral(" - ") + kFixedTitle);
}

// --- start page ----------------------------------------------------------------

TEST_F(WorkspaceWindowTest, StartPageListsRecentProjectsAndOpensThem)
{
    const QString existing = CopyOfDemo();
    // The folder is created but no file is written into it, so the path is well formed and leads
    // to nothing.
    const QString missing = QString::fromStdString((testsupport::MakeTempFolder("gone") / "Gone.vtp").string());
    // Stored before the workspace is made, so that the window finds the list at its start. The
    // order counts: the missing project becomes row 0 and the existing one row 1.
    qtkit::CFrameworkProfile::SetRecentProjects({missing, existing});
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    views::CStartPage& page = window.StartPage();
    QListWidget& list = page.RecentList();

    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(window.EditorArea().isVisible());
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.item(0)->text().startsWith(qtkit::DisplayText(u"Gone.vtp"))) << list.item(0)->text().toStdString();
    // The row's visible text carries the isolation marks, while the text for screen readers begins
    // with the plain file name.
    EXPECT_TRUE(list.item(0)->data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Gone.vtp")));
    EXPECT_EQ(guitest::UnnamedControls(window), QStringList());

    // Enter on a project that is gone says so, and the project leaves every
    // list the program keeps; nothing opens.
    list.setCurrentRow(0);
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    QTest::keyClick(&list, Qt::Key_Return);
    // The row may leave the list after the key press has returned, so the test waits for the
    // shorter list before it looks at the prompts and the stored lists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.count() == 1; }, kWait));
    const QStringList shown = qtkit::CPromptHooks::TakeTexts();
    // Exactly one message: a second prompt for the same missing file would fail here, and front()
    // below needs at least one.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains(QStringLiteral("Gone.vtp"))) << shown.front().toStdString();
    EXPECT_FALSE(workspace->Document().HasProject());
    // The window's own list and the stored one are checked separately, since a project dropped
    // from just one of them could come back at the next start.
    EXPECT_EQ(window.RecentProjects(), QStringList{existing});
    EXPECT_EQ(qtkit::CFrameworkProfile::RecentProjects(), QStringList{existing});

    // A click on one that exists opens it, and the editor area takes the place.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->Document().HasProject(); }, kWait));
    EXPECT_EQ(workspace->Document().PathName(), existing.toStdU16String());
    EXPECT_FALSE(page.isVisible());
    EXPECT_TRUE(window.EditorArea().isVisible());

    window.RunCommand(views::ID_FILE_CLOSE);
    EXPECT_TRUE(page.isVisible());
    // Opening the project listed it as recent again, yet there is still one row: a path already in
    // the list is not added a second time.
    ASSERT_EQ(list.count(), 1);
}

TEST_F(WorkspaceWindowTest, StartPageShowsEveryRecentProjectEvenWithLongPaths)
{
    // Each path is 324 characters long: 10 for "/projects/", 200 and 100 for the two folders, a
    // slash after each, and 12 for a name such as "Project0.vtp". The number is filled in by a
    // second arg call, which takes the one place marker left.
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << QStringLiteral("/projects/%1/%2/Project%3.vtp").arg(QString(200, u'a'), QString(100, u'b')).arg(i);
    qtkit::CFrameworkProfile::SetRecentProjects(paths);
    auto workspace = ShownWorkspace();
    QListWidget& list = workspace->Window().StartPage().RecentList();
    ASSERT_EQ(list.count(), 10);
    // Long texts are shortened, not scrolled: a scroll bar would cover a row.
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    for (int i = 0; i < list.count(); ++i) {
        const QRect row = list.visualItemRect(list.item(i));
        // The top and bottom of a QRect both belong to it, hence "<=" on the last line of pixels.
        // With the tenth row inside the viewport as well, the list needs no vertical scrolling
        // either.
        EXPECT_TRUE(row.top() >= 0 && row.bottom() <= list.viewport()->rect().bottom()) << "row " << i;
        // The tool tip holds the full path, which the shortened row can no longer show.
        EXPECT_EQ(list.item(i)->toolTip(), paths[i]);
    }
}

TEST_F(WorkspaceWindowTest, StartPageIsReachedWithTheKeyboardAndItsButtonsRunTheirCommands)
{
    qtkit::CFrameworkProfile::SetRecentProjects({CopyOfDemo()});
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    views::CStartPage& page = window.StartPage();
    window.activateWindow();
    // A widget has the keyboard focus only while its window is the active one, so the hasFocus
    // checks below would time out without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    page.RecentList().setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.RecentList().hasFocus(); }, kWait));
    // The tab order under test is list, New, Open. Each key goes to the widget that has just been
    // seen to hold the focus, as keyClick sends to the widget it is given and not to the focused
    // one.
    QTest::keyClick(&page.RecentList(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.NewButton().hasFocus(); }, kWait));
    QTest::keyClick(&page.NewButton(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.OpenButton().hasFocus(); }, kWait));
    for (const QPushButton* button : {&page.NewButton(), &page.OpenButton()})
        EXPECT_FALSE(button->accessibleName().isEmpty());

    // Space on Open asks for the project file, as File > Open does.
    qtkit::CPromptHooks::QueueChoice({});
    QTest::keyClick(&page.OpenButton(), Qt::Key_Space);
    const auto shown = qtkit::CPromptHooks::TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().kind, qtkit::PromptKind::OpenFile);
}

// --- size and place ------------------------------------------------------------

TEST_F(WorkspaceWindowTest, FirstStartFitsTheScreensAvailableArea)
{
    // A plain screen, one whose usable area starts 30 pixels down, and a small one to the right of
    // another. The last two catch a place worked out from width and height alone, which would
    // ignore where the area begins.
    for (const QRect available : {QRect(0, 0, 1920, 1080), QRect(0, 30, 1024, 700), QRect(1920, 0, 800, 600)}) {
        const QRect place = views::FirstStartGeometry(available);
        EXPECT_TRUE(available.contains(place)) << available.width() << "x" << available.height();
        // QRect rounds its centre to whole pixels: the area 1024 by 700 at (0, 30) has its centre
        // at (511, 379), and the window's place must give the very same point.
        EXPECT_EQ(place.center(), available.center());
    }
    auto workspace = ShownWorkspace();
    const QRect available = workspace->Window().screen()->availableGeometry();
    // The frame counts here, not just the contents: geometry() leaves out the title bar and
    // borders, which could then hang over the edge unnoticed.
    EXPECT_TRUE(available.contains(workspace->Window().frameGeometry()));
}

TEST_F(WorkspaceWindowTest, WindowKeepsItsSizePlaceAndMaximisedState)
{
    const QRect place(40, 50, 900, 640);
    {
        // The braces end this run of the program. The workspace is destroyed before the next is
        // made, so the place that comes back must have been stored.
        auto workspace = ShownWorkspace();
        workspace->Window().setGeometry(place);
        // The window system may apply a geometry later than the call. Asserting it here keeps a
        // place that was never reached from looking like one that was not restored.
        ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->Window().geometry() == place; }, kWait));
        workspace->Window().close();
    }
    {
        auto workspace = ShownWorkspace();
        EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->Window().geometry() == place; }, kWait));
        // Maximised on top of the restored place, so closing has two things to keep: the state and
        // the geometry beneath it. If the maximised size were stored as the normal one, the last
        // check of this test would fail.
        workspace->Window().showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->Window().isMaximized(); }, kWait));
        workspace->Window().close();
    }
    auto workspace = ShownWorkspace();
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->Window().isMaximized(); }, kWait));
    // Back from maximised, the window returns to where it was before.
    workspace->Window().showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->Window().geometry() == place; }, kWait));
}

// --- icons and the grid ------------------------------------------------------------

TEST_F(WorkspaceWindowTest, EditorWindowsShowTheirEntrysIcon)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    // The style's picture for a title bar menu, which a sub-window falls back on when it has no
    // icon of its own.
    const QIcon toolkitLogo = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    const model::CProject& project = workspace->Document().Project();
    views::CEntryIcons icons;
    // The loop runs over positions and not over entries because OpenEntryWindow takes a position
    // in the project's file list.
    for (auto entry = project.Files.begin(); entry != project.Files.end(); ++entry) {
        const app::EntryEditor editor = app::EditorForKind(entry->Type);
        if (editor == app::EntryEditor::Android)
            continue;
        ASSERT_NE(window.OpenEntryWindow(editor, entry), nullptr);
        // subWindowList gives the windows in the order of their creation, so the last is the one
        // just opened. This holds because each entry is opened once; a window used again would not
        // be at the end.
        const QMdiSubWindow* shown = window.EditorArea().subWindowList().back();
        const QString what = QString::fromStdU16String(entry->Src.str());
        ASSERT_FALSE(shown->windowIcon().isNull()) << what.toStdString();
        EXPECT_FALSE(SameImage(shown->windowIcon(), toolkitLogo)) << what.toStdString();
        EXPECT_TRUE(SameImage(shown->windowIcon(), icons.IconOf(*entry))) << what.toStdString();
    }
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
}

// An icon theme of the desktop whose text picture is narrower than its size
// and whose PNG picture cannot be read; gone with the object.
class CUnevenIconTheme final {
public:
    // The theme settings belong to the whole process. The initialisers note the old values before
    // the body changes them, so the destructor can put them back for the tests that follow.
    CUnevenIconTheme() : m_paths(QIcon::themeSearchPaths()), m_name(QIcon::themeName())
    {
        const fs::path root = testsupport::MakeTempFolder("icontheme");
        const fs::path theme = root / "uneven";
        fs::create_directories(theme / "16x16" / "mimetypes");
        // The stream is a temporary: it is closed at the end of this statement, so the index is
        // complete on disk before the theme is chosen below.
        std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=uneven\nDirectories=16x16/mimetypes\n\n"
                                                "[16x16/mimetypes]\nSize=16\nType=Fixed\n";
        // 10 by 6 pixels in a folder that promises 16, so an icon passed on as it is would be
        // smaller than its neighbours.
        QPixmap narrow(10, 6);
        narrow.fill(Qt::red);
        narrow.save(QString::fromStdString((theme / "16x16" / "mimetypes" / "text-plain.png").string()));
        // The file is there, so the theme can be found to have a picture of this name, but loading
        // it yields nothing to draw.
        std::ofstream(theme / "16x16" / "mimetypes" / "image-png.png") << "not a picture";
        // This replaces the search list instead of adding to it, so the desktop's own themes do
        // not mix in. It comes before the name because a theme is looked up by its folder,
        // "uneven", below these paths.
        QIcon::setThemeSearchPaths({QString::fromStdString(root.string())});
        QIcon::setThemeName(QStringLiteral("uneven"));
    }
    ~CUnevenIconTheme()
    {
        QIcon::setThemeName(m_name);
        QIcon::setThemeSearchPaths(m_paths);
    }
    // A copy would restore the desktop's theme when it goes, while the other object still counts
    // on the uneven one.
    CUnevenIconTheme(const CUnevenIconTheme&) = delete;
    CUnevenIconTheme& operator=(const CUnevenIconTheme&) = delete;

private:
    // The search paths and the theme name as they were before this object.
    QStringList m_paths;
    QString m_name;
};

// Every entry's icon fills the same square, so the names beside the icons
// line up in the tree, whatever the desktop's theme draws.
TEST(EntryIcons, EveryEntrysIconFillsTheSameSquare)
{
    // Made before the icons are asked for, and kept alive to the end of the test, since its
    // destructor brings the old theme back.
    const CUnevenIconTheme theme;
    // If the theme had not been taken up, the cases below would run on other pictures and prove
    // nothing about narrow or unreadable ones.
    ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("text-plain")));
    struct Case {
        const char16_t* fileName;
        bool script;
    };
    const Case cases[] = {
        {u"notes.txt", false}, // the theme's narrow picture
        {u"photo.png", false}, // a picture the theme names and cannot draw
        {u"data.zzq", false},  // a kind nobody knows
        {u"README", false},    // no suffix at all
        {u"setup.cmd", true},  // a script
    };
    views::CEntryIcons icons;
    for (const Case& one : cases) {
        model::FILELIST entry;
        entry.FileName = one.fileName;
        // The entry is filled by hand, so the flag that makes it a script has to be set here as
        // well.
        if (one.script)
            entry.Flags |= model::FL_SCRIPT;
        const QIcon icon = icons.IconOf(entry);
        const std::string what = QString::fromStdU16String(one.fileName).toStdString();
        // The size the tree and the menus show entries in.
        const QSize shown(16, 16);
        // actualSize may be smaller than the size asked for, since QIcon does not enlarge a small
        // pixmap. Equality therefore means that the square is really filled.
        EXPECT_EQ(icon.actualSize(shown), shown) << what;
        const QImage drawn = icon.pixmap(shown).toImage();
        // The size alone is not enough: a fully transparent square would pass, as might result
        // from the PNG picture that cannot be read. One pixel that is not fully transparent
        // settles it and ends both loops.
        bool painted = false;
        for (int y = 0; y < drawn.height() && !painted; ++y)
            for (int x = 0; x < drawn.width() && !painted; ++x)
                painted = drawn.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(painted) << what;
    }
    // The theme's own picture is kept, in the middle of its square.
    model::FILELIST text;
    text.FileName = u"notes.txt";
    const QImage shown = icons.IconOf(text).pixmap(QSize(16, 16)).toImage();
    // Measured on the image itself, which has more than 16 pixels a side on a dense display. At 16
    // by 16 the centred 10 by 6 picture covers columns 3 to 12 and rows 5 to 10, so (8, 8) is red
    // and (0, 0) stays clear. A picture stretched over the square or put in its corner would
    // colour (0, 0).
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    EXPECT_EQ(shown.pixelColor(middle), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);
}

TEST_F(WorkspaceWindowTest, PropertiesGridGivesItsValuesTheRoomLeft)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    views::CPropertyGridView& grid = window.PropertiesView().Grid();
    // The column widths depend on the width of the viewport, so they mean nothing until the grid
    // has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.isVisible() && grid.viewport()->width() > 0; }, kWait));
    // The platform's name, the widest value of the example, shown whole:
    // its text and the margins the grid draws around it.
    const QModelIndexList found =
        grid.model()->match(grid.model()->index(0, 1), Qt::DisplayRole, qtkit::DisplayText(u"Windows Mobile"), 1,
                            Qt::MatchExactly | Qt::MatchRecursive);
    // The search starts in column 1, goes down through the groups and stops at its first hit, so
    // the size is 0 or 1. Asserting it guards front() below.
    ASSERT_EQ(found.size(), 1);
    EXPECT_GE(grid.columnWidth(1), grid.sizeHintForIndex(found.front()).width())
        << "of " << grid.viewport()->width() << " for both columns";
    // One pixel is allowed for rounding: in a viewport 300 wide the two columns must cover at
    // least 299.
    EXPECT_GE(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width() - 1) << "no room is left unused";
}

TEST_F(WorkspaceWindowTest, PropertiesGridShowsItsCaptionsWholeInTheDefaultLayout)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    views::CPropertyGridView& grid = window.PropertiesView().Grid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.isVisible() && grid.viewport()->width() > 0; }, kWait));
    // Every caption with its indentation ("Minimum Version" below "OS Versions").
    std::function<void(const QModelIndex&)> check = [&](const QModelIndex& parent) {
        for (int row = 0; row < grid.model()->rowCount(parent); ++row) {
            const QModelIndex caption = grid.model()->index(row, 0, parent);
            // The left edge of the caption already includes its indentation, so adding the width
            // it asks for gives its right edge. A caption that starts at 40 and needs 90 calls for
            // a first column of at least 130.
            EXPECT_LE(grid.visualRect(caption).x() + grid.sizeHintForIndex(caption).width(), grid.columnWidth(0))
                << caption.data().toString().toStdString() << " in " << grid.viewport()->width();
            check(caption);
        }
    };
    // The invalid index stands for the invisible root, so the walk begins with the top-level rows.
    check(QModelIndex());
}

TEST_F(WorkspaceWindowTest, UserNamesAreShownIsolatedWithWhatTheyHideWrittenOut)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    const fs::path project = guitest::CopyOfDemo();
    // A right-to-left override would turn the program's own title around.
    const std::u16string name = u"Payroll\u202Eexe.txt";
    // U+2068 and U+2069 enclose the name, so its reading direction cannot reach the text after it.
    // The hidden character is replaced by its code in angle brackets and thereby becomes visible.
    const QString shownName = QStringLiteral("\u2068Payroll<U+202E>exe.txt\u2069");
    {
        // The names are written into the file, so they reach the window by being read from disk.
        // The write is asserted because the window would otherwise open the example under its old
        // name.
        model::CProject edited;
        model::ReadProjectFile(project, edited);
        edited.Name = name;
        edited.VendorName = name;
        ASSERT_TRUE(model::WriteProjectFile(project, edited));
    }
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(project)));
    EXPECT_TRUE(window.windowTitle().startsWith(shownName + QStringLiteral(" - ")))
        << window.windowTitle().toStdString();
    EXPECT_EQ(window.ProjectTree().model()->index(0, 0).data().toString(), shownName);

    // In the grid the value is shown so, and edited as it is.
    const QAbstractItemModel& grid = *window.PropertiesView().Grid().model();
    // Searches afresh at each call, since a plain model index is good only until the model
    // changes. Values are in column 1, but children hang below column 0, so the walk descends
    // there. Once a match is found, the loop condition ends the walk at each level.
    const auto shownValue = [&] {
        QModelIndex found;
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < grid.rowCount(parent) && !found.isValid(); ++row) {
                if (grid.index(row, 1, parent).data(Qt::DisplayRole).toString() == shownName)
                    found = grid.index(row, 1, parent);
                walk(grid.index(row, 0, parent));
            }
        };
        walk({});
        return found;
    };
    ASSERT_TRUE(shownValue().isValid());
    // The edit role gives the name with the real U+202E in it. If it gave the shown text, editing
    // the field would write the brackets and the marks into the project.
    EXPECT_EQ(shownValue().data(Qt::EditRole).toString(), QString::fromStdU16String(name));

    // An entry whose name reads as another ("reportexe.pdf"), and one that
    // looks like "ab.txt".
    const fs::path folder = project.parent_path();
    const std::u16string lying[] = {u"report\u202Efdp.exe", u"a\u200Bb.txt"};
    const QString shown[] = {QStringLiteral("\u2068report<U+202E>fdp.exe\u2069"),
                             QStringLiteral("\u2068a<U+200B>b.txt\u2069")};
    std::vector<model::FILELIST> entries;
    for (const std::u16string& file : lying) {
        const fs::path path = folder / fs::path(platform::ToUtf8(file));
        // The file is written first, as the entry is then made from its path on disk.
        testsupport::WriteFile(path, "x");
        entries.push_back(model::MakeFileEntry(platform::FromFsPath(path), u"\\Apps\\", 0).entry);
    }
    document.AddEntries(entries, true);
    // The texts are gathered from the whole tree, because the test asks whether the names appear
    // in their shown form and not below which node they land.
    QStringList texts;
    const QAbstractItemModel& tree = *window.ProjectTree().model();
    const std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            texts << tree.index(row, 0, parent).data().toString();
            collect(tree.index(row, 0, parent));
        }
    };
    collect({});
    for (const QString& text : shown)
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
}

// --- the editor area ---------------------------------------------------------------

// The example's first entry of a kind: its program and its script.
app::Position EntryOfKind(const gui::CWorkspace& workspace, std::uint8_t kind)
{
    // Without a match this is the end position, which must not be dereferenced. The tests rely on
    // the example having an entry of both kinds they ask for.
    const model::CProject& project = workspace.Document().Project();
    return std::find_if(project.Files.begin(), project.Files.end(),
                        [kind](const model::FILELIST& entry) { return entry.Type == kind; });
}

// The sources of the entry editors still open, in the order their windows were created. HasClosed
// is asked before the entry's position is touched, and windows of another type drop out through
// the cast.
QStringList OpenEditorSources(const views::CMainWindow& window)
{
    // A closed window waits for the event loop to be deleted; its entry may be gone.
    QStringList sources;
    for (QMdiSubWindow* shown : window.EditorArea().subWindowList())
        if (auto* editor = qobject_cast<views::CEntryWindow*>(shown); editor && !editor->HasClosed())
            sources.append(QString::fromStdU16String(editor->Editor().EntryPosition()->Src.str()));
    return sources;
}

TEST_F(WorkspaceWindowTest, EditorsOpenAsTabsUntilWindowsAreChosenAndTheChoiceLasts)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    QMdiArea& area = window.EditorArea();
    ASSERT_NE(window.OpenEntryWindow(app::EntryEditor::File, EntryOfKind(*workspace, model::KIND_EXE)), nullptr);
    ASSERT_NE(window.OpenEntryWindow(app::EntryEditor::Script, EntryOfKind(*workspace, model::KIND_POST_INSTALL)),
              nullptr);

    EXPECT_EQ(area.viewMode(), QMdiArea::TabbedView);
    // The area makes this tab bar for its tabbed view and deletes it on leaving that view, so the
    // pointer must not be used after the switch to windows further down.
    auto* tabs = area.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->accessibleName().isEmpty());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_TRUE(tabs->tabsClosable());
    EXPECT_TRUE(tabs->isMovable());
    const views::CEntryIcons icons;
    // Windows come in the order of creation, and so do the tabs until someone moves one, which
    // lets a single index serve both.
    const QList<QMdiSubWindow*> shown = area.subWindowList();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tabs->tabText(i), shown[i]->windowTitle());
        EXPECT_TRUE(SameImage(tabs->tabIcon(i), shown[i]->windowIcon()));
    }
    EXPECT_EQ(tabs->currentIndex(), 1);

    // The script fills its tab, and its tab's star goes with the change undone.
    QMdiSubWindow* script = area.activeSubWindow();
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->geometry() == area.viewport()->rect(); }, kWait))
        << script->width() << "x" << script->height() << " in " << area.viewport()->width() << "x"
        << area.viewport()->height();
    auto* text = script->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    // Nine tenths leave room for margins and a frame: in a viewport 800 wide the text must be
    // wider than 720.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->width() > area.viewport()->width() * 9 / 10; }, kWait));
    const QString clean = tabs->tabText(1);
    QTest::keyClicks(text, QStringLiteral("rem"));
    EXPECT_TRUE(tabs->tabText(1).contains(QLatin1Char('*'))) << tabs->tabText(1).toStdString();
    // How many undo steps three typed letters make is up to the text document, so the loop runs
    // until none is left. The title is then compared with the one noted before typing.
    while (text->document()->isUndoAvailable())
        text->undo();
    EXPECT_EQ(tabs->tabText(1), clean);

    // The keyboard goes from tab to tab and closes one.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    text->setFocus();
    // The focus moves to another editor with the first press, so the second asks for the focused
    // widget again. With two tabs either direction leads to the other one: from 1 to 0, then back
    // to 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == 0; }, kWait));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == 1; }, kWait));

    // Windows of their own, chosen under Window, and back.
    window.RunCommand(views::ID_WINDOW_WINDOWS);
    EXPECT_EQ(area.viewMode(), QMdiArea::SubWindowView);
    EXPECT_TRUE(window.Action(views::ID_WINDOW_WINDOWS)->isChecked());
    EXPECT_FALSE(window.Action(views::ID_WINDOW_TABBED)->isChecked());
    // The tabbed view shows its windows maximised, a state that must not be carried over when they
    // become windows of their own.
    for (QMdiSubWindow* editor : area.subWindowList())
        EXPECT_FALSE(editor->isMaximized());
    // Read right after the command: the choice is stored when it is made, not when the program
    // ends.
    EXPECT_FALSE(qtkit::CFrameworkProfile::EditorTabs());
    window.RunCommand(views::ID_WINDOW_TABBED);
    EXPECT_EQ(area.viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(qtkit::CFrameworkProfile::EditorTabs());

    // Cascade needs windows: it gives them, and the next start keeps them.
    window.RunCommand(views::ID_WINDOW_CASCADE);
    EXPECT_EQ(area.viewMode(), QMdiArea::SubWindowView);
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No); // the undone change still counts for the project
    window.RunCommand(views::ID_FILE_CLOSE);
    // The first workspace has to be gone before the next is made, so that the view seen there
    // comes from the stored choice.
    workspace.reset();
    auto again = ShownWorkspace();
    EXPECT_EQ(again->Window().EditorArea().viewMode(), QMdiArea::SubWindowView);
    EXPECT_TRUE(again->Window().Action(views::ID_WINDOW_WINDOWS)->isChecked());
}

TEST_F(WorkspaceWindowTest, TheEditorsOpenWithAProjectComeBackWhenItIsOpenedAgain)
{
    const QString demo = CopyOfDemo();
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(demo));
    const app::Position program = EntryOfKind(*workspace, model::KIND_EXE);
    const app::Position script = EntryOfKind(*workspace, model::KIND_POST_INSTALL);
    // The texts are taken now because the positions point into the open project and are of no use
    // once it is closed.
    const QString programSource = QString::fromStdU16String(program->Src.str());
    const QString scriptSource = QString::fromStdU16String(script->Src.str());
    const fs::path scriptFile = fs::path(demo.toStdString()).parent_path() / "scripts" / "posti.cmd";
    // Removing a file that is not there raises no error, so a wrong path would otherwise go
    // unnoticed until the last check.
    ASSERT_TRUE(fs::exists(scriptFile));
    // The script is opened before the program, and the expected list below has the same order:
    // what is kept is the order of opening.
    workspace->Document().OpenEntryView(script);
    workspace->Document().OpenEntryView(program);
    window.RunCommand(views::ID_FILE_CLOSE);
    EXPECT_TRUE(OpenEditorSources(window).isEmpty());

    // Another project between does not take them.
    const QString other = CopyOfDemo();
    ASSERT_TRUE(window.OpenProject(other));
    EXPECT_TRUE(OpenEditorSources(window).isEmpty());

    // Back in the first, in their order, the last one in front; the next
    // start of the program remembers them too.
    ASSERT_TRUE(window.OpenProject(demo));
    EXPECT_EQ(OpenEditorSources(window), QStringList({scriptSource, programSource}));
    ASSERT_NE(window.EditorArea().activeSubWindow(), nullptr);
    EXPECT_EQ(window.EditorArea().activeSubWindow(), window.EditorArea().subWindowList().back());
    // The last window is the program's editor. Closing it before the window goes means that the
    // next start should bring back the script alone.
    window.EditorArea().subWindowList().back()->close();
    window.close();
    // An assignment alone would build the second workspace while the first still lived. After this
    // line the reference "window" is dangling, which is why the rest goes through
    // workspace->Window().
    workspace.reset();

    workspace = ShownWorkspace();
    ASSERT_TRUE(workspace->Window().OpenProject(demo));
    EXPECT_EQ(OpenEditorSources(workspace->Window()), QStringList({scriptSource}));
    // Bringing editors back is not an edit, so the project must not ask to be saved because of it.
    EXPECT_FALSE(workspace->Document().IsModified());

    // A script whose file went stays closed rather than opening a new one.
    workspace->Window().RunCommand(views::ID_FILE_CLOSE);
    fs::remove(scriptFile);
    ASSERT_TRUE(workspace->Window().OpenProject(demo));
    EXPECT_TRUE(OpenEditorSources(workspace->Window()).isEmpty());
    EXPECT_FALSE(workspace->Document().IsModified());
}

TEST_F(WorkspaceWindowTest, TheOpenEditorsOfTheLastTenProjectsAreKept)
{
    using qtkit::CFrameworkProfile;
    const auto project = [](int i) { return QStringLiteral("/work/p%1.vtp").arg(i); };
    // Twelve projects are stored, 0 first and 11 last. Ten are kept, so 2 to 11 remain and the two
    // oldest, 0 and 1, are dropped.
    for (int i = 0; i < 12; ++i)
        CFrameworkProfile::SetOpenEditors(project(i), {QStringLiteral("files\\a%1.txt").arg(i), QStringLiteral("b")});
    EXPECT_TRUE(CFrameworkProfile::OpenEditors(project(0)).isEmpty());
    EXPECT_TRUE(CFrameworkProfile::OpenEditors(project(1)).isEmpty());
    EXPECT_EQ(CFrameworkProfile::OpenEditors(project(2)),
              QStringList({QStringLiteral("files\\a2.txt"), QStringLiteral("b")}));
    EXPECT_EQ(CFrameworkProfile::OpenEditors(project(11)).size(), 2);

    // A project closed again moves to the front; one closed without editors is forgotten.
    CFrameworkProfile::SetOpenEditors(project(2), {QStringLiteral("c")});
    CFrameworkProfile::SetOpenEditors(project(12), {QStringLiteral("d")});
    EXPECT_EQ(CFrameworkProfile::OpenEditors(project(2)), QStringList{QStringLiteral("c")});
    EXPECT_TRUE(CFrameworkProfile::OpenEditors(project(3)).isEmpty());
    // An empty list takes the project's record away, and the others keep theirs.
    CFrameworkProfile::SetOpenEditors(project(12), {});
    EXPECT_TRUE(CFrameworkProfile::OpenEditors(project(12)).isEmpty());
    EXPECT_EQ(CFrameworkProfile::OpenEditors(project(11)).size(), 2);
}

TEST_F(WorkspaceWindowTest, AnEditorScrollsWhenItDoesNotFitAndItsSaveSaysWhereTheChangesWent)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(CopyOfDemo()));
    // A tab fills the whole area, so the editor can be made too small only as a window of its own.
    window.RunCommand(views::ID_WINDOW_WINDOWS);
    const app::Position program = EntryOfKind(*workspace, model::KIND_EXE);
    ASSERT_NE(window.OpenEntryWindow(app::EntryEditor::File, program), nullptr);
    QMdiSubWindow* shown = window.EditorArea().activeSubWindow();
    auto* editor = qobject_cast<views::CFilePropertiesView*>(shown->widget());
    ASSERT_NE(editor, nullptr);
    QScrollArea& scroll = editor->ScrollArea();

    // Opened whole, or with a scroll bar when the area is too small for it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return scroll.viewport()->height() >= scroll.widget()->minimumSizeHint().height() ||
                   scroll.verticalScrollBar()->isVisible();
        },
        kWait))
        << scroll.viewport()->height() << " " << scroll.widget()->minimumSizeHint().height();

    // Too small: the form keeps its size and scrolls; its last control is reached.
    shown->resize(shown->width(), shown->height() / 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll.verticalScrollBar()->isVisible(); }, kWait));
    // The form is not squeezed into the small window: it keeps at least the least height it asks
    // for, and the scroll area shows a part of it.
    EXPECT_GE(scroll.widget()->height(), scroll.widget()->minimumSizeHint().height());
    QWidget* last = editor->Ui().uninstall;
    scroll.ensureWidgetVisible(last);
    // The control's lower right corner is translated into the viewport's coordinates, so being
    // inside means it is visible after scrolling, not merely present in the form.
    EXPECT_TRUE(scroll.viewport()->rect().contains(last->mapTo(scroll.viewport(), last->rect().bottomRight())));

    // Save applies to the project, and the status bar says so.
    editor->Ui().copyIfNotExist->click();
    editor->Ui().save->click();
    // Saving in the editor moves the change one step on: the editor is clean, while the project is
    // now modified and not yet written to its file. The message therefore names the editor and the
    // key that saves the project.
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(workspace->Document().IsModified());
    const QString said = window.statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(editor->Title())) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Ctrl+S"))) << said.toStdString();
    // The project is left modified here, so a No stands ready for the question whether to save it.
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
}

} // namespace
