// The main window driven as a person would: commands through their actions,
// modal questions answered through the prompt hooks, settings in this
// program's own sandbox.

#include "views/window/MainWindow.h"
#include "app/BuildRunner.h"
#include "app/DocumentObserver.h"
#include "app/EntryViews.h"
#include "gui/Workspace.h"
#include "model/Catalogue.h"
#include "packager/format/PackageFormat.h"
#include "platform/ExclusiveFileLock.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/DialogLooks.h"
#include "tests/gui/HelpChecks.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/output/OutputEdit.h"
#include "views/output/OutputPane.h"
#include "views/properties/PropertiesView.h"
#include "views/properties/PropertyGridView.h"
#include "views/window/AboutBox.h"
#include "views/window/BuildStatus.h"
#include "views/window/CommandBars.h"
#include "views/window/CustomizeDialog.h"
#include "views/window/StartPage.h"
#include "views/window/WindowsListDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using views::Pane;

namespace {

// Passes the length along, because a string view need not end in a zero.
QString Utf16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

using guitest::CopyOfDemo;

class MainWindowTest : public guitest::ShownWorkspaceTest {
protected:
    // Refreshes the commands before reading one, so the answer reflects the current state of the
    // document. Tests about the window keeping its commands up to date by itself read Action()
    // directly, since this helper would hide a missed refresh.
    static bool Enabled(gui::CWorkspace& workspace, int id)
    {
        workspace.Window().UpdateCommands();
        return workspace.Window().Action(id)->isEnabled();
    }

    // The layout the window saves when it closes `project` with "Output"
    // closed: a real layout for a test to damage or take apart.
    static QByteArray LayoutWithOutputClosed(const QString& project)
    {
        // Expects a profile where "Output" is open, because the command below toggles the pane.
        // Closing the project then stores the layout, which is read back from the settings. A
        // failed open is only noted, as a fatal check is not possible in a function that returns a
        // value.
        auto workspace = ShownWorkspace();
        EXPECT_TRUE(workspace->Window().OpenProject(project)); // the caller stops on a failure
        workspace->Window().RunCommand(views::ID_VIEW_OUTPUT_PANE);
        workspace->Window().RunCommand(views::ID_FILE_CLOSE);
        return qtkit::CFrameworkProfile::EditorLayout();
    }
};

// --- enabling rules ------------------------------------------------------------

TEST_F(MainWindowTest, ProjectCommandsFollowTheOpenProjectAndItsPlatform)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    // The same list is checked three times: off without a project, on with one and off again after
    // closing.
    const int projectCommands[] = {
        views::ID_FILE_CLOSE,           views::ID_ADD_FILES,         views::ID_ADD_FOLDER,
        views::ID_ADD_ANDROID,          views::ID_ADD_SCRIPT,        views::ID_CHECK_PACKAGE,
        views::ID_BUILD_PACKAGE,        views::ID_VIEW_PROJECT_PANE, views::ID_VIEW_OUTPUT_PANE,
        views::ID_VIEW_PROPERTIES_PANE, views::ID_PROJECT_PROPERTIES};
    for (int id : projectCommands)
        EXPECT_FALSE(Enabled(*workspace, id)) << "without a project, command " << id;
    // These need more than an open project: something to save, a running build, a selected entry
    // and the like. Two of them are checked again below to stay off once the project is open.
    for (int id : {views::ID_FILE_SAVE, views::ID_STOP_BUILD, views::ID_DELETE, views::ID_FILE_PROPERTIES,
                   views::ID_EDIT_SCRIPT, views::ID_FILE_PRINT})
        EXPECT_FALSE(Enabled(*workspace, id)) << "command " << id;
    for (int id : {views::ID_FILE_NEW, views::ID_FILE_OPEN, views::ID_APP_ABOUT, views::ID_HELP, views::ID_OPTIONS})
        EXPECT_TRUE(Enabled(*workspace, id)) << "always, command " << id;

    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    for (int id : projectCommands)
        EXPECT_TRUE(Enabled(*workspace, id)) << "with a project, command " << id;
    EXPECT_FALSE(Enabled(*workspace, views::ID_FILE_SAVE)) << "nothing changed yet";
    EXPECT_FALSE(Enabled(*workspace, views::ID_STOP_BUILD)) << "no build runs";

    // A printer takes neither Android applications nor scripts; the change
    // also makes the project savable.
    model::CProject printer = workspace->Document().Project();
    // The platform is stored as a name and as a number, and both are set so that they agree.
    printer.Platform = model::PlatformDisplayName(model::PLATFORM_PRINTER);
    printer.PlatformType = model::PLATFORM_PRINTER;
    workspace->Document().SetProperties(printer);
    EXPECT_FALSE(Enabled(*workspace, views::ID_ADD_ANDROID));
    EXPECT_FALSE(Enabled(*workspace, views::ID_ADD_SCRIPT));
    EXPECT_TRUE(Enabled(*workspace, views::ID_ADD_FILES));
    EXPECT_TRUE(Enabled(*workspace, views::ID_FILE_SAVE));

    // Answers the question about saving that closing a changed project asks. No drops the change,
    // and the close goes through.
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
    window.RunCommand(views::ID_FILE_CLOSE);
    EXPECT_FALSE(workspace->Document().HasProject());
    for (int id : projectCommands)
        EXPECT_FALSE(Enabled(*workspace, id)) << "after closing, command " << id;
}

TEST_F(MainWindowTest, EntryCommandsFollowTheTreeSelection)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    QTreeView& tree = window.ProjectTree();
    const QAbstractItemModel& rows = *tree.model();
    if (rows.rowCount() == 0)
        GTEST_SKIP() << "the project tree shows no items in this build";
    // The tree has three levels: the project at the root, folders below it and entries in the
    // folders. The two-entry case needs a folder with at least two of them.
    const QModelIndex root = rows.index(0, 0);
    ASSERT_GT(rows.rowCount(root), 0);
    const QModelIndex folder = rows.index(0, 0, root);
    ASSERT_GT(rows.rowCount(folder), 1);

    struct Case {
        const char* what;
        QModelIndexList selected;
        bool deleteEnabled;
        bool propertiesEnabled;
        bool editSelectedEnabled; // several file entries at once
    };
    // Delete works on any number of entries but on neither the root nor a folder. Properties need
    // exactly one entry, and editing the selected entries together needs several.
    const Case cases[] = {
        {"the root", {root}, false, false, false},
        {"a folder", {folder}, false, false, false},
        {"one entry", {rows.index(0, 0, folder)}, true, true, false},
        {"two entries", {rows.index(0, 0, folder), rows.index(1, 0, folder)}, true, false, true},
    };
    for (const Case& c : cases) {
        tree.clearSelection();
        // Moves only the current item. The selection is then built up by the loop below, so it
        // holds exactly the items of the case.
        tree.selectionModel()->setCurrentIndex(c.selected.back(), QItemSelectionModel::NoUpdate);
        for (const QModelIndex& item : c.selected)
            tree.selectionModel()->select(item, QItemSelectionModel::Select);
        EXPECT_EQ(Enabled(*workspace, views::ID_DELETE), c.deleteEnabled) << c.what;
        EXPECT_EQ(Enabled(*workspace, views::ID_FILE_PROPERTIES), c.propertiesEnabled) << c.what;
        // Shares the column of the properties command, since both follow the same rule in these
        // cases: one entry, no more.
        EXPECT_EQ(Enabled(*workspace, views::ID_EDIT_SCRIPT), c.propertiesEnabled) << c.what;
        EXPECT_EQ(Enabled(*workspace, views::ID_EDIT_SELECTED_ENTRIES), c.editSelectedEnabled) << c.what;
    }
}

// Opens the tree's context menu from the keyboard and picks its Delete; false
// when no menu came or its Delete was greyed.
bool DeleteFromTheContextMenu(views::CMainWindow& window)
{
    // The menu is answered from inside its own event loop: a connection made beforehand picks
    // Delete and closes it, and this flag carries the outcome back out.
    bool picked = false;
    std::vector<QMetaObject::Connection> connections;
    // Which of the window's menus will open is not known here, so all of them are watched. The
    // right one is recognised by holding the window's Delete action.
    for (QMenu* menu : window.findChildren<QMenu*>())
        connections.push_back(QObject::connect(menu, &QMenu::aboutToShow, menu, [&window, &picked, menu] {
            // The pick waits for the menu's own event loop, as a click would.
            QMetaObject::invokeMethod(
                menu,
                [&window, &picked, menu] {
                    QAction* remove = window.Action(views::ID_DELETE);
                    if (menu->actions().contains(remove) && remove->isEnabled()) {
                        picked = true;
                        remove->trigger();
                    }
                    // Closes the menu even when Delete was missing or greyed, or its event loop
                    // would go on waiting for a person.
                    menu->close();
                },
                Qt::QueuedConnection);
        }));
    QTreeView& tree = window.ProjectTree();
    // The centre of the current row in viewport coordinates. A keyboard event has no mouse
    // position, so it is given the item the menu is meant for.
    const QPoint at = tree.visualRect(tree.currentIndex()).center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, tree.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree.viewport(), &event);
    // The connections refer to local variables of this function. Left in place, they would write
    // to a flag that is gone the next time one of these menus opened.
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    return picked;
}

