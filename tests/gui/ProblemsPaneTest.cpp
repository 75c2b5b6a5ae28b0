// The Problems pane in the window: what it lists as the project changes, and
// where a problem leads.

#include "views/window/ProblemsPane.h"
#include "gui/Workspace.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/window/Commands.h"
#include "views/window/MainWindow.h"

#include <QAction>
#include <QDockWidget>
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
