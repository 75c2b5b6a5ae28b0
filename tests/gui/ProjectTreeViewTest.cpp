/*
 * Drives a live project tree widget with mouse clicks, key presses and document calls, then
 * compares its rows, written out as text, with the expected ones. A fixture opens a small project
 * in a temporary folder, builds the tree on that document and shows it. Helpers add entries to the
 * document, not to the tree, so a row that appears proves the tree followed the document's change.
 * Checks read back through the model's roles, the selection and a test user interface that records
 * messages and opened editors. Tests that change stored settings put them back themselves, since
 * those live outside the fixture.
 */
#include "views/tree/ProjectTreeView.h"

#include "app/OutputSink.h"
#include "model/Project.h"
#include "platform/Path.h"
#include "qtkit/HelpTopic.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"
#include "tests/gui/TestUserInterface.h"
#include "views/tree/ProjectImages.h"
#include "views/tree/TreeFilterBox.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using platform::FromFsPath;

namespace {

// The document needs a sink to write to, but no test here looks at output, so whatever arrives is
// dropped.
class NullOutput final : public app::IOutputSink {
public:
    void Append(std::u16string_view) override {}
    void Clear() override {}
};

// A row's name as a screen reader reads it: without the isolation marks that
// the tree shows a name in.
QString SpokenText(const QModelIndex& index)
{
    // Whether the role is valid decides, not whether its text is empty: an empty accessible text
    // is returned as it is, and only a row that gives none at all falls back to its display text.
    const QVariant spoken = index.data(Qt::AccessibleTextRole);
    return spoken.isValid() ? spoken.toString() : index.data().toString();
}

// The tree as text: "Name[Folder[item,item],Folder[...]]", expanded or not;
// names as a screen reader reads them.
QString Dump(const QModelIndex& index)
{
    // Recurses through the model and never asks the view, so collapsed and filtered rows are in
    // the text too. Filter tests need ShownDump instead.
    QString text = SpokenText(index);
    const QAbstractItemModel& model = *index.model();
    // A row without children gets no brackets, so an entry and an empty folder look alike: "Demo"
    // alone means a project with no folders below it.
    if (model.rowCount(index) == 0)
        return text;
    text += u'[';
    for (int i = 0; i < model.rowCount(index); ++i)
        text += (i ? QStringLiteral(",") : QString()) + Dump(model.index(i, 0, index));
    return text + u']';
}

// Joins the top rows with a bar, so a second root would show up as "Demo|..." and fail a
// comparison, and a model without rows gives an empty text.
QString Dump(const QTreeView& tree)
{
    QStringList top;
    for (int i = 0; i < tree.model()->rowCount(); ++i)
        top << Dump(tree.model()->index(i, 0));
    return top.join(u'|');
}

QFont FontOf(const QModelIndex& index)
{
    return index.data(Qt::FontRole).value<QFont>();
}

QIcon IconOf(const QModelIndex& index)
{
    return index.data(Qt::DecorationRole).value<QIcon>();
}

// GoogleTest builds a fresh fixture for each test, so entries, selection and recorded calls never
// carry over from one test to the next.
class ProjectTreeTest : public ::testing::Test {
protected:
    // The order matters: the project file must exist before the document opens it, and the
    // document is open before the tree is built on it. A failed ASSERT here ends SetUp, and
    // GoogleTest then skips the test body, so no test runs on a missing tree.
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("tree");
        const fs::path project = folder / "Demo.vtp";
        testsupport::WriteFile(project, "[Info]\r\nName=Demo\r\nBuildDir=" + (folder / "checked/").string() +
                                            "\r\nWrapDir=" + (folder / "built/").string() +
                                            "\r\nFile=Demo.pcg\r\nOsver=5.0-6.0\r\nPlatform=PPC\r\nProcessor=ALL\r\n");
        ASSERT_TRUE(document.Open(FromFsPath(project)));
        tree = std::make_unique<views::CProjectTreeView>(
            document,
            [this](views::TreeMenu kind) -> QMenu* {
                // Only the kind of menu asked for is recorded and no menu is handed back, so tests
                // check the choice without a popup.
                menusAsked.push_back(kind);
                return nullptr;
            },
            nullptr);
        // Evaluated at the time of the call, so the test interface reports the selection as it is
        // then, not as it was during SetUp.
        ui.selection = [this] { return tree->SelectedEntries(); };
        // Clicks are aimed at row rectangles, so the widget needs a real size and must be shown.
        // The height also limits how many rows a test can reach by clicking.
        tree->resize(300, 400);
        tree->show();
    }

    // Writes a real file first, then adds an entry made from it. The returned position is the last
    // element of the list, which relies on AddEntries appending. Tests keep such positions while
    // other entries come and go.
    app::Position AddFile(const std::string& name)
    {
        const fs::path path = folder / name;
        testsupport::WriteFile(path, "data");
        const auto made = model::MakeFileEntry(FromFsPath(path), u"\\temp\\", model::FL_FORCE_COPY);
        document.AddEntries({made.entry}, true);
        return std::prev(document.Project().Files.end());
    }

    // Unlike AddFile this writes nothing to disk: the path is only recorded in the entry. The kind
    // decides the row's name, so several scripts can share the one path.
    app::Position AddScript(std::uint8_t kind)
    {
        return document.AddScriptEntry(FromFsPath(folder / "scripts" / "s.cmd"), kind);
    }