TEST_F(MainWindowTest, DeleteGoesOnWithTheItemThatBecomesCurrent)
{
    struct Way {
        const char* name;
        std::function<bool(views::CMainWindow&)> deleteNow;
    };
    // Both ways of deleting must leave the tree in the same state, so each runs the same three
    // deletions on a fresh copy of the project.
    const Way ways[] = {
        {"the Delete key",
         [](views::CMainWindow& window) {
             QTest::keyClick(&window.ProjectTree(), Qt::Key_Delete);
             return true;
         }},
        {"the context menu", &DeleteFromTheContextMenu},
    };
    for (const Way& way : ways) {
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
        QTreeView& tree = window.ProjectTree();
        ASSERT_GT(tree.model()->rowCount(), 0);
        const QModelIndex files = tree.model()->index(0, 0, tree.model()->index(0, 0));
        // Three entries are deleted below, so the folder needs at least that many.
        ASSERT_GE(tree.model()->rowCount(files), 3);
        tree.setCurrentIndex(tree.model()->index(0, 0, files));
        const std::size_t before = workspace->Document().Project().Files.size();
        // Nothing is selected again between the rounds. With ten entries the counts have to be
        // nine, eight and seven, each deletion working on the item that the one before left
        // current.
        for (std::size_t removed = 1; removed <= 3; ++removed) {
            ASSERT_TRUE(Enabled(*workspace, views::ID_DELETE)) << way.name << ", delete " << removed;
            ASSERT_TRUE(way.deleteNow(window)) << way.name << ", delete " << removed;
            EXPECT_EQ(workspace->Document().Project().Files.size(), before - removed) << way.name;
            ASSERT_TRUE(tree.currentIndex().isValid()) << way.name;
            // Being current is not enough: the item has to be selected as well, since the entry
            // commands go by the selection.
            EXPECT_TRUE(tree.selectionModel()->isSelected(tree.currentIndex())) << way.name << ", delete " << removed;
        }
        workspace->Document().Close();
    }
}

TEST_F(MainWindowTest, CopyGoesToTheOutputPaneFirstAndPasteNever)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    workspace->Document().AppendOutput(u"\r\nPackage built successfully!");
    // The pane gets new output through a queued call. Delivering it now makes sure the text is
    // there before it is selected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);

    // The pane's text may be either kind of editor. The two classes are unrelated below QWidget,
    // so the rest of the test handles the one found as a plain widget.
    auto* text = window.OutputPane().findChild<QPlainTextEdit*>();
    auto* rich = window.OutputPane().findChild<QTextEdit*>();
    QWidget* edit = text ? static_cast<QWidget*>(text) : rich;
    ASSERT_NE(edit, nullptr);
    // A widget has the application's focus only in the active window, so the window is activated
    // before the focus is set.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // With text on the clipboard Paste has something to insert, so finding it disabled below must
    // come from the read-only output.
    QApplication::clipboard()->setText(QStringLiteral("on the clipboard"));

    EXPECT_FALSE(Enabled(*workspace, views::ID_EDIT_COPY)) << "nothing selected";
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Enabled(*workspace, views::ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(*workspace, views::ID_EDIT_CUT)) << "the output is read-only";
    EXPECT_FALSE(Enabled(*workspace, views::ID_EDIT_PASTE)) << "the output is read-only";

    window.RunCommand(views::ID_EDIT_COPY);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Package built successfully!")));
    // Still found just once: the copied text did not come back into the pane.
    EXPECT_EQ(window.OutputPane().Text().count(QStringLiteral("Package built successfully!")), 1);
}

// --- panes and their layout ----------------------------------------------------

TEST_F(MainWindowTest, PaneTogglesAndTheLayoutLastUntilTheNextProject)
{
    const QString project = QString::fromStdString(CopyOfDemo().string());
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    for (Pane pane : {Pane::Project, Pane::Output, Pane::Properties})
        EXPECT_TRUE(window.PaneWindow(pane).isHidden()) << "no panes without a project";

    ASSERT_TRUE(window.OpenProject(project));
    // The same dock widget serves one project after another, so this reference is used again after
    // the close and the second open.
    QDockWidget& output = window.PaneWindow(Pane::Output);
    EXPECT_FALSE(output.isHidden());
    EXPECT_TRUE(window.Action(views::ID_VIEW_OUTPUT_PANE)->isChecked());

    // The command toggles. The action's check mark has to follow the pane, or the menu would show
    // the wrong state.
    window.RunCommand(views::ID_VIEW_OUTPUT_PANE);
    EXPECT_TRUE(output.isHidden());
    EXPECT_FALSE(window.Action(views::ID_VIEW_OUTPUT_PANE)->isChecked());
    // Project > Project Properties toggles the same pane as the View item.
    window.RunCommand(views::ID_PROJECT_PROPERTIES);
    EXPECT_TRUE(window.PaneWindow(Pane::Properties).isHidden());
    EXPECT_FALSE(window.Action(views::ID_VIEW_PROPERTIES_PANE)->isChecked());
    window.RunCommand(views::ID_VIEW_PROPERTIES_PANE);
    EXPECT_FALSE(window.PaneWindow(Pane::Properties).isHidden());

    // Closing stores the layout and hides all panes. The stored one has to describe the panes as
    // the user left them, with "Project" shown, and not as hidden by the close; the reopening
    // below tells the two apart.
    window.RunCommand(views::ID_FILE_CLOSE);
    EXPECT_FALSE(qtkit::CFrameworkProfile::EditorLayout().isEmpty());
    EXPECT_TRUE(window.PaneWindow(Pane::Project).isHidden());

    // The next project, in this run and in the next, shows "Output" closed.
    ASSERT_TRUE(window.OpenProject(project));
    EXPECT_TRUE(output.isHidden());
    EXPECT_FALSE(window.PaneWindow(Pane::Project).isHidden());
    // The old workspace has to be gone before the next is made. Only then do the settings alone
    // carry the layout over, as between two runs of the program.
    workspace.reset();
    workspace = ShownWorkspace();
    ASSERT_TRUE(workspace->Window().OpenProject(project));
    EXPECT_TRUE(workspace->Window().PaneWindow(Pane::Output).isHidden());
    workspace->Window().RunCommand(views::ID_VIEW_OUTPUT_PANE);
    EXPECT_FALSE(workspace->Window().PaneWindow(Pane::Output).isHidden());
}

TEST_F(MainWindowTest, DamagedLayoutsGiveTheDefaultLayout)
{
    const QString project = QString::fromStdString(CopyOfDemo().string());
    // A real layout, with "Output" closed, to damage.
    const QByteArray saved = LayoutWithOutputClosed(project);
    ASSERT_FALSE(HasFailure()); // the project opened
    // Makes sure there is enough to damage: cut in half, the layout still leaves several bytes, so
    // that case is more than an empty value.
    ASSERT_GT(saved.size(), 16);
    QByteArray flipped = saved;
    // Exclusive or with a mask other than zero changes the byte whatever it was, so this copy
    // surely differs from the real layout.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);

    const std::pair<const char*, QVariant> damaged[] = {
        {"random bytes", QByteArray("\x01\x02garbage\xff", 11)},
        {"cut short", saved.left(saved.size() / 2)},
        {"one byte changed", flipped},
        {"text instead of bytes", QStringLiteral("not a layout")},
    };
    for (const auto& [what, value] : damaged) {
        // Written before the workspace exists, so the window meets the damaged value just as it
        // would at a normal start.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"))
            .setValue(QStringLiteral("EditorLayout2.0"), value);
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        ASSERT_TRUE(window.OpenProject(project)) << what;
        // The real layout had "Output" closed. Seeing all three panes proves that no part of it
        // was taken over from the damaged value.
        for (Pane pane : {Pane::Project, Pane::Output, Pane::Properties})
            EXPECT_FALSE(window.PaneWindow(pane).isHidden()) << what;
        EXPECT_EQ(window.dockWidgetArea(&window.PaneWindow(Pane::Project)), Qt::LeftDockWidgetArea) << what;
        EXPECT_EQ(window.dockWidgetArea(&window.PaneWindow(Pane::Properties)), Qt::LeftDockWidgetArea) << what;
        EXPECT_EQ(window.dockWidgetArea(&window.PaneWindow(Pane::Output)), Qt::BottomDockWidgetArea) << what;
        // Two panes share the left side, so their order matters as well: the project stands above
        // its properties.
        EXPECT_LT(window.PaneWindow(Pane::Project).y(), window.PaneWindow(Pane::Properties).y()) << what;
    }
}

// A layout saved before the layout said whether "Problems" had been shown
// (version 1) is the user's still: it is restored, not replaced by the
// default.
TEST_F(MainWindowTest, ALayoutOfTheFirstVersionIsStillRestored)
{
    const QString project = QString::fromStdString(CopyOfDemo().string());
    const QByteArray saved = LayoutWithOutputClosed(project);
    ASSERT_FALSE(HasFailure()); // the project opened
    // Takes the saved layout apart into its first four fields and writes them again with version
    // 1. Whatever follows the checksum in the newer form is left out.
    QDataStream in(saved);
    // Reading and writing both name the stream format. A different one could encode the same
    // values differently, and the comparison with the stored form would break.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QByteArray state;
    quint16 checksum = 0;
    in >> magic >> version >> state >> checksum;
    // The status shows that all four fields were really there. A short read would leave zeros, and
    // the test would then store a layout of its own making.
    ASSERT_EQ(in.status(), QDataStream::Ok);
    QByteArray first;
    QDataStream out(&first, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << quint32(1) << state << checksum;
    QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).setValue(QStringLiteral("EditorLayout2.0"), first);

    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(project));
    // The default layout shows "Output", so finding it hidden means that the old layout was used.
    EXPECT_TRUE(window.PaneWindow(Pane::Output).isHidden());
    EXPECT_FALSE(window.PaneWindow(Pane::Project).isHidden());
}

TEST_F(MainWindowTest, DamagedCommandBarsGiveTheDefaultToolbars)
{
    // The explicit lengths matter: the first value begins with a zero byte and would be taken as
    // an empty string without one.
    const std::pair<const char*, QVariant> damaged[] = {
        {"random bytes", QByteArray("\x00\x01\x02\x03junk", 8)},
        {"text", QStringLiteral("bars")},
        {"unknown command",
         [] {
             // Written in the form of stored bars: no own menus, two toolbars, one item of kind 0
             // with the id 12345 on the first and none on the second. The structure is readable,
             // so it is the command that has to be refused.
             QByteArray state;
             QDataStream stream(&state, QIODevice::WriteOnly);
             stream.setVersion(QDataStream::Qt_6_0);
             stream << quint32(0x434C4342) << quint32(1) << qint32(0) << qint32(2) << qint32(1) << qint32(0)
                    << qint32(12345) << qint32(0);
             return QVariant(state);
         }()},
    };
    for (const auto& [what, value] : damaged) {
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).setValue(QStringLiteral("CommandBars"), value);
        auto workspace = ShownWorkspace();
        views::CCommandBars& bars = workspace->Window().CommandBars();
        // Compares the whole contents: a damaged value is replaced by the defaults altogether, not
        // repaired in part.
        EXPECT_EQ(bars.Contents(), views::CCommandBars::DefaultContents()) << what;
        for (int i = 0; i < views::CCommandBars::kToolbarCount; ++i)
            EXPECT_TRUE(bars.Toolbar(i)->isVisible()) << what;
    }
}

