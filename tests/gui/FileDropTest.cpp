// Files, folders and projects dragged from a file manager onto the workspace,
// delivered as real drag and drop events; and where the choosers of a
// project open.

#include "app/CrateloomDoc.h"
#include "app/RecordingUserInterface.h"
#include "gui/Workspace.h"
#include "model/Catalogue.h"
#include "qtkit/ProjectChoosers.h"
#include "qtkit/Prompts.h"
#include "res/StringTable.h"
#include "support/TestEnvironment.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/output/OutputPane.h"
#include "views/tree/ProjectTreeView.h"
#include "views/window/Commands.h"
#include "views/window/MainWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives the path in the form that the window, the URLs and the choosers take.
QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The same path as the document stores and reports it, for comparing with sources, path names and
// messages.
std::u16string U16(const fs::path& path)
{
    return Q(path).toStdU16String();
}

QUrl Local(const fs::path& path)
{
    return QUrl::fromLocalFile(Q(path));
}

using guitest::CopyOfDemo;

// Drags `urls` over `target` as a file manager would: true when the target
// (or a widget around it) takes the drag, and then drops them there.
bool DragAndDrop(QWidget& target, const QList<QUrl>& urls)
{
    // Both events hold just a pointer to this object, so it has to live until the drop has been
    // handled.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A refused drag gets no drop event, as with a real drag. The caller cannot tell from the
    // result alone which of the two events was refused.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    // Says that the drop was taken, not that its work is finished; the tests wait with qWaitFor()
    // for the dialog, question or message that follows.
    return drop.isAccepted();
}

// The main window on a document whose questions the test answers: the
// attributes dialogs and the save question are recorded, not shown.
class CAnsweredWorkspace final {
public:
    // Declared first because the document and the window are built with a reference to it: it is
    // made before them and destroyed after them.
    testsupport::RecordingUserInterface ui;

    // The order of the members matters here. The pane comes first, as the document needs its sink,
    // and the window last, as it takes the document and the pane.
    CAnsweredWorkspace()
        : m_output(new views::COutputPane(nullptr)),
          m_document(std::make_unique<app::CCrateloomDoc>(ui, m_output->Sink())),
          m_window(std::make_unique<views::CMainWindow>(*m_document, ui, m_output))
    {
        // The answer for each attributes dialog unless a test replaces it; a test that empties it
        // stands for a user who cancels.
        ui.attributes = app::FileAttributes{u"\\Apps\\", model::FL_FORCE_COPY, false};
        m_window->show();
    }
    // Closes the project while the window still exists, then destroys the window before the
    // document, because the window was built on a reference to that document.
    ~CAnsweredWorkspace()
    {
        m_document->Close();
        m_window.reset();
        m_document.reset();
    }
    CAnsweredWorkspace(const CAnsweredWorkspace&) = delete;
    CAnsweredWorkspace& operator=(const CAnsweredWorkspace&) = delete;

    app::CCrateloomDoc& Document() const { return *m_document; }
    views::CMainWindow& Window() const { return *m_window; }
    // Drag events for a scrolling view arrive at its viewport, so the tests send them there and
    // not to the view itself.
    QWidget& Tree() const { return *m_window->ProjectTree().viewport(); }
    // Somewhere on the window that is not the tree.
    QWidget& EditorArea() const { return *m_window->EditorArea().viewport(); }
    std::size_t Entries() const { return m_document->Project().Files.size(); }

    // The sources of the entries added after the first `before`.
    std::vector<std::u16string> AddedSources(std::size_t before) const
    {
        // The caller notes Entries() before the drop and passes it here. The count must not exceed
        // the present number of entries, or the iterator would run past the end.
        std::vector<std::u16string> sources;
        auto entry = m_document->Project().Files.begin();
        std::advance(entry, static_cast<std::ptrdiff_t>(before));
        for (; entry != m_document->Project().Files.end(); ++entry)
            sources.push_back(entry->Src.str());
        return sources;
    }

private:
    // Not deleted in the destructor above; the pane is handed to the window when that is
    // constructed.
    views::COutputPane* m_output;
    std::unique_ptr<app::CCrateloomDoc> m_document;
    std::unique_ptr<views::CMainWindow> m_window;
};

