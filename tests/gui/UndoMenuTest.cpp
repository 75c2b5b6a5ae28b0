// The Edit menu's Undo and Redo as the window shows them: the step they name,
// their enabled state, the star of the title, and the tree after an undo.

#include "gui/Workspace.h"
#include "model/Project.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/window/Commands.h"
#include "views/window/MainWindow.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using guitest::CopyOfDemo;

// Gives the tests two readings of the window: the undo state, as a snapshot of menu texts and
// title, and the file entries as the tree's model lists them. Readings taken before and after a
// command are compared to show what it changed.
class UndoMenuTest : public guitest::ShownWorkspaceTest {
protected:
    struct Shown {
        QString undo;
        bool undoEnabled;
        QString redo;
        bool redoEnabled;
        bool starred;
    };

    // UpdateCommands runs before the actions are read, or they could still show the state before
    // the last change. The result holds copies, so a later command leaves an earlier snapshot as
    // it was.
    static Shown Commands(views::CMainWindow& window)
    {
        window.UpdateCommands();
        const QAction* undo = window.Action(views::ID_EDIT_UNDO);
        const QAction* redo = window.Action(views::ID_EDIT_REDO);
        return {undo->text(), undo->isEnabled(), redo->text(), redo->isEnabled(),
                window.windowTitle().contains(QLatin1Char('*'))};
    }

    static QModelIndex Files(const QTreeView& tree) { return tree.model()->index(0, 0, tree.model()->index(0, 0)); }

    // The texts come in row order, so comparing two lists checks the place of each entry as well
    // as its presence.
    static QStringList FileItems(const QTreeView& tree)
    {
        QStringList texts;
        const QModelIndex files = Files(tree);
        for (int i = 0; i < tree.model()->rowCount(files); ++i)
            texts.append(tree.model()->index(i, 0, files).data().toString());
        return texts;
    }
};

} // namespace

TEST_F(UndoMenuTest, DeleteUndoAndRedoNameTheirStepAndTheStarFollowsTheSavedState)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    const Shown empty = Commands(window);
    EXPECT_EQ(empty.undo, QStringLiteral("&Undo"));
    EXPECT_FALSE(empty.undoEnabled);
    EXPECT_FALSE(empty.redoEnabled);
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(CopyOfDemo())));
    EXPECT_FALSE(Commands(window).undoEnabled);
    // A copy of an existing entry brings valid values for the fields not set here; the new name
    // and folder tell it apart from its model.
    model::FILELIST extra = document.Project().Files.front();
    extra.FileName = u"extra.txt";
    extra.DestDir = u"\\Temp\\";
    document.AddEntries({extra}, true);
    ASSERT_TRUE(document.Save());

    const Shown saved = Commands(window);
    EXPECT_EQ(saved.undo, QStringLiteral("&Undo Add Entry")); // a save keeps the history
    EXPECT_FALSE(saved.redoEnabled);
    EXPECT_FALSE(saved.starred);

    QTreeView& tree = window.ProjectTree();
    const QStringList before = FileItems(tree);
    // The demo's five entries and the added one make six, but one of them is not listed under this
    // node.
    ASSERT_EQ(before.size(), 5);
    const QModelIndex files = Files(tree);
    tree.setCurrentIndex(tree.model()->index(0, 0, files));
    // Select adds to the selection instead of replacing it, so rows 0 to 3 end up selected
    // together and one of the five rows is left after the delete.
    for (int i = 0; i < 4; ++i)
        tree.selectionModel()->select(tree.model()->index(i, 0, files), QItemSelectionModel::Select);
    QTest::keyClick(&tree, Qt::Key_Delete);

    ASSERT_EQ(FileItems(tree).size(), 1);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Deleted 4 entries. Press Ctrl+Z to undo."));
    const Shown deleted = Commands(window);
    // The four entries went with one key press and form one step, so a single undo has to bring
    // them all back.
    EXPECT_EQ(deleted.undo, QStringLiteral("&Undo Delete 4 Entries"));
    EXPECT_TRUE(deleted.undoEnabled);
    EXPECT_FALSE(deleted.redoEnabled);
    EXPECT_TRUE(deleted.starred);

    window.RunCommand(views::ID_EDIT_UNDO);
    EXPECT_EQ(FileItems(tree), before); // each back in its place
    const Shown undone = Commands(window);
    EXPECT_EQ(undone.redo, QStringLiteral("&Redo Delete 4 Entries"));
    EXPECT_TRUE(undone.redoEnabled);
    // The star and the undo state are independent: the added entry can still be undone here, yet
    // the title has no star because that entry was already saved.
    EXPECT_EQ(undone.undo, QStringLiteral("&Undo Add Entry"));
    EXPECT_FALSE(undone.starred); // back at the saved state

    window.RunCommand(views::ID_EDIT_REDO);
    EXPECT_EQ(FileItems(tree).size(), 1);
    EXPECT_TRUE(Commands(window).starred);

    model::CProject values = document.Project();
    values.VersionStr = u"2.0";
    // The properties are handed over as a whole, but just the version differs from the document's
    // own, and the step is named after that field.
    document.SetProperties(values);
    EXPECT_EQ(Commands(window).undo, QStringLiteral("&Undo Change Version String"));
    document.Close();
}