TEST_F(MainWindowTest, AnOpenedProjectGivesItsTreeTheFocusOnItsFirstItem)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    for (int run = 0; run < 2; ++run) { // the second replaces an open project
        // Puts the focus elsewhere first, so that finding it in the tree must come from opening
        // the project.
        window.StartPage().setFocus();
        ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string()))) << run;
        views::CProjectTreeView& tree = window.ProjectTree();
        // Asks the window for its own focus widget, which does not depend on the window being
        // active. The focus may arrive only after some events, so the check waits up to ten
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == &tree; }, 10000)) << run;
        ASSERT_GT(tree.model()->rowCount(), 0);
        EXPECT_EQ(tree.currentIndex(), tree.model()->index(0, 0)) << run;
    }
}

TEST_F(MainWindowTest, PrintNeverStandsOnAToolbarNotEvenOnOneSavedWithIt)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    views::CCommandBars& bars = window.CommandBars();
    QAction* print = window.Action(views::ID_FILE_PRINT);
    EXPECT_FALSE(bars.Toolbar(0)->actions().contains(print));
    // The default bars with Print added stand for bars saved while it was still allowed.
    views::BarContents saved = views::CCommandBars::DefaultContents();
    saved.toolbars[0].append({views::BarItem::Kind::Command, views::ID_FILE_PRINT});
    bars.SetContents(saved);
    EXPECT_FALSE(bars.Toolbar(0)->actions().contains(print));
    // Help is still on the bar: only Print was left out, the rest of the saved contents was kept.
    EXPECT_TRUE(bars.Toolbar(0)->actions().contains(window.Action(views::ID_HELP)));

    // Nor does Customize offer it, where it would go on a bar and show nothing.
    views::CCustomizeDialog dialog(
        bars, [&window](int id) { return window.Action(id); }, &window);
    // Counted from the end, where the special categories stand: "New Menu" is last and "All
    // Commands" third from last. The row stays right when command categories are added before
    // them.
    dialog.Categories().setCurrentRow(dialog.Categories().count() - 3); // "All Commands"
    // Shows first that the list is filled. Without this, an empty list would make the missing
    // Print look like a success.
    ASSERT_FALSE(dialog.CommandList().findItems(QStringLiteral("Add Files ..."), Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(dialog.CommandList().findItems(QStringLiteral("Print..."), Qt::MatchExactly).isEmpty());
}

// Bars stored before the Build Manager had Stop: the untouched default takes
// Stop, a bar the user changed stays as it was.
TEST_F(MainWindowTest, AStoredBuildManagerBarGainsStopOnlyWhereItWasTheDefault)
{
    // Writes stored bars by hand: each item is a kind and a command id, with kind 0 for a command.
    // The main toolbar is left empty, which the default never is, so the test can see whether the
    // stored state was used.
    const auto stored = [](const std::vector<int>& buildBar) {
        QByteArray state;
        QDataStream stream(&state, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        // No own menus; an empty main toolbar, so that the stored state shows.
        stream << quint32(0x434C4342) << quint32(1) << qint32(0) << qint32(2) << qint32(0) << qint32(buildBar.size());
        for (int id : buildBar)
            stream << qint32(0) << qint32(id);
        stream << QByteArray() << true;
        return state;
    };
    struct Case {
        const char* what;
        std::vector<int> storedBar;
        std::vector<int> shownBar;
    };
    // Check and Build in the default order gain Stop at the end. Build alone and the reversed pair
    // stay as they are: the order counts, so a bar that was merely rearranged already belongs to
    // the user.
    const Case cases[] = {
        {"the earlier default",
         {views::ID_CHECK_PACKAGE, views::ID_BUILD_PACKAGE},
         {views::ID_CHECK_PACKAGE, views::ID_BUILD_PACKAGE, views::ID_STOP_BUILD}},
        {"changed by the user", {views::ID_BUILD_PACKAGE}, {views::ID_BUILD_PACKAGE}},
        {"reordered by the user",
         {views::ID_BUILD_PACKAGE, views::ID_CHECK_PACKAGE},
         {views::ID_BUILD_PACKAGE, views::ID_CHECK_PACKAGE}},
    };
    for (const Case& c : cases) {
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"))
            .setValue(QStringLiteral("CommandBars"), stored(c.storedBar));
        auto workspace = ShownWorkspace();
        views::CCommandBars& bars = workspace->Window().CommandBars();
        EXPECT_TRUE(bars.Contents().toolbars.at(0).isEmpty()) << c.what << ": the stored state is used";
        std::vector<int> shown;
        // Only the ids are collected, in the order shown, to compare with the expected list.
        for (const views::BarItem& item : bars.Contents().toolbars.at(1))
            shown.push_back(item.value);
        EXPECT_EQ(shown, c.shownBar) << c.what;
    }
}

// --- command bars, themes ------------------------------------------------------

TEST_F(MainWindowTest, ACustomizedToolbarStaysAfterARestart)
{
    {
        // The inner block ends the first workspace before the second starts, so the bars can only
        // come back through the settings.
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        // The dialog gets the bars, a way to find the action of a command id, and the window as
        // parent. Declared after the workspace, it is destroyed first, so the window never tries
        // to delete a dialog that lives on the stack.
        views::CCustomizeDialog dialog(
            window.CommandBars(), [&window](int id) { return window.Action(id); }, &window);
        dialog.Targets().setCurrentIndex(1);                                // "Build Manager"
        dialog.Categories().setCurrentRow(dialog.Categories().count() - 3); // "All Commands"
        const QList<QListWidgetItem*> all =
            dialog.CommandList().findItems(QStringLiteral("Add Files ..."), Qt::MatchExactly);
        ASSERT_EQ(all.size(), 1);
        dialog.CommandList().setCurrentItem(all.front());
        // Adds the current command of the list to the bar chosen in Targets(), so both have to be
        // set before the call. The change shows on the real toolbar at once.
        dialog.AddSelected();
        EXPECT_TRUE(window.CommandBars().Toolbar(1)->actions().contains(window.Action(views::ID_ADD_FILES)));

        // And Help leaves the main toolbar.
        dialog.Targets().setCurrentIndex(0);
        const QList<QListWidgetItem*> help = dialog.TargetItems().findItems(QStringLiteral("Help"), Qt::MatchExactly);
        ASSERT_EQ(help.size(), 1);
        // Removing works on the list of what the bar holds, not on the list of commands on offer.
        dialog.TargetItems().setCurrentItem(help.front());
        dialog.RemoveSelected();
        EXPECT_FALSE(window.CommandBars().Toolbar(0)->actions().contains(window.Action(views::ID_HELP)));
        window.close();
    }
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    EXPECT_TRUE(window.CommandBars().Toolbar(1)->actions().contains(window.Action(views::ID_ADD_FILES)));
    EXPECT_FALSE(window.CommandBars().Toolbar(0)->actions().contains(window.Action(views::ID_HELP)));
    // An untouched command is still there, so the bar came back as changed and not empty.
    EXPECT_TRUE(window.CommandBars().Toolbar(0)->actions().contains(window.Action(views::ID_FILE_SAVE)));
}

// "New Menu" gives a menu on a toolbar that the user fills in Customize; it
// opens its commands, and it comes back after a restart.
TEST_F(MainWindowTest, ANewMenuIsFilledInCustomizeAndStaysAfterARestart)
{
    // Finds the user's menu by its text among the actions that open a menu. Null means the bar has
    // none, and the callers stop on it.
    const auto ownMenu = [](const QToolBar& bar) -> QMenu* {
        for (QAction* action : bar.actions())
            if (action->menu() && action->text() == QStringLiteral("New Menu"))
                return action->menu();
        return nullptr;
    };
    {
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        views::CCustomizeDialog dialog(
            window.CommandBars(), [&window](int id) { return window.Action(id); }, &window);
        dialog.Targets().setCurrentIndex(0);                                // "Main toolbar"
        dialog.Categories().setCurrentRow(dialog.Categories().count() - 1); // "New Menu"
        // The category holds the entry for making a menu. Adding it to the bar creates a new menu
        // there instead of placing a command.
        dialog.CommandList().setCurrentRow(0);
        dialog.AddSelected();
        QMenu* menu = ownMenu(*window.CommandBars().Toolbar(0));
        ASSERT_NE(menu, nullptr);
        // Empty, it says how to fill it rather than open nothing.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_FALSE(menu->actions().front()->isEnabled());
        EXPECT_TRUE(menu->actions().front()->text().contains(QStringLiteral("Customize")));
        // And the dialog is ready to fill it.
        EXPECT_EQ(dialog.Targets().currentText(), QStringLiteral("New Menu"));

        dialog.Categories().setCurrentRow(dialog.Categories().count() - 3); // "All Commands"
        const QList<QListWidgetItem*> add =
            dialog.CommandList().findItems(QStringLiteral("Add Files ..."), Qt::MatchExactly);
        ASSERT_EQ(add.size(), 1);
        dialog.CommandList().setCurrentItem(add.front());
        dialog.AddSelected();
        // Looked up again and not reused, since adding a command may rebuild the bar and with it
        // the menu.
        menu = ownMenu(*window.CommandBars().Toolbar(0));
        ASSERT_NE(menu, nullptr);
        // The list holds the added command and nothing else, so the disabled hint has left the
        // menu.
        EXPECT_EQ(menu->actions(), QList<QAction*>{window.Action(views::ID_ADD_FILES)});
        EXPECT_EQ(dialog.TargetItems().count(), 1);
        window.close();
    }
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    QMenu* menu = ownMenu(*window.CommandBars().Toolbar(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), QList<QAction*>{window.Action(views::ID_ADD_FILES)});
}

TEST_F(MainWindowTest, TheWindowsOwnViewsOpenWithTheFocusInTheirFirstFieldAndLabelsByTheirFields)
{
    // A small site of two pages is enough, because only the help window's focus matters here and
    // not what it shows.
    const fs::path site = testsupport::MakeTempFolder("help");
    for (const char* topic : {"helpindex", "helphome"})
        testsupport::WriteFile(site / "vt/help/v14.1/en/crateloom" / (std::string(topic) + ".html"), topic);
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(
        QUrl::fromLocalFile(QString::fromStdString(site.string())).toString().toStdU16String()));
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    views::CCustomizeDialog customize(
        window.CommandBars(), [&window](int id) { return window.Action(id); }, &window);
    // The boxes are made once, up front, and belong to the window. The table below only shows and
    // closes them.
    const std::unique_ptr<QMessageBox> about = views::MakeAboutBox(&window);
    views::CWindowsListDialog windows(window.EditorArea(), &window);
    struct Case {
        const char* what;
        std::function<QWidget*()> open; // shows the window, gives its first field
        std::function<void()> close;
    };
    // Each case opens one view and names the field that has to receive the focus. The lambdas
    // refer to the objects above, so the table must not outlive them.
    const Case cases[] = {
        {"the start page, no recent projects",
         [&]() -> QWidget* {
             window.activateWindow();
             return &window.StartPage().NewButton();
         },
         [] {}},
        {"Customize",
         [&]() -> QWidget* {
             customize.show();
             customize.activateWindow();
             return &customize.Categories();
         },
         [&] { customize.reject(); }},
        {"the help window",
         [&]() -> QWidget* {
             window.RunCommand(views::ID_HELP);
             qtkit::CHelpWindow* help = qtkit::CHelpWindow::Existing();
             // Null when the command opened no help window. The loop stops on it before anything
             // is dereferenced.
             return help ? &help->Browser() : nullptr;
         },
         [] { qtkit::CHelpWindow::Existing()->close(); }},
        {"About",
         [&]() -> QWidget* {
             about->show();
             about->activateWindow();
             return about->button(QMessageBox::Ok);
         },
         [&] { about->reject(); }},
        {"Windows list",
         [&]() -> QWidget* {
             windows.show();
             windows.activateWindow();
             return &windows.List();
         },
         [&] { windows.reject(); }},
    };
    for (const Case& c : cases) {
        QWidget* first = c.open();
        ASSERT_NE(first, nullptr) << c.what;
        // The application has no focus widget while none of its windows is active, so the wait for
        // the window comes before the wait for the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(first->window())) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }))
            << c.what << ": "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // Looked at while the view is on show, when its layout has given labels and fields their
        // places.
        EXPECT_EQ(guitest::LabelsAwayFromTheirFields(*first->window()), QStringList()) << c.what;
        // Closed before the next case, so that the next view can become the active window.
        c.close();
    }
}

TEST_F(MainWindowTest, TheAboutBoxIsWideEnoughForItsTitleInAFrame)
{
    auto workspace = ShownWorkspace();
    const std::unique_ptr<QMessageBox> about = views::MakeAboutBox(&workspace->Window());
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    // The title beside a window icon and three frame buttons, each of them
    // about a title bar high: one and a half lines.
    const QFontMetrics metrics = about->fontMetrics();
    // An icon and three buttons at one and a half lines each make six line heights. With lines of
    // 20 pixels the box must be 120 pixels wider than its title, or the frame would cut the title
    // off.
    EXPECT_GE(about->width(), metrics.horizontalAdvance(about->windowTitle()) + 6 * metrics.height())
        << about->windowTitle().toStdString();
    EXPECT_TRUE(about->text().contains(QStringLiteral("Version"))) << about->text().toStdString();
}

// Three starts in one profile: nothing stored, a theme stored by its command, and a number that
// names no theme.
TEST_F(MainWindowTest, TheThemeIsStoredAndAnUnknownValueGivesTheDefault)
{
    {
        auto workspace = ShownWorkspace();
        EXPECT_EQ(workspace->Window().CurrentTheme(), views::Theme::System) << "first start";
        EXPECT_TRUE(workspace->Window().Action(views::ID_THEME_SYSTEM)->isChecked());
        workspace->Window().RunCommand(views::ID_THEME_OFFICEXP);
        // The argument is what comes back when nothing is stored. Minus one cannot be mistaken for
        // the 1 that Office XP is stored as.
        EXPECT_EQ(qtkit::CFrameworkProfile::Theme(-1), 1);
    }
    {
        auto workspace = ShownWorkspace();
        EXPECT_EQ(workspace->Window().CurrentTheme(), views::Theme::OfficeXP);
        EXPECT_TRUE(workspace->Window().Action(views::ID_THEME_OFFICEXP)->isChecked());
        workspace->Window().RunCommand(views::ID_THEME_OFFICE2000);
        // The Office 2000 theme changes the application's style itself, so the effect is read
        // there and not only from the window.
        EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    }
    // Nothing stored gives the system theme, but a stored number that is unknown gives Office
    // 2003. The two cases are kept apart, so one must not be folded into the other.
    qtkit::CFrameworkProfile::SetTheme(7);
    auto workspace = ShownWorkspace();
    EXPECT_EQ(workspace->Window().CurrentTheme(), views::Theme::Office2003);
}

// --- open, save, close ---------------------------------------------------------

TEST_F(MainWindowTest, TheClosePromptKeepsSavesOrDropsTheChanges)
{
    struct Case {
        qtkit::PromptAnswer answer;
        bool windowStays;
        bool fileChanged;
    };
    // Cancel keeps both window and changes, No closes and leaves the file alone, Yes closes after
    // writing it. Each row starts from a fresh copy of the project, so a saved file does not reach
    // the next row.
    const Case cases[] = {
        {qtkit::PromptAnswer::Cancel, true, false},
        {qtkit::PromptAnswer::No, false, false},
        {qtkit::PromptAnswer::Yes, false, true},
    };
    for (const Case& c : cases) {
        const fs::path path = CopyOfDemo();
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        ASSERT_TRUE(window.OpenProject(QString::fromStdString(path.string())));
        model::CProject changed = workspace->Document().Project();
        changed.VersionStr = u"2.5";
        workspace->Document().SetProperties(changed);

        // Empties the record of earlier messages, so that the count below covers only what closing
        // the window asks.
        qtkit::CPromptHooks::TakeTexts();
        qtkit::CPromptHooks::QueueAnswer(c.answer);
        window.close();
        const QStringList asked = qtkit::CPromptHooks::TakeTexts();
        ASSERT_EQ(asked.size(), 1);
        // The two escapes are Unicode isolate marks around the project's name. They keep a name
        // written from right to left from rearranging the words around it.
        EXPECT_EQ(asked.front(), QStringLiteral("Save changes to Veltrac - Crateloom - \u2068Demo\u2069?"));
        EXPECT_EQ(window.isVisible(), c.windowStays);
        EXPECT_EQ(workspace->Document().HasProject(), c.windowStays);
        // Looks into the file on disk, because the document alone could not tell whether the
        // change was written.
        EXPECT_EQ(testsupport::ReadFile(path).find("VersionStr=2.5") != std::string::npos, c.fileChanged);
    }
}

TEST_F(MainWindowTest, AFileThatIsNoProjectLeavesAnEmptyUsableWorkspace)
{
    const fs::path folder = testsupport::MakeTempFolder("bad");
    // A readable file with a section and a name, but without the build folder a project needs. It
    // fails for what it lacks and not because it cannot be read.
    testsupport::WriteFile(folder / "Broken.vtp", "[Info]\nName=Broken\n");
    const QString good = QString::fromStdString(CopyOfDemo().string());
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    // A project is already open, so the failed open has to leave the window empty and not half
    // filled with the old one.
    ASSERT_TRUE(window.OpenProject(good));

    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    EXPECT_FALSE(window.OpenProject(QString::fromStdString((folder / "Broken.vtp").string())));
    // The file and the reason, also for a file named on the command line.
    const QStringList texts = qtkit::CPromptHooks::TakeTexts();
    ASSERT_EQ(texts.size(), 1);
    // The message starts with the general text and then gives the file and the reason, which are
    // checked separately below.
    EXPECT_TRUE(texts[0].startsWith(Utf16(res::LoadString(res::IDS_INVALID_PROJECT)))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Broken.vtp is not opened: the file gives no value for BuildDir")))
        << texts[0].toStdString();
    EXPECT_FALSE(workspace->Document().HasProject());
    EXPECT_TRUE(window.PaneWindow(Pane::Project).isHidden());
    EXPECT_TRUE(Enabled(*workspace, views::ID_FILE_OPEN));
    EXPECT_FALSE(Enabled(*workspace, views::ID_BUILD_PACKAGE));
    EXPECT_EQ(window.RecentProjects().size(), 1) << "the broken file is not remembered";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor ends with a failed open too";

    // The workspace goes on: the good project opens again.
    EXPECT_TRUE(window.OpenProject(good));
    EXPECT_TRUE(Enabled(*workspace, views::ID_BUILD_PACKAGE));
}

TEST_F(MainWindowTest, AGapInTheEntryNumbersIsToldInTheOutputPane)
{
    const fs::path project = CopyOfDemo();
    std::string text = testsupport::ReadFile(project);
    std::string kept;
    // Copies the file line by line and leaves out the lines that begin with "File2". A line's end
    // lies just past its newline; for a last line without one, the search gives the largest
    // number, the minimum picks the last character and the end becomes the size of the text.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, 5, "File2") != 0)
            kept += text.substr(at, end - at);
        at = end;
    }
    // Makes sure a line was really left out. If the sample project had no second entry, the test
    // would otherwise open an intact file.
    ASSERT_NE(kept, text);
    testsupport::WriteFile(project, kept);
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(project.string())));
    // Delivers the queued calls that bring the notice into the pane, so the text can be checked at
    // once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_TRUE(window.OutputPane().Text().contains(QStringLiteral("has no entry numbered 2.")))
        << window.OutputPane().Text().toStdString();
    // The gap is not worth stopping the user for: it is told in the output and no message box
    // comes up.
    EXPECT_TRUE(qtkit::CPromptHooks::TakeTexts().isEmpty());
}