// Gives each test an empty folder to drop files from and no remembered chooser places.
class FileDropTest : public guitest::ShownWorkspaceTest {
protected:
    void SetUp() override
    {
        ShownWorkspaceTest::SetUp();
        // The remembered places are not tied to one window, so those of an earlier test would
        // otherwise decide where a chooser opens.
        qtkit::CChooserPlaces::ForgetAll();
        incoming = testsupport::MakeTempFolder("incoming");
    }

    // The name may hold folders, as in "tree/sub/deep.txt"; they are created first. The content
    // repeats the name, so two files differ in their data as well.
    fs::path Make(const std::string& name)
    {
        const fs::path path = incoming / name;
        fs::create_directories(path.parent_path());
        testsupport::WriteFile(path, "data of " + name);
        return path;
    }

    fs::path incoming;
};

// --- what a drag may bring -------------------------------------------------------

TEST_F(FileDropTest, TheTreeTakesLocalFilesAndTheWindowTakesAProjectAlone)
{
    // One window serves all rows, because just the drag enter events are sent: without a drop
    // nothing is opened or added.
    CAnsweredWorkspace workspace;
    ASSERT_TRUE(workspace.Window().OpenProject(Q(CopyOfDemo())));
    const fs::path file = Make("a.txt");
    const QUrl remote(QStringLiteral("https://example.com/a.txt"));
    // A second copy, not the project that is open, so accepting it cannot depend on its being the
    // current one.
    const QUrl project = Local(CopyOfDemo());

    struct Case {
        const char* what;
        QList<QUrl> urls;
        bool onTree;
        bool elsewhere;
    };
    // A project file is taken in both places, while other local files and folders are taken on the
    // tree alone. A web address and an empty list are refused in both.
    const Case cases[] = {
        {"a local file", {Local(file)}, true, false},
        {"a local folder", {Local(incoming)}, true, false},
        {"a project file alone", {project}, true, true},
        {"a file from the web", {remote}, false, false},
        {"nothing at all", {}, false, false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        for (QWidget* target : {&workspace.Tree(), &workspace.EditorArea()}) {
            QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            EXPECT_EQ(enter.isAccepted(), target == &workspace.Tree() ? c.onTree : c.elsewhere)
                << c.what << (target == &workspace.Tree() ? " on the tree" : " elsewhere");
        }
    }
}

// --- files, applications and folders ---------------------------------------------

TEST_F(FileDropTest, DroppedFilesGoThroughAddFilesAndWhatCannotBeAddedIsNamed)
{
    // Mixes three kinds of address in one drop: local files that exist, addresses that are not
    // local, and a local path with no file behind it.
    CAnsweredWorkspace workspace;
    ASSERT_TRUE(workspace.Window().OpenProject(Q(CopyOfDemo())));
    const std::size_t before = workspace.Entries();
    const fs::path first = Make("first.txt");
    const fs::path second = Make("second.dat");
    // Just a path; no file is made. It still counts as local, so it reaches the attributes dialog
    // and fails when the files are added.
    const fs::path gone = incoming / "gone.txt";
    const QString remote = QStringLiteral("https://example.com/third.txt");
    const QString share = QStringLiteral("smb://server/share/fourth.txt");

    ASSERT_TRUE(DragAndDrop(workspace.Tree(), {Local(first), QUrl(remote), Local(second), QUrl(share), Local(gone)}));
    // The dialog is recorded, not shown, and the checks below follow as soon as its count has gone
    // up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.ui.attributeDialogs > 0; }));

    // One attributes dialog for every local file, as Add Files asks it.
    ASSERT_EQ(workspace.ui.attributeKinds, std::vector<app::AttributesDialog>{app::AttributesDialog::Files});
    EXPECT_EQ(workspace.ui.attributePaths.front(), (std::vector<std::u16string>{U16(first), U16(second), U16(gone)}));
    // Two of the five addresses become entries, in the order in which they were dropped.
    EXPECT_EQ(workspace.AddedSources(before), (std::vector<std::u16string>{U16(first), U16(second)}));
    EXPECT_EQ(workspace.Document().Project().Files.back().DestDir.str(), u"\\Apps\\");
    EXPECT_TRUE(workspace.Document().IsModified());
    // The addresses that are not local share one message, one to a line, and it comes before the
    // one about the missing file.
    EXPECT_EQ(workspace.ui.messages,
              (std::vector<std::u16string>{
                  res::FormatString(res::IDS_DROP_NOT_LOCAL, QString(remote + u'\n' + share).toStdU16String()),
                  res::FormatString(res::IDS_ERROR_OPENING_FILE, U16(gone))}));
}

TEST_F(FileDropTest, ADroppedFileWhoseNameHoldsALineBreakIsRefusedNotChanged)
{
    CAnsweredWorkspace workspace;
    ASSERT_TRUE(workspace.Window().OpenProject(Q(CopyOfDemo())));
    const std::size_t before = workspace.Entries();
    // The name holds a real line feed, which is a valid character in a file name on Unix-like
    // systems.
    const fs::path broken = Make("new\nline.txt");
    const fs::path fine = Make("newline.txt"); // what the break would have made of it

    ASSERT_TRUE(DragAndDrop(workspace.Tree(), {Local(broken), Local(fine)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.ui.attributeDialogs > 0; }));
    // If the break were just removed, the first file would come out under the second one's name; a
    // single entry shows that this did not happen.
    EXPECT_EQ(workspace.AddedSources(before), std::vector<std::u16string>{U16(fine)});
    ASSERT_EQ(workspace.ui.messages.size(), 1U);
    // The message spells the character out as <U+000A>, so the user can see what is wrong with the
    // name.
    EXPECT_NE(workspace.ui.messages.front().find(u"new<U+000A>line.txt"), std::u16string::npos);
}

TEST_F(FileDropTest, CancellingTheAttributesOfADropAddsNothing)
{
    CAnsweredWorkspace workspace;
    ASSERT_TRUE(workspace.Window().OpenProject(Q(CopyOfDemo())));
    const std::size_t before = workspace.Entries();
    // An empty answer makes the recorded attributes dialog count as cancelled.
    workspace.ui.attributes.reset();

    ASSERT_TRUE(DragAndDrop(workspace.Tree(), {Local(Make("a.txt")), Local(Make("b.txt"))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.ui.attributeDialogs > 0; }));
    // The dialog was asked once for the whole drop, so cancelling it drops both files, and the
    // project stays unmodified.
    EXPECT_EQ(workspace.Entries(), before);
    EXPECT_FALSE(workspace.Document().IsModified());
}

TEST_F(FileDropTest, AnApplicationGoesThroughAddAndroidApkAndAFolderThroughAddFolder)
{
    CAnsweredWorkspace workspace;
    ASSERT_TRUE(workspace.Window().OpenProject(Q(CopyOfDemo())));
    const std::size_t before = workspace.Entries();
    // The upper case extension is deliberate: "app.APK" must still be sorted with the
    // applications.
    const fs::path application = Make("app.APK");
    const fs::path file = Make("notes.txt");
    const fs::path folder = incoming / "tree";
    const fs::path top = Make("tree/top.txt");
    const fs::path deep = Make("tree/sub/deep.txt");

    // The drop order is application, folder, file, unlike the order in which the dialogs are
    // expected, so the sorting by kind shows.
    ASSERT_TRUE(DragAndDrop(workspace.Tree(), {Local(application), Local(folder), Local(file)}));
    // Waits for all three dialogs, one per kind. Stopping at the first would compare the lists
    // before the other kinds were handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.ui.attributeDialogs == 3; }));

    EXPECT_EQ(workspace.ui.attributeKinds, (std::vector<app::AttributesDialog>{
                                               app::AttributesDialog::Files, app::AttributesDialog::AndroidApplications,
                                               app::AttributesDialog::Folder}));
    EXPECT_EQ(workspace.ui.attributePaths,
              (std::vector<std::vector<std::u16string>>{{U16(file)}, {U16(application)}, {U16(folder)}}));
    // The folder's single dialog yields two entries, and the file in the subfolder comes before
    // the one at the top.
    EXPECT_EQ(workspace.AddedSources(before),
              (std::vector<std::u16string>{U16(file), U16(application), U16(deep), U16(top)}));
    // The folder's own folders go on below the destination, as Add Folder
    // puts them.
    const auto added = std::next(workspace.Document().Project().Files.begin(), static_cast<std::ptrdiff_t>(before));
    // The entries at index 2 and 3 are the folder's. deep.txt lies in "sub", so "\Apps\" grows to
    // "\Apps\sub\", while top.txt keeps the destination as it was given.
    EXPECT_EQ(std::next(added, 2)->DestDir.str(), u"\\Apps\\sub\\");
    EXPECT_EQ(std::next(added, 3)->DestDir.str(), u"\\Apps\\");
    EXPECT_TRUE(workspace.ui.messages.empty());
}

// --- projects ---------------------------------------------------------------------

TEST_F(FileDropTest, ADroppedProjectAsksToSaveTheOpenOneThenOpens)
{
    struct Case {
        app::SaveAnswer answer;
        bool opens;
        bool changeSaved;
    };
    // Yes saves the old project and opens the new one, No opens it without saving, and Cancel
    // keeps the old one open with its change still unsaved.
    const Case cases[] = {
        {app::SaveAnswer::Yes, true, true},
        {app::SaveAnswer::No, true, false},
        {app::SaveAnswer::Cancel, false, false},
    };
    for (const Case& c : cases) {
        CAnsweredWorkspace workspace;
        const fs::path open = CopyOfDemo();
        // A second copy at a path of its own, so that PathName() tells which of the two projects
        // is open.
        const fs::path dropped = CopyOfDemo();
        ASSERT_TRUE(workspace.Window().OpenProject(Q(open)));
        model::CProject changed = workspace.Document().Project();
        // This change makes the project modified, which is what brings up the save question, and
        // it can be found again in the file as "VersionStr=2.5".
        changed.VersionStr = u"2.5";
        workspace.Document().SetProperties(changed);
        workspace.ui.saveAnswer = c.answer;

        ASSERT_TRUE(DragAndDrop(workspace.EditorArea(), {Local(dropped)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace.ui.saveQuestions.empty(); }));

        // The project name stands between U+2068 and U+2069, the invisible Unicode marks that
        // isolate the direction of a text, so the expected title has to contain them.
        EXPECT_EQ(workspace.ui.saveQuestions, std::vector<std::u16string>{u"Veltrac - Crateloom - \u2068Demo\u2069"});
        EXPECT_EQ(workspace.Document().PathName(), U16(c.opens ? dropped : open));
        // Reads the file of the first project, so it shows whether the answer really wrote the
        // change there.
        EXPECT_EQ(testsupport::ReadFile(open).find("VersionStr=2.5") != std::string::npos, c.changeSaved);
        // After Yes or No the open project is the one just loaded, which has no changes; after
        // Cancel it is still the changed one.
        EXPECT_EQ(workspace.Document().IsModified(), !c.opens);
        EXPECT_EQ(workspace.Window().RecentProjects().contains(Q(dropped)), c.opens);
    }
}

TEST_F(FileDropTest, OnTheTreeAProjectAloneOpensAndTwoAreRefused)
{
    CAnsweredWorkspace workspace;
    const fs::path first = CopyOfDemo();
    const fs::path second = CopyOfDemo();
    ASSERT_TRUE(workspace.Window().OpenProject(Q(first)));
    const std::size_t before = workspace.Entries();

    // One of the two is the project already open; it still counts, so the drop holds two projects
    // and neither is opened.
    ASSERT_TRUE(DragAndDrop(workspace.Tree(), {Local(first), Local(second)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace.ui.messages.empty(); }));
    EXPECT_EQ(workspace.ui.messages,
              std::vector<std::u16string>{std::u16string(res::LoadString(res::IDS_DROP_ONE_PROJECT))});
    EXPECT_EQ(workspace.Document().PathName(), U16(first));
    // The refused projects must not be added as ordinary files either.
    EXPECT_EQ(workspace.Entries(), before);

    ASSERT_TRUE(DragAndDrop(workspace.Tree(), {Local(second)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.Document().PathName() == U16(second); }));
    // Opening a project from the tree asks for no attributes, although other files dropped at the
    // same place do.
    EXPECT_EQ(workspace.ui.attributeDialogs, 0);
}

// --- where choosers open ------------------------------------------------------------

TEST_F(FileDropTest, EachChooserOfAProjectOpensInItsFolderUntilTheUserPicksElsewhere)
{
    // Uses the real workspace and not CAnsweredWorkspace, because the choosers have to run up to
    // the prompt hooks that record their start folder.
    gui::CWorkspace workspace;
    views::CMainWindow& window = workspace.Window();
    window.show();
    const fs::path project = CopyOfDemo();
    const std::string projectFolder = project.parent_path().string();
    // The Open dialog takes this choice instead of waiting for a user, so it must be queued before
    // the command runs.
    qtkit::CPromptHooks::QueueChoice({Q(project)});
    window.RunCommand(views::ID_FILE_OPEN);
    ASSERT_EQ(workspace.Document().PathName(), U16(project));
    // A scanner's files take the default attributes: no attributes dialog
    // comes between one chooser and the next.
    model::CProject scanner = workspace.Document().Project();
    scanner.Platform = model::PlatformDisplayName(model::PLATFORM_HONEYWELL_SCANNER);
    workspace.Document().SetProperties(scanner);
    // Throws away what was recorded so far, so that the first call of startOf counts its own
    // prompt alone.
    qtkit::CPromptHooks::TakeShown();

    // Runs one chooser command and returns the folder it started in; an empty pick stands for a
    // cancelled chooser. With any number of prompts other than one it returns a text such as "2
    // prompts", which equals no folder and so explains itself in the failure.
    auto startOf = [&window](int command, const QStringList& pick) {
        qtkit::CPromptHooks::QueueChoice(pick);
        window.RunCommand(command);
        const std::vector<qtkit::CShownPrompt> shown = qtkit::CPromptHooks::TakeShown();
        return shown.size() == 1 ? shown.front().start.toStdString() : std::to_string(shown.size()) + " prompts";
    };

    // The Open dialog was elsewhere; Add Files opens in the project's folder.
    const fs::path picked = Make("elsewhere/picked.txt");
    EXPECT_EQ(startOf(views::ID_ADD_FILES, {Q(picked)}), projectFolder);
    EXPECT_EQ(workspace.Document().Project().Files.back().Src.str(), U16(picked));
    // It remembers where the user picked; the other choosers keep their own.
    EXPECT_EQ(startOf(views::ID_ADD_FILES, {}), picked.parent_path().string());
    // The pick in Add Files has no effect here: each chooser has its own remembered place.
    EXPECT_EQ(startOf(views::ID_ADD_ANDROID, {}), projectFolder);
    EXPECT_EQ(startOf(views::ID_ADD_FOLDER, {Q(incoming / "elsewhere")}), projectFolder);
    // The place kept for a picked folder is the folder that holds it: picking "elsewhere" in the
    // incoming folder makes the next start the incoming folder.
    EXPECT_EQ(startOf(views::ID_ADD_FOLDER, {}), incoming.string());
    // A cancelled chooser leaves its place as it was.
    EXPECT_EQ(startOf(views::ID_ADD_FILES, {}), picked.parent_path().string());

    // A place that is gone is no place to open in.
    fs::remove_all(incoming / "elsewhere");
    // The remembered folder has been removed, so the chooser falls back to the folder of the open
    // project.
    EXPECT_EQ(startOf(views::ID_ADD_FILES, {}), projectFolder);

    // Another project's choosers open in that project's folder.
    const fs::path other = CopyOfDemo();
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::No); // the changes to the first project go
    ASSERT_TRUE(window.OpenProject(Q(other)));
    // Opening the other project asked about unsaved changes; that prompt has to go, or startOf
    // would count two.
    qtkit::CPromptHooks::TakeShown();
    // Add Folder had a remembered place in the first project, and the incoming folder still
    // exists, so the new start comes from the change of project alone.
    EXPECT_EQ(startOf(views::ID_ADD_FOLDER, {}), other.parent_path().string());
}

} // namespace
