// The Problems pane in the window: what it lists as the project changes, and
// where a problem leads.

#include "views/window/ProblemsPane.h"
#include "gui/Workspace.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/window/Commands.h"
#include "views/window/MainWindow.h"

#include <QAccessible>
#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace {

using guitest::CopyOfDemo;

class ProblemsPaneTest : public guitest::ShownWorkspaceTest {
protected:
    // Waits until the pane has checked the project as it is now, the
    // sources' check on the other thread included.
    static bool Checked(views::CProblemsPane& pane)
    {
        QSignalSpy checked(&pane, &views::CProblemsPane::ProblemsChecked);
        return checked.wait(30'000) && !pane.Checking();
    }

    static QStringList Texts(const views::CProblemsPane& pane)
    {
        QStringList texts;
        for (int row = 0; row < pane.count(); ++row)
            texts.append(pane.item(row)->text());
        return texts;
    }
};

} // namespace

TEST_F(ProblemsPaneTest, ListsTheProblemsAsTheProjectChangesAndLeadsToTheEntry)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    auto* pane = window.findChild<views::CProblemsPane*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->accessibleName().isEmpty());
    auto* dock = window.findChild<QDockWidget*>(QStringLiteral("ProblemsPane"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->accessibleName().isEmpty());

    const std::filesystem::path project = CopyOfDemo();
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(project)));
    ASSERT_TRUE(Checked(*pane));
    EXPECT_EQ(pane->count(), 0) << Texts(*pane).join(u'\n').toStdString();

    // View > Problems shows the pane.
    EXPECT_TRUE(dock->isHidden());
    window.RunCommand(views::ID_VIEW_PROBLEMS_PANE);
    EXPECT_FALSE(dock->isHidden());
    EXPECT_TRUE(window.Action(views::ID_VIEW_PROBLEMS_PANE)->isChecked());

    // Two changes in one turn: an entry given the device path of the first,
    // and one whose source is not there.
    const auto second = std::next(document.Project().Files.cbegin());
    const auto third = std::next(second);
    model::FILELIST twin = *second;
    twin.FileName = document.Project().Files.front().FileName;
    document.ChangeEntry(second, twin);
    model::FILELIST missing = *third;
    missing.Src = u"files\\gone.txt";
    document.ChangeEntry(third, missing);
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 2) << Texts(*pane).join(u'\n').toStdString();
    EXPECT_EQ(pane->Problems()[0].entry, 1);
    EXPECT_TRUE(Texts(*pane)[0].contains(QStringLiteral("same device path")));
    EXPECT_EQ(pane->Problems()[1].entry, 2);
    EXPECT_TRUE(Texts(*pane)[1].contains(QStringLiteral("gone.txt is not there")));

    // The tree marks the two entries, and only them.
    const QAbstractItemModel& tree = *window.ProjectTree().model();
    const QPersistentModelIndex files = tree.index(0, 0, tree.index(0, 0));
    const auto tip = [&](int row) { return tree.index(row, 0, files).data(Qt::ToolTipRole).toString(); };
    EXPECT_TRUE(tip(0).isEmpty());
    EXPECT_TRUE(tip(1).contains(QStringLiteral("same device path")));
    EXPECT_TRUE(tip(2).contains(QStringLiteral("gone.txt is not there")));

    // Enter on the second selects its entry and opens its editor.
    const auto gone = third;
    pane->setFocus();
    pane->setCurrentRow(1);
    QTest::keyClick(pane, Qt::Key_Return);
    const auto selected = window.ProjectTree().SelectedEntries();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected[0].position == gone);
    EXPECT_TRUE(document.HasOpenEntryView(gone));

    // Without those entries the list is empty again.
    document.DeleteEntries({second, third});
    ASSERT_TRUE(Checked(*pane));
    EXPECT_EQ(pane->count(), 0);
    ASSERT_TRUE(files.isValid());
    for (int row = 0; row < tree.rowCount(files); ++row)
        EXPECT_TRUE(tip(row).isEmpty()) << row;
}