// Notes the cursor the user sees at the moment the views are told of a new
// project, which is when the tree is filled.
class CCursorWitness final : public app::IDocumentObserver {
public:
    std::vector<Qt::CursorShape> seen;
    void OnUpdate(app::Hint hint, const app::HintObject&) override
    {
        // Other notices are left aside, because only the reload makes the views fill themselves.
        if (hint != app::HINT_RELOAD)
            return;
        // No override cursor means the user sees the normal one, which is noted as the arrow so
        // that the check below can tell it from the busy cursor.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    }
};

TEST_F(MainWindowTest, OpeningAProjectShowsTheBusyCursorWhileTheViewsFillThemselves)
{
    auto workspace = ShownWorkspace();
    CCursorWitness witness;
    workspace->Document().AddObserver(witness);
    // Not a fatal check: the test must reach the next line even if the open fails. The document
    // would otherwise keep a reference to a witness that is gone.
    EXPECT_TRUE(workspace->Window().OpenProject(QString::fromStdString(CopyOfDemo().string())));
    workspace->Document().RemoveObserver(witness);
    ASSERT_FALSE(witness.seen.empty());
    // The last reload counts, since the project's own load is the one the user waits for.
    EXPECT_EQ(witness.seen.back(), Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, OpenWithTheChooserAndTheRecentList)
{
    // Two separate copies give two different paths, without which the recent list would show a
    // single project.
    const QString first = QString::fromStdString(CopyOfDemo().string());
    const QString second = QString::fromStdString(CopyOfDemo().string());
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();

    qtkit::CPromptHooks::QueueChoice({}); // Cancel opens nothing
    window.RunCommand(views::ID_FILE_OPEN);
    EXPECT_FALSE(workspace->Document().HasProject());

    for (const QString& path : {first, second}) {
        // The chooser takes its answers from a queue, so each path is queued just before the
        // command that asks for it.
        qtkit::CPromptHooks::QueueChoice({path});
        window.RunCommand(views::ID_FILE_OPEN);
        EXPECT_EQ(QString::fromStdU16String(workspace->Document().PathName()), path);
    }
    // The project opened last stands first.
    EXPECT_EQ(window.RecentProjects(), (QStringList{second, first}));
    // Ends the workspace and reads the settings directly, so the list was stored and not merely
    // held by the window.
    workspace.reset();
    EXPECT_EQ(qtkit::CFrameworkProfile::RecentProjects(), (QStringList{second, first}));
}

TEST_F(MainWindowTest, HelpOpensTheHomeTopic)
{
    const fs::path site = testsupport::MakeTempFolder("help");
    testsupport::WriteFile(site / "vt/help/v14.1/en/crateloom/helpindex.html", "index");
    testsupport::WriteFile(site / "vt/help/v14.1/en/crateloom/helphome.html", "home");
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(
        QUrl::fromLocalFile(QString::fromStdString(site.string())).toString().toStdU16String()));
    QList<QUrl> opened;
    // The opener refers to a local list and is taken out again right after the command, before any
    // other test could call it.
    qtkit::SetHelpOpenerForTests([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    auto workspace = ShownWorkspace();
    workspace->Window().RunCommand(views::ID_HELP);
    qtkit::SetHelpOpenerForTests(nullptr);
    // The site on this computer needs no browser: the help window shows it.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_NE(qtkit::CHelpWindow::Existing(), nullptr);
    EXPECT_TRUE(qtkit::CHelpWindow::Existing()->isVisible());
    // Compared as paths, so the check is on the file itself and not on how the address is spelled.
    EXPECT_EQ(fs::path(qtkit::CHelpWindow::Existing()->Page().toLocalFile().toStdString()),
              site / "vt/help/v14.1/en/crateloom/helphome.html");
    qtkit::CHelpWindow::Existing()->close();
}

// --- a build and the keyboard's view of the window ---------------------------------

// Holds every build at its start until the guard goes (or the build is
// stopped), so the window surely shows a running build when the test looks.
struct HeldBuilds {
    // The switch is static and holds for all builds of the program. Tying it to a scope makes sure
    // it is released even when a failed check leaves the test early; a build left held would never
    // end.
    HeldBuilds() { app::CBuildRunner::HoldBuildsForTests(true); }
    ~HeldBuilds() { app::CBuildRunner::HoldBuildsForTests(false); }
    // A copy would release the builds when it is destroyed, while the original still means to hold
    // them.
    HeldBuilds(const HeldBuilds&) = delete;
    HeldBuilds& operator=(const HeldBuilds&) = delete;
};

// Notes the window's build commands at the moment the document says a build
// ended. Registered after the window, so it hears the notice after the window.
class CBuildEndWitness final : public app::IDocumentObserver {
public:
    // Keeps a reference to the window, which must therefore outlive the witness.
    explicit CBuildEndWitness(views::CMainWindow& window) : m_window(window) {}
    struct Seen {
        bool build;
        bool check;
        bool stop;
    };
    // One record for each end of a build, in order. The tests use the length as well, to see that
    // an end is announced exactly once.
    std::vector<Seen> ends;
    void OnUpdate(app::Hint hint, const app::HintObject&) override
    {
        if (hint != app::HINT_BUILD_ENDED)
            return;
        // Reads the actions without refreshing them first. The values are thus what the window
        // itself made of the notice, not what a later update would give.
        ends.push_back({m_window.Action(views::ID_BUILD_PACKAGE)->isEnabled(),
                        m_window.Action(views::ID_CHECK_PACKAGE)->isEnabled(),
                        m_window.Action(views::ID_STOP_BUILD)->isEnabled()});
    }

private:
    views::CMainWindow& m_window;
};

TEST_F(MainWindowTest, WhileABuildRunsOnlyStopIsOfferedForIt)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    CBuildEndWitness witness(window);
    workspace->Document().AddObserver(witness);
    {
        // The build cannot get past its start inside this block, so the checks do not race with a
        // build that might already be finished.
        HeldBuilds held;
        window.RunCommand(views::ID_BUILD_PACKAGE);
        ASSERT_TRUE(workspace->Document().IsBuilding());
        // Read directly, with no update asked for: starting a build has to turn the commands by
        // itself.
        for (int id : {views::ID_BUILD_PACKAGE, views::ID_CHECK_PACKAGE, views::ID_FILE_SAVE})
            EXPECT_FALSE(window.Action(id)->isEnabled()) << "command " << id;
        EXPECT_TRUE(window.Action(views::ID_STOP_BUILD)->isEnabled());
        QApplication::processEvents(); // nothing the window does meanwhile ends it
        EXPECT_TRUE(window.Action(views::ID_STOP_BUILD)->isEnabled());
        EXPECT_TRUE(witness.ends.empty());
    }

    // The document's notice alone turns the commands back.
    ASSERT_TRUE(QTest::qWaitFor([&witness] { return !witness.ends.empty(); }, 60000));
    // Zero is the result of a build that succeeded.
    EXPECT_EQ(workspace->Document().LastBuildResult(), 0);
    ASSERT_EQ(witness.ends.size(), 1U);
    EXPECT_TRUE(witness.ends[0].build);
    EXPECT_TRUE(witness.ends[0].check);
    EXPECT_FALSE(witness.ends[0].stop);
    workspace->Document().RemoveObserver(witness);
    // The time the build took ends its output.
    static const QRegularExpression buildTime(QStringLiteral("\\nBuild time: [0-9]+\\.[0-9]{2} s$"));
    const views::COutputPane& output = window.OutputPane();
    // The pane may receive its last text after the notice of the end, so the line is waited for.
    // The pattern is tied to the end of the text: something like "Build time: 1.25 s" has to be
    // the very last thing in it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return buildTime.match(output.Text()).hasMatch(); }, 60000))
        << output.Text().toStdString();
}

TEST_F(MainWindowTest, AFailedBuildGivesBuildBackWithoutStop)
{
    const fs::path project = CopyOfDemo();
    // Takes away a source file the project names, which lets the build start but not succeed.
    fs::remove(project.parent_path() / "files" / "readme.txt");
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(project.string())));
    CBuildEndWitness witness(window);
    workspace->Document().AddObserver(witness);