    QModelIndex Root() const { return tree->model()->index(0, 0); }

    QModelIndex Item(const QString& path) const
    {
        // "Demo", "Demo/File Info", "Demo/File Info/a.txt".
        const QStringList parts = path.split(u'/');
        const QAbstractItemModel& model = *tree->model();
        QModelIndex item = Root();
        for (qsizetype i = 1; item.isValid() && i < parts.size(); ++i) {
            QModelIndex next;
            for (int c = 0; c < model.rowCount(item) && !next.isValid(); ++c)
                if (SpokenText(model.index(c, 0, item)) == parts[i])
                    next = model.index(c, 0, item);
            item = next;
        }
        return item;
    }

    // Sends the click to the viewport, where the rows are painted, at the middle of the row. The
    // row must be on screen with its parents expanded, otherwise its rectangle is empty and the
    // click hits something else. The ASSERT only leaves this helper; the calling test runs on with
    // the failure recorded.
    void Click(const QString& path, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex item = Item(path);
        ASSERT_TRUE(item.isValid()) << path.toStdString();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(item).center());
    }

    // Sorted, so the result does not depend on the order of clicking. Expected lists must be in
    // sorted order as well; the order of selection is checked through SelectedEntries instead.
    QStringList SelectedTexts() const
    {
        QStringList texts;
        for (const QModelIndex& item : tree->selectionModel()->selectedIndexes())
            texts << SpokenText(item);
        texts.sort();
        return texts;
    }

    fs::path folder;
    guitest::CTestUserInterface ui;
    NullOutput output;
    // Takes references to the two members above, which therefore have to be declared, and so
    // constructed, before it.
    app::CCrateloomDoc document{ui, output};
    std::vector<views::TreeMenu> menusAsked;
    // Declared last and so destroyed first, while the document it was built on still exists.
    std::unique_ptr<views::CProjectTreeView> tree;
};

} // namespace

TEST_F(ProjectTreeTest, FoldersComeWithTheirFirstEntryAndFilesAreListedFirst)
{
    EXPECT_EQ(Dump(*tree), u"Demo");
    EXPECT_TRUE(FontOf(Root()).bold());

    // The script comes first on purpose: File Info must still be listed above Scripts once a file
    // arrives. Within a folder the order is that of adding, hence b.txt before a.txt.
    AddScript(model::KIND_POST_INSTALL);
    EXPECT_EQ(Dump(*tree), u"Demo[Scripts[Post-Install]]");
    AddFile("b.txt");
    AddFile("a.txt");
    AddScript(model::KIND_MAIN); // generated kinds have no name, but are scripts
    // The comma before the closing bracket is the second script's row, whose name is empty.
    const QString expected = QStringLiteral("Demo[File Info[b.txt,a.txt],Scripts[Post-Install,]]");
    EXPECT_EQ(Dump(*tree), expected);

    // A reload must give the same rows again and leave the folder expanded, though nothing in the
    // document changed.
    document.UpdateAllViews(app::HINT_RELOAD);
    EXPECT_EQ(Dump(*tree), expected);
    EXPECT_TRUE(tree->isExpanded(Item(QStringLiteral("Demo/File Info"))));

    document.Close();
    EXPECT_EQ(tree->model()->rowCount(), 0);
}

TEST_F(ProjectTreeTest, RemovedEntriesTakeTheirEmptyFolderAlong)
{
    const app::Position a = AddFile("a.txt");
    const app::Position b = AddFile("b.txt");
    const app::Position script = AddScript(model::KIND_PRE_INSTALL);
    document.DeleteEntries({a});
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[b.txt],Scripts[Pre-Install]]");
    // One call empties both folders, so both rows have to go. Position b is used after a was
    // deleted, which works only because removing one entry leaves the others' positions valid.
    document.DeleteEntries({b, script});
    EXPECT_EQ(Dump(*tree), u"Demo");
    // A folder that was taken away must come back with the next entry.
    AddFile("c.txt");
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[c.txt]]");
}

TEST_F(ProjectTreeTest, ChangedEntriesAndPropertiesShowTheirNewTextEvenWhenCollapsed)
{
    const app::Position a = AddFile("a.txt");
    const app::Position script = AddScript(model::KIND_PRE_UNINSTALL);
    // Collapsed first, so the new name has to reach rows that are not on screen.
    tree->collapse(Item(QStringLiteral("Demo/File Info")));

    model::FILELIST renamed = *a;
    renamed.FileName = u"renamed.txt";
    document.ChangeEntry(a, renamed);
    model::FILELIST scriptChanged = *script;
    // Only the script's source changes here. Its row keeps the text Pre-UnInstall, because a
    // script is named by its kind and not by its path.
    scriptChanged.Src = u"elsewhere.cmd";
    document.ChangeEntry(script, scriptChanged);
    model::CProject properties = document.Project();
    properties.Name = u"Renamed";
    document.SetProperties(properties);

    EXPECT_EQ(Dump(*tree), u"Renamed[File Info[renamed.txt],Scripts[Pre-UnInstall]]");
}