// The tree's row of an entry whose source is gone: its icon carries the
// warning sign, drawn for screens at 200 % as well, and a screen reader hears
// the problem; the mark goes with the problem, and comes back with it.
TEST_F(ProblemsPaneTest, TheTreeMarksTheIconOfAnEntryWithAMissingSourceWhileItLasts)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    auto* pane = window.findChild<views::CProblemsPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(CopyOfDemo())));
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 0);

    views::CProjectTreeView& view = window.ProjectTree();
    view.expandAll();
    const QAbstractItemModel& tree = *view.model();
    const QPersistentModelIndex files = tree.index(0, 0, tree.index(0, 0));
    const auto third = std::next(document.Project().Files.cbegin(), 2);
    const QString name = QString::fromStdU16String(third->FileName.str());
    const QPersistentModelIndex row = tree.index(2, 0, files);
    ASSERT_EQ(row.data(Qt::AccessibleTextRole).toString(), name);
    const auto icon = [&] { return row.data(Qt::DecorationRole).value<QIcon>(); };
    const auto image = [](const QIcon& shown) { return shown.pixmap(QSize(16, 16)).toImage(); };
    const QImage plain = image(icon());
    const QImage plainNeighbour = image(tree.index(1, 0, files).data(Qt::DecorationRole).value<QIcon>());
    // What a screen reader hears of the row, as the tree tells it.
    const auto description = [&] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        for (int child = 0; accessible && child < accessible->childCount(); ++child)
            if (QAccessibleInterface* cell = accessible->child(child); cell && cell->text(QAccessible::Name) == name)
                return cell->text(QAccessible::Description);
        return QStringLiteral("(no row named %1)").arg(name);
    };
    EXPECT_TRUE(description().isEmpty()) << description().toStdString();

    const model::FILELIST original = *third;
    model::FILELIST missing = original;
    missing.Src = u"files\\gone.txt";
    QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
    document.ChangeEntry(third, missing);
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 1);
    const auto toldOfDecoration = [&] {
        for (const QList<QVariant>& signal : changed)
            if (signal[0].toModelIndex() == row && signal[2].value<QList<int>>().contains(Qt::DecorationRole))
                return true;
        return false;
    };
    EXPECT_TRUE(toldOfDecoration());
    const QIcon marked = icon();
    EXPECT_NE(image(marked), plain);
    EXPECT_TRUE(marked.availableSizes().contains(QSize(32, 32))) << "drawn for 200 % too";
    EXPECT_TRUE(row.data(Qt::ToolTipRole).toString().contains(QStringLiteral("gone.txt is not there")));
    EXPECT_TRUE(description().contains(QStringLiteral("gone.txt is not there"))) << description().toStdString();
    // Only the row with the problem is marked.
    EXPECT_EQ(image(tree.index(1, 0, files).data(Qt::DecorationRole).value<QIcon>()), plainNeighbour);
    EXPECT_TRUE(tree.index(1, 0, files).data(Qt::AccessibleDescriptionRole).toString().isEmpty());

    // The source back: the plain icon, nothing to hear.
    changed.clear();
    document.ChangeEntry(third, original);
    ASSERT_TRUE(Checked(*pane));
    EXPECT_EQ(pane->count(), 0);
    EXPECT_TRUE(toldOfDecoration());
    EXPECT_EQ(image(icon()), plain);
    EXPECT_TRUE(description().isEmpty()) << description().toStdString();

    // Missing again, then deleted: no row keeps the mark; undone, the entry
    // comes back with its problem and its mark.
    document.ChangeEntry(third, missing);
    ASSERT_TRUE(Checked(*pane));
    document.DeleteEntries({third});
    ASSERT_TRUE(Checked(*pane));
    EXPECT_EQ(pane->count(), 0);
    for (int at = 0; at < tree.rowCount(files); ++at)
        EXPECT_TRUE(tree.index(at, 0, files).data(Qt::AccessibleDescriptionRole).toString().isEmpty()) << at;
    document.Undo();
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 1);
    const QModelIndex back = tree.index(2, 0, files);
    ASSERT_EQ(back.data(Qt::AccessibleTextRole).toString(), name);
    EXPECT_EQ(image(back.data(Qt::DecorationRole).value<QIcon>()), image(marked));
}