    {
        HeldBuilds held;                                           // until the window has shown the build
        qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No); // build despite the missing source
        window.RunCommand(views::ID_BUILD_PACKAGE);
    }
    // Over, and nothing has told the window yet: it still offers Stop.
    ASSERT_TRUE(workspace->Document().Builder().Wait(60000)); // runs no events
    // Waiting ran no events, so the build's end is known to the builder and not yet to the window.
    // Had the window already changed, the check after the notice would not show what turned it
    // back.
    EXPECT_TRUE(window.Action(views::ID_STOP_BUILD)->isEnabled());
    // The notice alone turns it.
    ASSERT_TRUE(QTest::qWaitFor([&witness] { return !witness.ends.empty(); }, 60000));
    EXPECT_NE(workspace->Document().LastBuildResult(), 0);
    // Exactly one notice: a failed build must not report both its failure and an end of its own.
    ASSERT_EQ(witness.ends.size(), 1U);
    EXPECT_TRUE(witness.ends[0].build);
    EXPECT_TRUE(witness.ends[0].check);
    EXPECT_FALSE(witness.ends[0].stop);
    workspace->Document().RemoveObserver(witness);
}

// The output says why a source failed, as batch mode does, the status bar
// says the build failed, and a line about an entry leads to it in the tree:
// by a double click or by Enter, until the entries change.
TEST_F(MainWindowTest, AFailedBuildSaysWhyAndItsLinesLeadToTheEntry)
{
    const fs::path project = CopyOfDemo();
    fs::remove(project.parent_path() / "files" / "settings.reg"); // the third entry
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(project.string())));
    QTreeView& tree = window.ProjectTree();
    CBuildEndWitness witness(window);
    // The witness is a local object, so it is taken off the document again as soon as the build
    // has ended.
    workspace->Document().AddObserver(witness);
    // Asked first whether to see the missing source among the problems
    // instead: no, build.
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
    window.RunCommand(views::ID_BUILD_PACKAGE);
    ASSERT_TRUE(QTest::qWaitFor([&witness] { return !witness.ends.empty(); }, 60000));
    workspace->Document().RemoveObserver(witness);

    const QString text = window.OutputPane().Text();
    EXPECT_TRUE(text.contains(QStringLiteral("\nFile error (file not found or corrupted): files\\settings.reg\n")))
        << text.toStdString();
    // The output ends with the reason the system gives, after the general error, so the last line
    // on screen is the helpful one.
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("\nError compiling project!\nfiles/settings.reg: No such file or directory")))
        << text.toStdString();
    const auto* status = window.findChild<views::CBuildStatus*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Message().text(), QStringLiteral("Build failed"));

    auto* edit = window.OutputPane().findChild<views::COutputEdit*>();
    ASSERT_NE(edit, nullptr);
    // Gives a name only if exactly one row is selected. No selection and several rows both come
    // out empty, so a line that selects too much fails as well.
    const auto selectedName = [&tree] {
        const QModelIndexList selected = tree.selectionModel()->selectedIndexes();
        // The name as spoken: the shown one carries isolate marks.
        return selected.size() == 1 ? selected.front().data(Qt::AccessibleTextRole).toString() : QString();
    };
    // Places the caret at the first spot where the given words stand. Positions in the plain text
    // are the same as those of the cursor.
    const auto caretAt = [edit](const QString& part) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(static_cast<int>(edit->toPlainText().indexOf(part)));
        edit->setTextCursor(cursor);
    };
    // Starts without a selection, so that the selected entry can only come from the double click.
    tree.clearSelection();
    caretAt(QStringLiteral("No such file"));
    // The caret's rectangle is in viewport coordinates, so clicking its centre hits exactly the
    // line the caret was put on.
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect().center());
    EXPECT_EQ(selectedName(), QStringLiteral("settings.reg"));

    tree.clearSelection();
    caretAt(QStringLiteral("File error"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(selectedName(), QStringLiteral("settings.reg"));

    // Once an entry is added the positions of the build no longer hold.
    model::FILELIST added;
    // A second entry made from an existing source, under a new name. It is enough to change the
    // list of entries that the build's lines refer to.
    added.Src = u"files\\readme.txt";
    added.DestDir = u"\\";
    added.FileName = u"added.txt";
    workspace->Document().AddEntries({added}, true);
    // Clears whatever adding the entry may have selected. An empty name at the end then means that
    // the line led nowhere.
    tree.clearSelection();
    caretAt(QStringLiteral("File error"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(selectedName(), QString());
}

// A build refused before it starts has failed too: the output says why, the
// status bar that it failed; the next build that runs shows itself again.
TEST_F(MainWindowTest, ABuildRefusedBeforeItStartsIsShownAsFailed)
{
    const fs::path project = CopyOfDemo();
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(project.string())));
    const auto* status = window.findChild<views::CBuildStatus*>();
    ASSERT_NE(status, nullptr);
    {
        platform::CExclusiveFileLock otherBuild;
        // The lock file is the project's path with ".lock" added. Held here, it makes the program
        // believe that someone else is building the same project.
        ASSERT_TRUE(otherBuild.TryAcquire(project.string() + ".lock"));
        window.RunCommand(views::ID_BUILD_PACKAGE);
        EXPECT_FALSE(workspace->Document().IsBuilding());
        // Lets the queued output reach the pane before its text is read.
        QApplication::processEvents();
        EXPECT_TRUE(window.OutputPane().Text().contains(QStringLiteral("is being built by another program")))
            << window.OutputPane().Text().toStdString();
        EXPECT_EQ(status->Message().text(), QStringLiteral("Build failed"));
    }
    // The lock went with the block above, so the same command can now start a build.
    CBuildEndWitness witness(window);
    workspace->Document().AddObserver(witness);
    window.RunCommand(views::ID_BUILD_PACKAGE);
    ASSERT_TRUE(QTest::qWaitFor([&witness] { return !witness.ends.empty(); }, 60000));
    workspace->Document().RemoveObserver(witness);
    EXPECT_EQ(workspace->Document().LastBuildResult(), 0);
    // "Ready" has replaced the earlier "Build failed": the state of the refused build does not
    // stick.
    EXPECT_EQ(status->Message().text(), QStringLiteral("Ready"));
}

// The status bar names the package while it is built and shows a bar; Stop
// is offered in the Project menu and on the Build Manager bar, and Esc is it.
TEST_F(MainWindowTest, ARunningBuildShowsItsPackageAndProgressAndEscStopsIt)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    window.activateWindow(); // the window's keys reach an active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto* status = window.findChild<views::CBuildStatus*>();
    ASSERT_NE(status, nullptr);
    const QLabel& message = status->Message();
    const QProgressBar& bar = status->Bar();
    QAction* stop = window.Action(views::ID_STOP_BUILD);
    // The button that the toolbar made for the action. It is null if Stop is not on that bar,
    // which the cast below turns into a failure.
    const QWidget* stopButton = window.CommandBars().Toolbar(1)->widgetForAction(stop);
    ASSERT_NE(qobject_cast<const QToolButton*>(stopButton), nullptr) << "Stop on the Build Manager bar";
    // The fourth title of the menu bar, after File, Edit and View. A new menu placed before it
    // would shift this number.
    const QMenu* projectMenu = window.menuBar()->actions().at(3)->menu();
    ASSERT_NE(projectMenu, nullptr);
    QAction* checkInMenu = nullptr;
    for (QAction* action : projectMenu->actions())
        if (action->text() == QStringLiteral("&Check Package"))
            checkInMenu = action;
    ASSERT_EQ(checkInMenu, window.Action(views::ID_CHECK_PACKAGE)) << "the toolbar's command, not a copy";
    ASSERT_TRUE(projectMenu->actions().contains(stop));

    // The idle state is checked three times: before any build, after a stopped one and after a
    // complete one. The text passed in tells which of them failed.
    const auto expectIdle = [&](const char* when) {
        EXPECT_EQ(message.text(), QStringLiteral("Ready")) << when;
        EXPECT_EQ(message.accessibleName(), message.text()) << when;
        // Asks whether the bar would be seen in the window, which holds regardless of the window
        // itself being covered or hidden.
        EXPECT_FALSE(bar.isVisibleTo(&window)) << when;
        EXPECT_FALSE(stop->isEnabled()) << when;
        EXPECT_FALSE(stopButton->isEnabled()) << when;
        EXPECT_TRUE(checkInMenu->isEnabled()) << when;
    };
    expectIdle("before the build");

    CBuildEndWitness witness(window);
    workspace->Document().AddObserver(witness);
    {
        HeldBuilds held; // the build waits at its start for Esc
        // Checking a package runs as a build too: the document says that it is building and Stop
        // is offered for it.
        checkInMenu->trigger();
        ASSERT_TRUE(workspace->Document().IsBuilding());
        EXPECT_EQ(message.text(), QStringLiteral("Building Demo.pcg"));
        // The spoken name has to follow the text, or a screen reader would go on with the one it
        // had before.
        EXPECT_EQ(message.accessibleName(), message.text());
        EXPECT_TRUE(bar.isVisibleTo(&window));
        EXPECT_EQ(bar.accessibleName(), QStringLiteral("Build progress"));
        EXPECT_EQ(bar.maximum(), 0) << "the sources are not measured yet: a busy bar";
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_TRUE(stopButton->isEnabled());
        EXPECT_FALSE(checkInMenu->isEnabled());

        window.ProjectTree().setFocus(Qt::OtherFocusReason);
        // Esc goes to the tree, not to the window. It is the window's shortcut that has to stop
        // the build from there.
        QTest::keyClick(&window.ProjectTree(), Qt::Key_Escape);
    }
    // The stop waited for the build's end and its notice.
    EXPECT_FALSE(workspace->Document().IsBuilding());
    // A code of its own tells a build the user stopped from one that failed.
    EXPECT_EQ(workspace->Document().LastBuildResult(), packager::PKG_E_STOPPED);
    EXPECT_EQ(witness.ends.size(), 1U);
    expectIdle("after the stop");

    // A build left alone fills the bar and gives the status bar back at its end.
    checkInMenu->trigger();
    // Two ends by now: the stopped build and this one.
    ASSERT_TRUE(QTest::qWaitFor([&witness] { return witness.ends.size() == 2; }, 60000));
    EXPECT_EQ(workspace->Document().LastBuildResult(), 0);
    // The snapshot can still be read after the end. A known total and equal byte counts show that
    // the bar reached its end and did not just vanish.
    const packager::BuildProgressSnapshot done = workspace->Document().Builder().Progress().Snapshot();
    EXPECT_TRUE(done.totalKnown);
    EXPECT_GT(done.totalBytes, 0U);
    EXPECT_EQ(done.doneBytes, done.totalBytes);
    expectIdle("after the build");
    workspace->Document().RemoveObserver(witness);
}