TEST_F(ProjectTreeTest, SelectionStaysAmongSiblings)
{
    AddFile("a.txt");
    AddFile("b.txt");
    AddScript(model::KIND_PRE_INSTALL);
    AddScript(model::KIND_POST_INSTALL);
    // One click of a case: the row to hit and the keys held down during it.
    struct Step {
        const char* path;
        Qt::KeyboardModifiers modifiers;
    };
    // Clicks are made in order, then the selection is compared. The names in selected must be
    // sorted, as SelectedTexts sorts its result.
    struct Case {
        std::vector<Step> steps;
        std::vector<const char*> selected;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // In all cases the last clicked row decides the level, and rows with another parent drop out.
    // The Shift case spans a.txt, b.txt, Scripts and Pre-Install on screen; only Pre-Install
    // shares the clicked row's parent, so it alone remains.
    const Case cases[] = {
        {{{"Demo/File Info/a.txt", {}}, {"Demo/File Info/b.txt", ctrl}}, {"a.txt", "b.txt"}},
        {{{"Demo/File Info/a.txt", {}}, {"Demo/Scripts/Pre-Install", ctrl}}, {"Pre-Install"}},
        {{{"Demo/File Info/a.txt", {}}, {"Demo/File Info", ctrl}}, {"File Info"}},
        {{{"Demo/File Info", {}}, {"Demo/Scripts", ctrl}}, {"File Info", "Scripts"}},
        {{{"Demo", {}}, {"Demo/Scripts/Post-Install", ctrl}}, {"Post-Install"}},
        {{{"Demo/Scripts/Pre-Install", {}}, {"Demo", ctrl}}, {"Demo"}},
        // A range across levels keeps the clicked item's siblings only.
        {{{"Demo/File Info/a.txt", {}}, {"Demo/Scripts/Pre-Install", Qt::ShiftModifier}}, {"Pre-Install"}},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left selected, so a case cannot pass on old rows.
        tree->clearSelection();
        for (const Step& step : c.steps)
            Click(QString::fromUtf8(step.path), step.modifiers);
        QStringList expected;
        for (const char* text : c.selected)
            expected << QString::fromUtf8(text);
        EXPECT_EQ(SelectedTexts(), expected) << c.steps.back().path;
    }
}

TEST_F(ProjectTreeTest, SelectedEntriesComeLastSelectedFirst)
{
    const app::Position a = AddFile("a.txt");
    const app::Position b = AddFile("b.txt");
    const app::Position c = AddFile("c.txt");
    // Clicked b, c, a, so the entries must come back as a, c, b: neither the project's order nor
    // the order of the clicks.
    Click(QStringLiteral("Demo/File Info/b.txt"));
    Click(QStringLiteral("Demo/File Info/c.txt"), Qt::ControlModifier);
    Click(QStringLiteral("Demo/File Info/a.txt"), Qt::ControlModifier);
    const auto selection = tree->SelectedEntries();
    ASSERT_EQ(selection.size(), 3U);
    EXPECT_TRUE(selection[0].position == a && selection[1].position == c && selection[2].position == b);
    EXPECT_FALSE(selection[0].fixedItem);
    EXPECT_FALSE(tree->SingleEntrySelected());
    EXPECT_TRUE(tree->CurrentIsEntry());

    // A plain click on the folder replaces the three files. The folder still yields one element,
    // marked as a fixed item, so callers must check that flag before treating an element as an
    // entry.
    Click(QStringLiteral("Demo/File Info"));
    ASSERT_EQ(tree->SelectedEntries().size(), 1U);
    EXPECT_TRUE(tree->SelectedEntries()[0].fixedItem);
    EXPECT_FALSE(tree->CurrentIsEntry());
}

TEST_F(ProjectTreeTest, DeleteKeyRemovesSelectedEntriesWithoutAskingAndNeverFixedItems)
{
    AddFile("a.txt");
    AddFile("b.txt");
    AddFile("c.txt");
    AddScript(model::KIND_PRE_INSTALL);

    const QString before = Dump(*tree);
    Click(QStringLiteral("Demo"));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    Click(QStringLiteral("Demo/Scripts"));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    // Scripts are kept in the same list as files, so three files and one script make four.
    EXPECT_EQ(document.Project().Files.size(), 4U);
    EXPECT_EQ(Dump(*tree), before);

    Click(QStringLiteral("Demo/File Info/a.txt"));
    Click(QStringLiteral("Demo/File Info/c.txt"), Qt::ControlModifier);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[b.txt],Scripts[Pre-Install]]");
    ASSERT_EQ(document.Project().Files.size(), 2U);
    // With a.txt and c.txt gone the list holds b.txt and the script, and b.txt is in front because
    // it was added earlier.
    EXPECT_EQ(document.Project().Files.front().FileName.str(), u"b.txt");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProjectTreeTest, AfterADeleteTheNewCurrentItemIsSelectedSoTheNextDeleteRemovesIt)
{
    AddFile("a.txt");
    AddFile("b.txt");
    AddScript(model::KIND_PRE_INSTALL);
    Click(QStringLiteral("Demo/File Info/a.txt"));
    // From here on no click is made. The second Delete can only work if the tree itself selected
    // b.txt after the first one.
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[b.txt],Scripts[Pre-Install]]");
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("b.txt")}));
    ASSERT_TRUE(tree->currentIndex().isValid());
    EXPECT_TRUE(tree->selectionModel()->isSelected(tree->currentIndex()));

    // The Files folder goes with its last entry: the root takes over.
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), u"Demo[Scripts[Pre-Install]]");
    EXPECT_EQ(tree->currentIndex(), Item(QStringLiteral("Demo")));
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("Demo")}));
}