// "Problems" first shows in half of the bottom row beside "Output"; the width
// the user gives it wins from then on, in this project and the next.
TEST_F(ProblemsPaneTest, FirstShownTheProblemsShareTheBottomRowThenKeepTheUsersWidth)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    window.resize(1200, 800);
    const QString project = guitest::QtPath(CopyOfDemo());
    ASSERT_TRUE(window.OpenProject(project));
    QDockWidget& output = window.PaneWindow(views::Pane::Output);
    QDockWidget& problems = window.PaneWindow(views::Pane::Problems);
    // The docks take the sizes asked for when the window lays them out.
    const auto layOut = [&] { window.layout()->activate(); };

    window.RunCommand(views::ID_VIEW_PROBLEMS_PANE);
    layOut();
    EXPECT_EQ(window.dockWidgetArea(&problems), Qt::BottomDockWidgetArea);
    EXPECT_EQ(problems.y(), output.y());
    EXPECT_NEAR(problems.width(), output.width(), 16);

    // The user's narrower pane stays narrow when shown again, and after the
    // project closed and opened again.
    window.resizeDocks({&output, &problems}, {900, 300}, Qt::Horizontal);
    layOut();
    const int chosen = problems.width();
    ASSERT_LT(chosen, output.width() / 2);
    const auto hideAndShow = [&] {
        window.RunCommand(views::ID_VIEW_PROBLEMS_PANE);
        EXPECT_TRUE(problems.isHidden());
        window.RunCommand(views::ID_VIEW_PROBLEMS_PANE);
        EXPECT_FALSE(problems.isHidden());
        layOut();
    };
    hideAndShow();
    EXPECT_NEAR(problems.width(), chosen, 16);

    window.RunCommand(views::ID_VIEW_PROBLEMS_PANE); // closed when the project closes
    window.RunCommand(views::ID_FILE_CLOSE);
    EXPECT_TRUE(problems.isHidden());
    ASSERT_TRUE(window.OpenProject(project));
    EXPECT_TRUE(problems.isHidden());
    window.RunCommand(views::ID_VIEW_PROBLEMS_PANE);
    layOut();
    // Not split again (the window restores a hidden pane's width only
    // roughly).
    EXPECT_LT(problems.width(), output.width() / 2);
}

TEST_F(ProblemsPaneTest, BuildWithProblemsOffersToShowThemInstead)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    auto* pane = window.findChild<views::CProblemsPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(CopyOfDemo())));
    const auto second = std::next(document.Project().Files.cbegin());
    model::FILELIST twin = *second;
    twin.FileName = document.Project().Files.front().FileName;
    document.ChangeEntry(second, twin);
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 1);

    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Yes);
    window.RunCommand(views::ID_BUILD_PACKAGE);

    const QStringList asked = qtkit::CPromptHooks::TakeTexts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("1 problems"))) << asked[0].toStdString();
    EXPECT_FALSE(document.IsBuilding());
    EXPECT_FALSE(window.findChild<QDockWidget*>(QStringLiteral("ProblemsPane"))->isHidden());
}

// A project larger than one turn's share of entries is checked over several
// turns; a Build asks about the project as it is at that moment, the checks
// still under way or not.
TEST_F(ProblemsPaneTest, ALargeProjectIsCheckedInTurnsAndBuildAsksAboutItAsItIsNow)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    auto* pane = window.findChild<views::CProblemsPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(CopyOfDemo())));
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 0);
    const model::FILELIST first = document.Project().Files.front();
    const auto before = static_cast<int>(document.Project().Files.size());

    // Each in a folder of its own; the last has the device path of the
    // first entry, found only in the last turn.
    std::vector<model::FILELIST> added;
    const int count = 2 * static_cast<int>(views::CProblemsPane::kEntriesPerTurn) + 10;
    for (int i = 0; i < count; ++i) {
        model::FILELIST entry = first;
        entry.DestDir = u"\\Many\\" + std::u16string(QString::number(i).toStdU16String()) + u"\\";
        added.push_back(entry);
    }
    added.back().Src = u"files\\settings.reg";
    added.back().DestDir = first.DestDir;
    document.AddEntries(added, true);
    ASSERT_EQ(static_cast<int>(document.Project().Files.size()), before + count);
    EXPECT_TRUE(pane->Checking());
    ASSERT_TRUE(Checked(*pane));
    ASSERT_EQ(pane->count(), 1) << Texts(*pane).join(u'\n').toStdString();
    EXPECT_EQ(pane->Problems()[0].entry, before + count - 1);
    EXPECT_TRUE(Texts(*pane)[0].contains(QStringLiteral("same device path")));

    // A source that goes missing, and Build at once, in the same turn.
    const auto changed = std::next(document.Project().Files.cbegin(), before);
    model::FILELIST missing = *changed;
    missing.Src = u"files\\gone.txt";
    document.ChangeEntry(changed, missing);
    EXPECT_TRUE(pane->Checking());
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Yes);
    window.RunCommand(views::ID_BUILD_PACKAGE);
    const QStringList asked = qtkit::CPromptHooks::TakeTexts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("2 problems"))) << asked[0].toStdString();
    EXPECT_FALSE(document.IsBuilding());
    ASSERT_EQ(pane->count(), 2) << Texts(*pane).join(u'\n').toStdString();
    EXPECT_EQ(pane->Problems()[0].entry, before);
    EXPECT_TRUE(Texts(*pane)[0].contains(QStringLiteral("gone.txt is not there")));

    // What the checks still out bring back changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->Checking(); }, 30'000));
    EXPECT_EQ(pane->count(), 2);
}