// --- the menus and their keys ----------------------------------------------------

// "text|key" for every item of a menu, in order; submenus by their titles.
QStringList MenuItems(const QMenu& menu)
{
    // An item with a key reads like "&Build Package|F7", and one without ends at the bar, as in
    // "&Check Package|". Separators are left out here; the layout test at the end of the file
    // covers them.
    QStringList items;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            items.append(action->text() + QLatin1Char('|') + action->shortcut().toString());
    return items;
}

QStringList Strings(const std::vector<const char*>& texts)
{
    QStringList strings;
    for (const char* text : texts)
        strings.append(QString::fromUtf8(text));
    return strings;
}

const QMenu* SubMenu(const QMenu& menu, const QString& title)
{
    // The title is compared with its mnemonic mark. Null means no such submenu, and the caller
    // checks for it before use.
    for (const QAction* action : menu.actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

TEST_F(MainWindowTest, TheMenusHoldTheirItemsInOrderWithTheirKeys)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    struct Case {
        const char* title;
        std::vector<const char*> items;
    };
    const Case menus[] = {
        {"&File",
         {"Create &New Package Project ...|Ctrl+N", "&Open Existing Package Project|Ctrl+O",
          "&Save Package Project|Ctrl+S", "Save Project &As...|Ctrl+Shift+S", "&Close Package Project|",
          "&Import Package as Project ...|", "&Recent Package Projects|", "E&xit|Ctrl+Q"}},
        {"&Edit", {"&Undo|Ctrl+Z", "&Redo|Ctrl+Y"}},
        {"&View", {"&Toolbars|", "&Views|", "&Status Bar|", "T&heme|"}},
        {"&Project",
         {"&Build Package|F7", "&Check Package|", "S&top Build|Esc", "Add &Files ...|", "Add F&older ...|",
          "Add &Android Apk ...|", "Add &Script ...|", "Project &Properties|"}},
        {"&Tools", {"&Options ...|"}},
        {"&Window", {"&Cascade|", "Windows &list|", "&Tabbed|", "&Windows|"}},
        {"&Help", {"&Help|F1", "&About Veltrac Crateloom ...|"}},
    };
    const QList<QAction*> bar = window.menuBar()->actions();
    // Fatal, because the loop below indexes the menu bar by the length of the table.
    ASSERT_EQ(bar.size(), std::size(menus));
    for (std::size_t i = 0; i < std::size(menus); ++i) {
        ASSERT_NE(bar[static_cast<qsizetype>(i)]->menu(), nullptr);
        const QMenu& menu = *bar[static_cast<qsizetype>(i)]->menu();
        EXPECT_EQ(menu.title(), QString::fromUtf8(menus[i].title));
        // Compares whole lists, so a missing, added or moved item fails, and so does a changed
        // key.
        EXPECT_EQ(MenuItems(menu), Strings(menus[i].items)) << menus[i].title;
    }

    // View is the third title of the menu bar, and both submenus checked here belong to it.
    const QMenu& view = *bar[2]->menu();
    const Case submenus[] = {
        {"&Views", {"&Project|", "&Output|", "Project P&roperties|", "Pro&blems|"}},
        {"T&heme", {"&System|", "&Dark|", "Office &2000|", "Office 200&3|", "Office &XP|"}},
    };
    for (const Case& c : submenus) {
        const QMenu* sub = SubMenu(view, QString::fromUtf8(c.title));
        ASSERT_NE(sub, nullptr) << c.title;
        EXPECT_EQ(MenuItems(*sub), Strings(c.items)) << c.title;
    }

    // The keys that stand in no menu.
    QStringList keys;
    // These are the actions added to the window itself, which is how a key works without a menu
    // item that carries it.
    for (const QAction* action : window.actions())
        if (!action->shortcut().isEmpty())
            keys.append(action->shortcut().toString());
    for (const char* key : {"Esc", "Shift+F1", "F6", "Shift+F6"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
}

TEST_F(MainWindowTest, TheKeyboardReachesHelpBuildAndStopFromEveryPart)
{
    const fs::path site = testsupport::MakeTempFolder("help");
    // The site has pages for just the topics asked for here. A wrong topic would land on the index
    // page, and the shown topic would give it away.
    for (const char* topic : {"helpindex", "helphome", "filepropsdialog_exe", "addscriptsdialog"})
        testsupport::WriteFile(site / "vt/help/v14.1/en/crateloom" / (std::string(topic) + ".html"), topic);
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(
        QUrl::fromLocalFile(QString::fromStdString(site.string())).toString().toStdU16String()));
    // The topic a help address names, as a page of its own or by the index.
    QStringList opened;
    const auto record = [&opened](const QUrl& url) {
        // An address may name its topic in the "helpid" part of its query or only by its file
        // name. The recorder understands both, so a stray call is reported with a readable topic.
        const QString topic = QUrlQuery(url).queryItemValue(QStringLiteral("helpid"));
        opened.append(topic.isEmpty() ? QFileInfo(url.toLocalFile()).completeBaseName() : topic);
    };
    qtkit::SetHelpOpenerForTests([record](const QUrl& url) {
        record(url);
        return true;
    });
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // F1 in an editor is the editor's help, not the window's.
    struct Case {
        const char* what;
        app::EntryEditor editor;
        std::function<bool(const model::FILELIST&)> isEntry;
        const char* topic;
    };
    const Case cases[] = {
        {"a program's properties", app::EntryEditor::File,
         [](const model::FILELIST& entry) {
             return QString::fromStdU16String(entry.FileName.str()).endsWith(QLatin1String(".exe"));
         },
         "filepropsdialog_exe"},
        {"a script", app::EntryEditor::Script,
         [](const model::FILELIST& entry) { return (entry.Flags & model::FL_SCRIPT) != 0; }, "addscriptsdialog"},
    };
    const model::CProject& project = workspace->Document().Project();
    QWidget* lastFocus = nullptr;
    for (const Case& c : cases) {
        // The first entry of the wanted kind will do; the fatal check keeps the test from passing
        // the end of the list on to the editor.
        const auto entry = std::find_if(project.Files.begin(), project.Files.end(), c.isEntry);
        ASSERT_NE(entry, project.Files.end()) << c.what;
        ASSERT_NE(window.OpenEntryWindow(c.editor, entry), nullptr) << c.what;
        // Opening an editor should have moved the focus into it. The key is sent to whatever has
        // the focus, just as a real keyboard would, and the last one is kept for the checks with
        // F7 and Esc.
        lastFocus = QApplication::focusWidget();
        ASSERT_NE(lastFocus, nullptr) << c.what;
        // An opened editor has the focus in a control that takes keys.
        EXPECT_TRUE(lastFocus->focusPolicy() & Qt::TabFocus) << c.what;
        QTest::keyClick(lastFocus, Qt::Key_F1);
        EXPECT_EQ(guitest::ShownHelpTopic(), QString::fromUtf8(c.topic)) << c.what;
        // The help window took the focus; the window gets it back.
        qtkit::CHelpWindow::Existing()->close();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    EXPECT_TRUE(opened.isEmpty()) << "no browser for the site on this computer";
    qtkit::SetHelpOpenerForTests(nullptr);

    // F6 goes round the parts, each time into a control that takes keys.
    window.ProjectTree().setFocus(Qt::OtherFocusReason);
    // The order F6 is expected to follow, starting from the tree: properties, output, the active
    // editor and back to the tree.
    QWidget* const parts[] = {&window.PropertiesView(), &window.OutputPane(), window.EditorArea().activeSubWindow(),
                              &window.ProjectTree()};
    for (QWidget* part : parts) {
        // Each key press goes to the widget that has the focus now, so the rounds build on each
        // other and a wrong stop also upsets the ones after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus may be on the part itself or on a control inside it: the tree takes it
        // directly, the output pane passes it to its text.
        EXPECT_TRUE(part == focus || part->isAncestorOf(focus)) << focus->metaObject()->className();
        EXPECT_TRUE(focus->focusPolicy() & Qt::TabFocus) << focus->metaObject()->className();
    }

    // F7 builds and Esc stops, wherever the focus is.
    auto* outputText = window.OutputPane().findChild<QPlainTextEdit*>();
    ASSERT_NE(outputText, nullptr);
    const std::pair<const char*, QWidget*> places[] = {{"the tree", &window.ProjectTree()},
                                                       {"the grid", &window.PropertiesView().Grid()},
                                                       {"the output", outputText},
                                                       {"an editor", lastFocus}};
    int builds = 0;
    int stops = 0;
    QAction* build = window.Action(views::ID_BUILD_PACKAGE);
    QAction* stop = window.Action(views::ID_STOP_BUILD);
    // Counting the signals shows that one key press triggers the command exactly once. It also
    // catches a key that two actions claim, since Qt then triggers neither.
    QObject::connect(build, &QAction::triggered, build, [&builds] { ++builds; });
    QObject::connect(stop, &QAction::triggered, stop, [&stops] { ++stops; });
    CBuildEndWitness witness(window);
    workspace->Document().AddObserver(witness);
    {
        HeldBuilds held; // each build waits for Esc
        for (const auto& [what, widget] : places) {
            // The counts before the round let each place be checked on its own, whatever the
            // earlier ones added.
            const std::size_t endsBefore = witness.ends.size();
            const int buildsBefore = builds;
            const int stopsBefore = stops;
            widget->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(widget, Qt::Key_F7);
            EXPECT_EQ(builds, buildsBefore + 1) << what;
            // Fatal, because Esc without a running build would test nothing and the places after
            // it would start from a wrong state.
            ASSERT_TRUE(workspace->Document().IsBuilding()) << what;
            EXPECT_TRUE(stop->isEnabled()) << what;
            EXPECT_FALSE(build->isEnabled()) << what;
            // Sent to the same widget as F7, so it has to let both keys through. An editor or grid
            // that kept Esc for itself would leave the build running.
            QTest::keyClick(widget, Qt::Key_Escape);
            EXPECT_EQ(stops, stopsBefore + 1) << what;
            EXPECT_FALSE(workspace->Document().IsBuilding()) << what;
            EXPECT_NE(workspace->Document().LastBuildResult(), 0) << what << ": stopped, not built";
            // The stop waited for the end and its one notice.
            EXPECT_EQ(witness.ends.size(), endsBefore + 1) << what;
            EXPECT_FALSE(stop->isEnabled()) << what;
            EXPECT_TRUE(build->isEnabled()) << what;
        }
    }
    workspace->Document().RemoveObserver(witness);

    // Shift+F10 opens the context menu of the tree, as the menu key does.
    window.ProjectTree().setCurrentIndex(window.ProjectTree().model()->index(0, 0));
    // The key is sent to the tree with a current item, which is what the context menu is opened
    // for.
    window.ProjectTree().setFocus(Qt::OtherFocusReason);
    bool menuShown = false;
    // Started before the key press, because the menu runs its own event loop. The timer fires
    // inside it, notes the menu and closes it; otherwise the press would not return.
    QTimer::singleShot(0, &window, [&menuShown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    QTest::keyClick(&window.ProjectTree(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menuShown);
}

TEST_F(MainWindowTest, EveryControlAScreenReaderMeetsHasAName)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    const model::CProject& project = workspace->Document().Project();
    // Opens an editor for each entry that is not an Android application, so that the controls of
    // the editors are searched along with those of the window.
    for (auto entry = project.Files.begin(); entry != project.Files.end(); ++entry) {
        if (app::EditorForKind(entry->Type) != app::EntryEditor::Android) {
            ASSERT_NE(window.OpenEntryWindow(app::EditorForKind(entry->Type), entry), nullptr);
        }
    }
    EXPECT_EQ(guitest::UnnamedControls(window), QStringList());
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
}

TEST_F(MainWindowTest, WhatsThisExplainsEveryPartOfTheWindowAndItsDialogs)
{
    // A help topic counts as an explanation only if its page exists, so the real site from the
    // build tree is needed here and not a small one.
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    const model::CProject& project = workspace->Document().Project();
    // The editors are opened for the same reason as in the test above: their controls belong to
    // the window only while they are open.
    for (auto entry = project.Files.begin(); entry != project.Files.end(); ++entry) {
        if (app::EditorForKind(entry->Type) != app::EntryEditor::Android) {
            ASSERT_NE(window.OpenEntryWindow(app::EditorForKind(entry->Type), entry), nullptr);
        }
    }
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(window), QStringList());
    // The panes explain themselves; an editor leads to its own topic.
    for (QWidget* pane :
         {static_cast<QWidget*>(&window.ProjectTree()), static_cast<QWidget*>(&window.PropertiesView().Grid()),
          static_cast<QWidget*>(window.OutputPane().findChild<QPlainTextEdit*>())})
        EXPECT_TRUE(guitest::HasWhatsThisText(pane)) << pane->metaObject()->className();
    QStringList editorTopics;
    // Collects the topic of each open editor. A topic taken from the window around it would not be
    // among the ones looked for below.
    for (QMdiSubWindow* editor : window.EditorArea().subWindowList())
        editorTopics.append(qtkit::HelpTopicOf(editor->widget()));
    EXPECT_TRUE(editorTopics.contains(QStringLiteral("addscriptsdialog"))) << editorTopics.join(u' ').toStdString();
    EXPECT_TRUE(editorTopics.contains(QStringLiteral("filepropsdialog_exe"))) << editorTopics.join(u' ').toStdString();

    views::CCustomizeDialog customize(
        window.CommandBars(), [&window](int id) { return window.Action(id); }, &window);
    views::CWindowsListDialog windows(window.EditorArea(), &window);
    // The dialogs need not be shown: the check asks which controls would be visible with their
    // dialog.
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(customize), QStringList());
    EXPECT_EQ(guitest::ControlsWithoutContextHelp(windows), QStringList());

    // What's This on a control without a text of its own opens the topic
    // around it in the help window.
    QWidget& list = customize.Categories();
    // Sends the event What's This mode would send, with the point given both inside the widget and
    // on the screen. Using the event spares the test the mode and its click.
    QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(2, 2), list.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&list, &whatsThis);
    // The list has no text of its own, so the topic is looked up around it and leads to the home
    // page.
    EXPECT_EQ(guitest::ShownHelpTopic(), QStringLiteral("helphome"));
    qtkit::CHelpWindow::Existing()->close();
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No);
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
}

} // namespace