TEST_F(ProjectTreeTest, ABatchAndAnUndoneDeleteShowTheirEntriesInTheirPlaces)
{
    AddFile("a.txt");
    std::vector<model::FILELIST> batch;
    for (const char* name : {"b.txt", "c.txt"}) {
        testsupport::WriteFile(folder / name, "data");
        batch.push_back(model::MakeFileEntry(FromFsPath(folder / name), u"\\temp\\", model::FL_FORCE_COPY).entry);
    }
    // The script goes between the two files, so the project's order is a, b, script, c. File Info
    // must still show b and c next to each other: a row number within a folder is not an index
    // into the project's list.
    batch.insert(batch.begin() + 1, model::MakeScriptEntry(FromFsPath(folder / "p.cmd"), model::KIND_POST_INSTALL));
    document.AddEntries(batch, true);
    const QString whole = QStringLiteral("Demo[File Info[a.txt,b.txt,c.txt],Scripts[Post-Install]]");
    EXPECT_EQ(Dump(*tree), whole);

    // The window learns of the selection change a delete makes once, after it.
    QSignalSpy selectionTold(tree.get(), &views::CProjectTreeView::SelectionChanged);
    Click(QStringLiteral("Demo/File Info/a.txt"));
    Click(QStringLiteral("Demo/File Info/c.txt"), Qt::ControlModifier);
    // The two clicks above also change the selection. Clearing the spy leaves only the signals
    // caused by the Delete key, which removes two rows and selects a third yet must tell of it
    // once.
    selectionTold.clear();
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[b.txt],Scripts[Post-Install]]");
    EXPECT_EQ(selectionTold.count(), 1);
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("b.txt")}));

    // The undo has to put a.txt before b.txt and c.txt after it, two separate places in the
    // folder, and the redo has to take both out again.
    document.Undo();
    EXPECT_EQ(Dump(*tree), whole);
    document.Redo();
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[b.txt],Scripts[Post-Install]]");
}

TEST_F(ProjectTreeTest, ContextMenuDependsOnTheCurrentItem)
{
    AddFile("a.txt");
    AddScript(model::KIND_PRE_INSTALL);
    struct Case {
        const char* path;
        views::TreeMenu menu;
    };
    const Case cases[] = {
        {"Demo", views::TreeMenu::Project},
        {"Demo/File Info", views::TreeMenu::Files},
        {"Demo/File Info/a.txt", views::TreeMenu::Files},
        {"Demo/Scripts", views::TreeMenu::Scripts},
        {"Demo/Scripts/Pre-Install", views::TreeMenu::Scripts},
    };
    for (const Case& c : cases) {
        menusAsked.clear();
        tree->setCurrentIndex(Item(QString::fromUtf8(c.path)));
        // The event has the same position for every case, so only the current item set just before
        // can make the difference.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), tree->viewport()->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(tree->viewport(), &event);
        ASSERT_EQ(menusAsked.size(), 1U) << c.path;
        EXPECT_EQ(menusAsked[0], c.menu) << c.path;
    }

    menusAsked.clear();
    // With the project closed the tree has no rows, and a request for a context menu must not ask
    // for any kind of menu.
    document.Close();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), tree->viewport()->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(tree->viewport(), &event);
    EXPECT_TRUE(menusAsked.empty());
}

TEST_F(ProjectTreeTest, DoubleClickOpensTheEntrysEditorOnly)
{
    const app::Position file = AddFile("a.txt");
    const app::Position script = AddScript(model::KIND_POST_UNINSTALL);
    for (const char* fixed : {"Demo", "Demo/File Info", "Demo/Scripts"}) {
        const QModelIndex item = Item(QString::fromUtf8(fixed));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
        // A double click on a folder row can fold it in a QTreeView. Expanding it again keeps the
        // rows below on screen for the double clicks that follow.
        tree->expand(item);
    }
    EXPECT_TRUE(ui.views.empty());

    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                       tree->visualRect(Item(QStringLiteral("Demo/File Info/a.txt"))).center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                       tree->visualRect(Item(QStringLiteral("Demo/Scripts/Post-Uninstall"))).center());
    // One editor per entry, in the order opened: the file's first, then the script's, each with
    // the editor that suits its entry.
    ASSERT_EQ(ui.views.size(), 2U);
    EXPECT_TRUE(ui.views.front().position == file);
    EXPECT_EQ(ui.views.front().editor, app::EntryEditor::File);
    EXPECT_TRUE(ui.views.back().position == script);
    EXPECT_EQ(ui.views.back().editor, app::EntryEditor::Script);

    // Opening again brings the same window forward.
    Click(QStringLiteral("Demo/File Info/a.txt"));
    // Return takes the same way as a double click. The count stays at two and the file's editor,
    // the first one, is activated once.
    QTest::keyClick(tree.get(), Qt::Key_Return);
    EXPECT_EQ(ui.views.size(), 2U);
    EXPECT_EQ(ui.views.front().activations, 1);
}