TEST_F(UndoMenuTest, TheKeysOfUndoRedoAndExit)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    // The whole list is compared, so an extra key fails too. For Redo the order counts as well,
    // since Qt treats the first shortcut as the primary one.
    EXPECT_EQ(window.Action(views::ID_EDIT_UNDO)->shortcuts(),
              QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    EXPECT_EQ(
        window.Action(views::ID_EDIT_REDO)->shortcuts(),
        (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    EXPECT_EQ(window.Action(views::ID_APP_EXIT)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST_F(UndoMenuTest, AScriptEditorWithTheFocusUndoesItsOwnTyping)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(CopyOfDemo())));
    window.activateWindow(); // the window's keys reach an active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A change of the project first, which Ctrl+Z in the editor must leave alone.
    document.DeleteEntries({document.Project().Files.cbegin()});
    // Looked up after the deletion, so the iterator belongs to the list as it is now. The test
    // relies on the demo ending with a post-install script.
    const auto script = std::prev(document.Project().Files.cend());
    ASSERT_EQ(script->Type, model::KIND_POST_INSTALL);
    document.OpenEntryView(script);
    auto* editor = window.findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    const QString before = editor->toPlainText();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("rem typed"));
    // Proves that the keys arrived; otherwise the comparison after Ctrl+Z would hold even if
    // nothing had been typed.
    ASSERT_NE(editor->toPlainText(), before);

    // The window's Undo action has the same shortcut, so the focused editor must get the key
    // first. One press takes back all nine characters, which the editor joined into one step.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);

    EXPECT_EQ(editor->toPlainText(), before);
    EXPECT_EQ(document.Project().Files.size(), 4U); // the deleted entry stays deleted
    EXPECT_EQ(document.UndoText(), u"Delete Entry");

    // Elsewhere the same key undoes the project's change.
    window.ProjectTree().setFocus();
    // With the focus on the tree the key reaches the window's Undo, and the count goes from 4 back
    // to 5.
    QTest::keyClick(&window.ProjectTree(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.Project().Files.size(), 5U);
    document.Close();
}

TEST_F(UndoMenuTest, SaveProjectAsGoesOnWithTheCopyUnderItsNameAndRefusesASource)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    app::CCrateloomDoc& document = workspace->Document();
    const std::filesystem::path original = CopyOfDemo();
    ASSERT_TRUE(window.OpenProject(guitest::QtPath(original)));
    const std::string originalBytes = testsupport::ReadFile(original);

    // Over one of the project's own files: refused, with a message.
    const std::filesystem::path source = original.parent_path() / "files" / "readme.txt";
    const std::string sourceBytes = testsupport::ReadFile(source);
    // The chosen path and the answer to the message are queued before the command, because it asks
    // for both while it runs.
    qtkit::CPromptHooks::QueueChoice({guitest::QtPath(source)});
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    window.RunCommand(views::ID_FILE_SAVE_AS);
    EXPECT_EQ(testsupport::ReadFile(source), sourceBytes);
    // A refusal must leave the document on its old path as well as the source file untouched.
    EXPECT_EQ(document.PathName(), original.u16string());
    const QStringList texts = qtkit::CPromptHooks::TakeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("is a source of this project"))) << texts[0].toStdString();

    // Makes the document differ from its file and gives it an undo step, so the checks below can
    // show that saving the copy clears the star and empties the history.
    document.DeleteEntries({document.Project().Files.cbegin()});
    const std::filesystem::path copy = testsupport::MakeTempFolder("save-as") / "Shipping.vtp";
    qtkit::CPromptHooks::QueueChoice({guitest::QtPath(copy)});
    window.RunCommand(views::ID_FILE_SAVE_AS);
    EXPECT_EQ(document.PathName(), copy.u16string());
    EXPECT_FALSE(window.windowTitle().contains(QLatin1Char('*')));
    // The deletion went into the copy alone; the file the project was opened from keeps its bytes.
    EXPECT_EQ(testsupport::ReadFile(original), originalBytes);
    window.UpdateCommands();
    // Unlike a plain save, which keeps the history, going on with the copy starts without one.
    EXPECT_FALSE(window.Action(views::ID_EDIT_UNDO)->isEnabled());
    document.Close();
}