namespace {

// The letter after the one "&" of a menu text that is not "&&", or nothing.
std::optional<QChar> MnemonicOf(const QString& text)
{
    // Stops one short of the end, as a lone "&" there has no letter after it. "Save && E&xit"
    // gives x: the doubled mark is a literal ampersand and is stepped over as a pair.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // In lower case, because the keyboard does not tell "S" from "s" when it picks a menu
        // item.
        return text[i + 1].toLower();
    }
    return std::nullopt;
}

// Every item of `menu` and of its submenus, with what is wrong with it.
void CollectMnemonicFaults(QMenu& menu, const QString& path, QStringList& faults)
{
    // Some menus build their items only as they open. Emitting the signal by hand fills them
    // without showing them, and the check would otherwise see an old or empty list.
    Q_EMIT menu.aboutToShow(); // menus filled as they open
    // Letters have to be unique within one menu only, so each menu, and each submenu through the
    // recursion, starts with a map of its own.
    std::map<QChar, QString> taken;
    for (QAction* action : menu.actions()) {
        // Items that cannot be seen or have no text cannot be picked by a letter, so they neither
        // need one nor take one.
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty())
            continue;
        const QString where = path + u" > " + action->text();
        // The first item to use a letter keeps it. If "&Save" comes before "&Stop", the second is
        // reported with the text of the first, so the message names both sides of the clash.
        const std::optional<QChar> letter = MnemonicOf(action->text());
        if (!letter)
            faults << where + QStringLiteral(": no mnemonic");
        else if (const auto [at, added] = taken.emplace(*letter, action->text()); !added)
            faults << where + QStringLiteral(": mnemonic of ") + at->second;
        // The path grows with each level, so a fault reads like the way a user would take through
        // the menus.
        if (QMenu* sub = action->menu())
            CollectMnemonicFaults(*sub, where, faults);
    }
}

} // namespace