TEST_F(ProjectTreeTest, F1OpensTheHomeTopic)
{
    // A site on a server: the topic's address is opened as it is.
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u"https://help.example.com"));
    // The opener below writes into this local list by reference, so it must be removed before the
    // test returns.
    std::vector<QUrl> opened;
    qtkit::SetHelpOpenerForTests([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QTest::keyClick(tree.get(), Qt::Key_F1);
    // Opener and setting are put back before the checks on the result: a failing ASSERT returns at
    // once and would leave both in place for later tests.
    qtkit::SetHelpOpenerForTests({});
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_TRUE(opened[0].toString().endsWith(u"/vt/help/v14.1/en/crateloom/helpindex.html?helpid=helphome"))
        << opened[0].toString().toStdString();
}

TEST_F(ProjectTreeTest, AppearanceComesFromTheProjectSettings)
{
    // The values are background, text colour, font family and point size. Storing them does not
    // touch the tree, which takes them over in ApplyAppearance.
    ASSERT_TRUE(settings::SetViewSettings(2, {settings::Rgb(10, 20, 30), settings::Rgb(200, 100, 50), u"Serif", 14}));
    tree->ApplyAppearance();
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(tree->palette().color(QPalette::Text), QColor(200, 100, 50));
    EXPECT_EQ(tree->font().pointSize(), 14);
    EXPECT_EQ(tree->font().family(), u"Serif");
    // The root's bold font is its own, so it has to be derived anew from the changed font: bold as
    // before, but at 14 points.
    EXPECT_TRUE(FontOf(Root()).bold());
    EXPECT_EQ(FontOf(Root()).pointSize(), 14);
    // The checks above are EXPECTs, which do not end the test, so the defaults are restored even
    // when one fails.
    ASSERT_TRUE(settings::SetViewSettings(2, settings::DefaultViewSettings(2)));
}

TEST_F(ProjectTreeTest, ItemsShowTheirKindsIconAndTheRootTheProgramsCrate)
{
    AddFile("a.txt");
    AddFile("b.exe");
    AddFile("c.TXT");
    AddScript(model::KIND_POST_INSTALL);
    const auto image = [](const QModelIndex& item) { return IconOf(item).pixmap(16).toImage(); };
    const QModelIndex text = Item(QStringLiteral("Demo/File Info/a.txt"));
    const QModelIndex program = Item(QStringLiteral("Demo/File Info/b.exe"));
    const QModelIndex sameKind = Item(QStringLiteral("Demo/File Info/c.TXT"));
    const QModelIndex script = Item(QStringLiteral("Demo/Scripts/Post-Install"));
    // Without this an unknown path would give an invalid index and an empty icon, and the
    // comparisons would fail or pass for the wrong reason.
    ASSERT_TRUE(text.isValid() && program.isValid() && sameKind.isValid() && script.isValid());

    EXPECT_NE(image(text), image(program));
    EXPECT_NE(image(text), image(script));
    // Entries of one kind share one icon, whatever the case of the suffix.
    EXPECT_EQ(IconOf(text).cacheKey(), IconOf(sameKind).cacheKey());
    EXPECT_EQ(image(Root()), views::ProgramIcon().pixmap(16).toImage());
    // The crate is drawn for twice the scale too, not blown up.
    EXPECT_EQ(views::ProgramIcon().pixmap(QSize(16, 16), 2.0).deviceIndependentSize(), QSizeF(16, 16));
    // 16 by 16 at scale 2.0 means 32 by 32 real pixels. QIcon does not enlarge a pixmap beyond
    // what it has, so an icon with only a 16 pixel drawing would fall short here.
    EXPECT_EQ(views::ProgramIcon().pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    EXPECT_EQ(IconOf(program).pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
}

namespace {

// Like Dump, but only the rows the filter leaves on screen.
QString ShownDump(const QTreeView& tree, const QModelIndex& item)
{
    const QString text = SpokenText(item);
    QStringList children;
    for (int i = 0; i < tree.model()->rowCount(item); ++i)
        if (!tree.isRowHidden(i, item))
            children << ShownDump(tree, tree.model()->index(i, 0, item));
    // Brackets depend on the shown children only: a folder whose entries are all filtered out is
    // written like an empty one, as in "Demo[File Info,Scripts]".
    return children.isEmpty() ? text : text + u'[' + children.join(u',') + u']';
}

} // namespace

TEST_F(ProjectTreeTest, FilterKeepsEntriesWhoseNameSourceOrDevicePathHoldTheText)
{
    AddFile("readme.txt");
    testsupport::WriteFile(folder / "original.dat", "data");
    // This entry has three different texts to find it by: source original.dat, name shown.dat and
    // device folder \Windows\Fonts\. Folder and name joined give \Windows\Fonts\shown.dat, which
    // holds "fonts\sh" when case is ignored, though neither part does alone.
    auto renamed = model::MakeFileEntry(FromFsPath(folder / "original.dat"), u"\\Windows\\Fonts\\", 0).entry;
    renamed.FileName = u"shown.dat";
    document.AddEntries({renamed}, true);
    AddScript(model::KIND_PRE_INSTALL);

    const struct {
        const char* filter;
        const char* shown;
    } cases[] = {
        {"", "Demo[File Info[readme.txt,shown.dat],Scripts[Pre-Install]]"},
        {"README", "Demo[File Info[readme.txt],Scripts]"},   // name, any case
        {"original", "Demo[File Info[shown.dat],Scripts]"},  // source only
        {"fonts\\sh", "Demo[File Info[shown.dat],Scripts]"}, // across folder and name
        {"\\temp\\", "Demo[File Info[readme.txt],Scripts]"}, // device folder
        {"install", "Demo[File Info,Scripts[Pre-Install]]"}, // a script by its kind
        {"nothing like it", "Demo[File Info,Scripts]"},      // the folders stay
    };
    for (const auto& c : cases) {
        tree->SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(ShownDump(*tree, Root()), QString::fromUtf8(c.shown)) << c.filter;
    }
    // Two files and a script: filtering hides rows and leaves the project's entries alone.
    EXPECT_EQ(document.Project().Files.size(), 3U);

    // An entry added or renamed meets the filter too.
    tree->SetFilter(QStringLiteral("new"));
    AddFile("new.txt");
    EXPECT_EQ(ShownDump(*tree, Root()), u"Demo[File Info[new.txt],Scripts]");
}

TEST_F(ProjectTreeTest, WithAFilterDeleteRemovesOnlyShownEntriesAndUndoPutsThemBack)
{
    for (const char* name : {"a.txt", "b1.txt", "b2.txt", "c.txt"})
        AddFile(name);
    const QString whole = QStringLiteral("Demo[File Info[a.txt,b1.txt,b2.txt,c.txt]]");

    // A selected entry the filter hides leaves the selection.
    Click(QStringLiteral("Demo/File Info/a.txt"));
    // The filter ignores case, so "B" keeps b1.txt and b2.txt and hides the selected a.txt. Delete
    // then finds no entry selected and all four stay.
    tree->SetFilter(QStringLiteral("B"));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(document.Project().Files.size(), 4U);

    Click(QStringLiteral("Demo/File Info/b1.txt"));
    // Shift with Down extends the selection from b1.txt to the row below it. The hidden a.txt and
    // c.txt must stay out of it and survive the Delete.
    QTest::keyClick(tree.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("b1.txt"), QStringLiteral("b2.txt")}));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[a.txt,c.txt]]");
    EXPECT_EQ(ShownDump(*tree, Root()), u"Demo[File Info]");

    document.Undo();
    EXPECT_EQ(Dump(*tree), whole);
    // The filter is still set while the undo runs, so the rows put back have to be tested against
    // it, and a.txt and c.txt must stay hidden.
    EXPECT_EQ(ShownDump(*tree, Root()), u"Demo[File Info[b1.txt,b2.txt]]");
    tree->SetFilter(QString());
    EXPECT_EQ(ShownDump(*tree, Root()), whole);
}

TEST_F(ProjectTreeTest, CtrlFInTheTreeGoesToTheFilterBoxAndEscapeClearsItAndGoesBack)
{
    AddFile("a.txt");
    AddFile("b.txt");
    // The pane becomes the tree's parent, and a QWidget deletes its children, which would delete
    // the tree a second time after the fixture's own pointer. The guard below is declared after
    // the pane and so runs before the pane's destructor, also when an ASSERT leaves the test
    // early.
    std::unique_ptr<QWidget> pane(views::MakeFilteredTree(*tree, nullptr));
    // The fixture owns the tree: it leaves the pane before the pane goes.
    const auto giveTreeBack = qScopeGuard([this] { tree->setParent(nullptr); });
    auto* box = pane->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), u"Filter entries");
    EXPECT_TRUE(box->isClearButtonEnabled());
    pane->show();
    pane->activateWindow();
    // Keyboard focus exists only in the active window, so the hasFocus checks would fail if the
    // test went on before the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));

    tree->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tree.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    // Typed key by key, without Return: the filter has to follow the text as it changes.
    QTest::keyClicks(box, QStringLiteral("b."));
    EXPECT_EQ(ShownDump(*tree, Root()), u"Demo[File Info[b.txt]]");

    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(tree->hasFocus());
    EXPECT_EQ(ShownDump(*tree, Root()), u"Demo[File Info[a.txt,b.txt]]");
}