TEST_F(MainWindowTest, EveryMenuItemHasAMnemonicUniqueInItsMenu)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(window.OpenProject(QString::fromStdString(CopyOfDemo().string())));
    // Faults are gathered and reported together at the end, which shows all clashes of a changed
    // menu in one run.
    QStringList faults;
    std::map<QChar, QString> bar;
    for (QAction* top : window.menuBar()->actions()) {
        if (!top->isVisible())
            continue;
        // The titles of the menu bar share one set of letters of their own, separate from those
        // inside the menus.
        const std::optional<QChar> letter = MnemonicOf(top->text());
        if (!letter || !bar.emplace(*letter, top->text()).second)
            faults << top->text() + QStringLiteral(": mnemonic missing or taken in the menu bar");
        if (QMenu* menu = top->menu())
            CollectMnemonicFaults(*menu, top->text(), faults);
    }
    // And every other menu of the window: the tree's context menus among them.
    const QList<QAction*> menuBarItems = window.menuBar()->actions();
    // The search also finds the submenus. Those have a title and were visited through their
    // parents, so only menus without a title that are not in the menu bar are taken as context
    // menus.
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        const bool inTheMenuBar =
            std::any_of(menuBarItems.begin(), menuBarItems.end(), [menu](QAction* top) { return top->menu() == menu; });
        if (!inTheMenuBar && menu->title().isEmpty())
            CollectMnemonicFaults(*menu, QStringLiteral("context menu"), faults);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

namespace {

// A menu as the user finds it on opening it: its items (without their
// mnemonics), "-" for a line, a submenu's items indented under its title.
void DescribeMenu(QMenu& menu, const QString& indent, QStringList& lines)
{
    // Fills the menu as opening it would, before its items are listed.
    Q_EMIT menu.aboutToShow();
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines << indent + QStringLiteral("-");
            continue;
        }
        // text() returns a copy, so taking the marks out here leaves the real label alone.
        QString line = indent + action->text().remove(QLatin1Char('&'));
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" [") + action->shortcut().toString() + QLatin1Char(']');
        lines << line;
        // Each level indents by two more spaces, so the text shows which menu an item belongs to.
        if (action->menu())
            DescribeMenu(*action->menu(), indent + QStringLiteral("  "), lines);
    }
}

} // namespace

TEST_F(MainWindowTest, TheMainMenuIsLaidOutAsTheCommandTableSays)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    // The earlier menu test keeps the mnemonics and skips the separators; this one does the
    // reverse and follows every submenu. A change to the menus usually has to be made in both.
    QStringList lines;
    for (QAction* top : window.menuBar()->actions()) {
        lines << top->text().remove(QLatin1Char('&')) + QLatin1Char(':');
        // Each title of the bar is expected to open a menu, so its menu is used without a check.
        DescribeMenu(*top->menu(), QStringLiteral("  "), lines);
    }
    // The recent projects' list is empty in a fresh profile.
    const char* expected = R"(File:
  Create New Package Project ... [Ctrl+N]
  Open Existing Package Project [Ctrl+O]
  Save Package Project [Ctrl+S]
  Save Project As... [Ctrl+Shift+S]
  Close Package Project
  -
  Import Package as Project ...
  -
  Recent Package Projects
  -
  Exit [Ctrl+Q]
Edit:
  Undo [Ctrl+Z]
  Redo [Ctrl+Y]
View:
  Toolbars
    Main toolbar
    Build Manager
    -
    Customize
  Views
    Project
    Output
    Project Properties
    Problems
  Status Bar
  Theme
    System
    Dark
    -
    Office 2000
    Office 2003
    Office XP
Project:
  Build Package [F7]
  Check Package
  Stop Build [Esc]
  -
  Add Files ...
  Add Folder ...
  Add Android Apk ...
  Add Script ...
  -
  Project Properties
Tools:
  Options ...
Window:
  Cascade
  Windows list
  -
  Tabbed
  Windows
Help:
  Help [F1]
  About Veltrac Crateloom ...)";
    // Compared as one text, so GoogleTest can show the lines that differ. A moved separator, a
    // changed key or a different order all count as a difference.
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected);
}