TEST_F(ProjectTreeTest, FileOrderSortsTheViewOnlyAndTheProjectKeepsItsOrder)
{
    // Sizes of 4, 8 and 1 bytes and three different device folders, chosen so that the sorted
    // orders differ from the order of adding: b, C, a.
    const struct {
        const char* name;
        const char16_t* deviceFolder;
        std::string data;
    } files[] = {{"b.txt", u"\\Windows\\", "1234"}, {"C.cmd", u"\\Apps\\", "12345678"}, {"a.dat", u"\\Temp\\", "1"}};
    std::vector<model::FILELIST> entries;
    for (const auto& file : files) {
        testsupport::WriteFile(folder / file.name, file.data);
        entries.push_back(model::MakeFileEntry(FromFsPath(folder / file.name), file.deviceFolder, 0).entry);
    }
    document.AddEntries(entries, true);
    AddScript(model::KIND_PRE_INSTALL);
    // Adding entries modified the document. Saving here gives a clean state to compare with, both
    // for IsModified and for the bytes of the file.
    ASSERT_TRUE(document.Save());
    const fs::path saved = folder / "Demo.vtp";
    const std::string bytes = testsupport::ReadFile(saved);

    QMenu* menu = tree->FileOrderMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> orders = menu->actions();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("By Name"), QStringLiteral("a.dat,b.txt,C.cmd")},
        {QStringLiteral("By Device Folder"), QStringLiteral("C.cmd,a.dat,b.txt")},
        {QStringLiteral("By Size"), QStringLiteral("a.dat,b.txt,C.cmd")},
        {QStringLiteral("By Kind"), QStringLiteral("C.cmd,a.dat,b.txt")},
        {QStringLiteral("Project Order"), QStringLiteral("b.txt,C.cmd,a.dat")},
    };
    Click(QStringLiteral("Demo/File Info/b.txt"));
    for (const auto& [text, order] : cases) {
        const auto action =
            std::find_if(orders.begin(), orders.end(), [&](QAction* a) { return a->text().remove(u'&') == text; });
        ASSERT_NE(action, orders.end()) << text.toStdString();
        (*action)->trigger();
        EXPECT_TRUE((*action)->isChecked());
        EXPECT_EQ(Dump(*tree), u"Demo[File Info[" + order + u"],Scripts[Pre-Install]]") << text.toStdString();
        // Rows move but the selection belongs to the entry, so b.txt stays selected wherever it
        // lands.
        EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("b.txt")}));
    }
    EXPECT_FALSE(document.IsModified());
    // Saving again must write the same bytes, which shows that the view's order never reached the
    // project's list.
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(testsupport::ReadFile(saved), bytes);

    // A deleted entry put back by an undo takes its sorted place.
    tree->SetFileOrder(views::FileOrder::Name);
    Click(QStringLiteral("Demo/File Info/b.txt"));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[a.dat,C.cmd],Scripts[Pre-Install]]");
    // In the project b.txt is the first entry; sorted by name it has to return between a.dat and
    // C.cmd.
    document.Undo();
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[a.dat,b.txt,C.cmd],Scripts[Pre-Install]]");
}

TEST_F(ProjectTreeTest, ScatteredDeletesAndTheirUndoKeepEveryRowOnItsEntry)
{
    // Every other file of many goes: more separate runs of rows than the
    // view is told of one by one, so the folder changes in one new layout.
    // The project lists them from the last name to the first.
    std::vector<model::FILELIST> batch;
    QStringList all;
    QStringList kept;
    // Names run from f189.txt down to f100.txt, three digits each, so sorting them as text also
    // sorts them by number. Rows with an even i are deleted later and the 45 odd ones are kept:
    // f188, f186 and so on down to f100.
    for (int i = 0; i < 90; ++i) {
        const std::string name = "f" + std::to_string(189 - i) + ".txt";
        testsupport::WriteFile(folder / name, "data");
        batch.push_back(model::MakeFileEntry(FromFsPath(folder / name), u"\\temp\\", 0).entry);
        all << QString::fromStdString(name);
        if (i % 2 == 1)
            kept << QString::fromStdString(name);
    }
    document.AddEntries(batch, true);
    AddScript(model::KIND_PRE_INSTALL);
    const auto dump = [](const QStringList& files) -> QString {
        return u"Demo[File Info[" + files.join(u',') + u"],Scripts[Pre-Install]]";
    };
    ASSERT_EQ(Dump(*tree), dump(all));
    // Searches the project anew at each call, so it also finds an entry that an undo has put back.
    // An unknown name would give the end of the list; the names used here exist at the time of the
    // call.
    const auto entryNamed = [this](const char* name) {
        return std::find_if(document.Project().Files.begin(), document.Project().Files.end(),
                            [&](const model::FILELIST& entry) { return entry.FileName.str() == FromFsPath(name); });
    };
    tree->MarkProblems({{entryNamed("f188.txt"), QStringLiteral("a problem of f188")}});

    // A plain QModelIndex is not kept up to date by the model, so this one is used only until the
    // Delete below moves the rows.
    const QModelIndex files = Item(QStringLiteral("Demo/File Info"));
    tree->setCurrentIndex(tree->model()->index(40, 0, files)); // f149, which goes
    // Selects through the selection model because most of the 90 rows are off screen and cannot be
    // clicked. Taking rows 0, 2, 4 and so on leaves 45 runs of one row each. The current item
    // stays at row 40, which is among those deleted.
    for (int row = 0; row < 90; row += 2)
        tree->selectionModel()->select(tree->model()->index(row, 0, files), QItemSelectionModel::Select);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(*tree), dump(kept));
    // The mark stays on its entry, the next kept row is the selected one.
    EXPECT_EQ(Item(QStringLiteral("Demo/File Info/f188.txt")).data(Qt::ToolTipRole).toString(), u"a problem of f188");
    EXPECT_EQ(Item(QStringLiteral("Demo/File Info/f189.txt")), QModelIndex());
    // Row 40 is f149 (189 - 40), so the next kept row is 41, f148, and it becomes both current and
    // selected.
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("f148.txt")}));
    EXPECT_EQ(tree->currentIndex(), Item(QStringLiteral("Demo/File Info/f148.txt")));

    document.Undo();
    EXPECT_EQ(Dump(*tree), dump(all));
    EXPECT_EQ(Item(QStringLiteral("Demo/File Info/f188.txt")).data(Qt::ToolTipRole).toString(), u"a problem of f188");
    // f188 moved from row 1 to row 0 and back. A mark tied to the row number would now sit on
    // f189, which therefore must have none.
    EXPECT_TRUE(Item(QStringLiteral("Demo/File Info/f189.txt")).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(tree->SelectEntry(entryNamed("f189.txt")));
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("f189.txt")}));
    document.Redo();
    EXPECT_EQ(Dump(*tree), dump(kept));

    // Sorted, the put-back entries take their sorted places.
    document.Undo();
    // The order changes while the entries are in the project; the redo and undo after it then have
    // to work on sorted rows, which run the opposite way to the project's list.
    tree->SetFileOrder(views::FileOrder::Name);
    document.Redo();
    document.Undo();
    QStringList byName = all;
    byName.sort();
    EXPECT_EQ(Dump(*tree), dump(byName));
}

TEST_F(ProjectTreeTest, GroupedByDeviceFolderTheFilesSitUnderOneRowPerFolderAndFollowTheirChanges)
{
    const struct {
        const char* name;
        const char16_t* deviceFolder;
    } files[] = {{"a.txt", u"\\Windows\\"}, {"b.txt", u"\\Apps\\"}, {"c.txt", u"\\windows\\"}};
    std::vector<model::FILELIST> entries;
    for (const auto& file : files) {
        testsupport::WriteFile(folder / file.name, "data");
        entries.push_back(model::MakeFileEntry(FromFsPath(folder / file.name), file.deviceFolder, 0).entry);
    }
    document.AddEntries(entries, true);
    AddScript(model::KIND_PRE_INSTALL);
    // The project was empty before, so its first entry is a.txt. The position is kept for the
    // change of folder further down.
    const app::Position a = document.Project().Files.begin();
    Click(QStringLiteral("Demo/File Info/c.txt"));

    // Grouping is an action of its own in the menu that also holds the sort orders, found by its
    // text and switched on and off by triggering it.
    const QList<QAction*> actions = tree->FileOrderMenu()->actions();
    const auto grouping = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
        return action->text().remove(u'&') == u"Group by Device Folder";
    });
    ASSERT_NE(grouping, actions.end());
    (*grouping)->trigger();
    EXPECT_TRUE((*grouping)->isChecked());
    // One row per folder whatever the case it is written in, in the order of
    // their names; what was selected stays so.
    const QString grouped =
        QStringLiteral("Demo[File Info[\\Apps\\[b.txt],\\Windows\\[a.txt,c.txt]],Scripts[Pre-Install]]");
    EXPECT_EQ(Dump(*tree), grouped);
    EXPECT_TRUE(tree->isExpanded(Item(QStringLiteral("Demo/File Info/\\Apps\\"))));
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("c.txt")}));
    EXPECT_FALSE(tree->CurrentIsInScripts());

    // A folder's row is a fixed row: its menu is the files' one, Delete
    // removes nothing.
    for (const char* path : {"Demo/File Info/\\Apps\\", "Demo/File Info/\\Apps\\/b.txt"}) {
        menusAsked.clear();
        tree->setCurrentIndex(Item(QString::fromUtf8(path)));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), tree->viewport()->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(tree->viewport(), &event);
        ASSERT_EQ(menusAsked.size(), 1U) << path;
        EXPECT_EQ(menusAsked[0], views::TreeMenu::Files) << path;
    }
    Click(QStringLiteral("Demo/File Info/\\Apps\\"));
    // Like File Info and Scripts, a group's row counts as one selected fixed item.
    ASSERT_EQ(tree->SelectedEntries().size(), 1U);
    EXPECT_TRUE(tree->SelectedEntries()[0].fixedItem);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(document.Project().Files.size(), 4U);

    // A changed device folder moves the file (the folder is then named as
    // its first file writes it); a deleted one comes back to its group with
    // an undo; the filter hides files, never the folders.
    model::FILELIST moved = *a;
    moved.DestDir = u"\\Apps\\";
    document.ChangeEntry(a, moved);
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[\\Apps\\[a.txt,b.txt],\\windows\\[c.txt]],Scripts[Pre-Install]]");
    Click(QStringLiteral("Demo/File Info/\\windows\\/c.txt"));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    // c.txt was the last file in its group, so the group's row goes with it and the undo has to
    // create it again.
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[\\Apps\\[a.txt,b.txt]],Scripts[Pre-Install]]");
    document.Undo();
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[\\Apps\\[a.txt,b.txt],\\windows\\[c.txt]],Scripts[Pre-Install]]");
    tree->SetFilter(QStringLiteral("b.txt"));
    EXPECT_EQ(ShownDump(*tree, Root()), u"Demo[File Info[\\Apps\\[b.txt],\\windows\\],Scripts]");
    tree->SetFilter(QString());

    // Back to one list in the project's order.
    Click(QStringLiteral("Demo/File Info/\\Apps\\/b.txt"));
    (*grouping)->trigger();
    EXPECT_EQ(Dump(*tree), u"Demo[File Info[a.txt,b.txt,c.txt],Scripts[Pre-Install]]");
    EXPECT_EQ(SelectedTexts(), QStringList({QStringLiteral("b.txt")}));
    EXPECT_FALSE(document.IsModified() && document.Project().Files.size() != 4U);
}
