// A package opened in a window of its own: what it shows of a good and of a
// damaged package, the file list's filter and sort, Verify, Extract and
// Compare With run off the user-interface thread, the ways the workspace
// opens one, and Import Package as Project.

#include "views/package/PackageWindow.h"
#include "app/BatchBuild.h"
#include "app/PackageComparison.h"
#include "gui/Startup.h"
#include "model/Project.h"
#include "packager/format/PackageFormat.h"
#include "platform/Text.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AccessibleNames.h"
#include "tests/gui/ShownWorkspace.h"
#include "tests/packager/PackageMaker.h"
#include "views/output/OutputPane.h"
#include "views/package/PackageFileModel.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace packager;
using testsupport::Bytes;
using testsupport::PackageMaker;
using testsupport::PatternBytes;
using testsupport::ToBytes;

namespace {

// The tests write packages made in memory to temporary folders, open them in real windows and
// check the text, lists and enabled commands those windows show. Prompts are answered from a queue
// filled before the command runs, and work that ends later is awaited through a signal spy set up
// before it starts. One fixture owns a single window; the other opens packages through the main
// window. The value below counts 100 ns steps from 1601: 13,250,000,000 s less 11,644,473,600 s
// gives Unix time 1,605,526,400, the date expected in the Stored time column.
constexpr std::int64_t kStoredTime = 132500000000000000LL; // 2020-11-16 11:33:20 UTC

// Five files in package order: a plain one, one of two pieces, one without a
// device folder, and the two generated scripts.
PackageMaker SmallPackage()
{
    PackageMaker maker;
    maker.properties.SetString(pcg::KEY_PACKNAME, u"Viewer Demo", true);
    maker.properties.SetString(pcg::KEY_VENDORNAME, u"Tarvik", true);
    // The key's number counts files from 0 in package order, so 1 means app.exe. The other files
    // get no time, and the first test relies on that for an empty cell.
    maker.properties.SetInt64(pcg::FileTimeKey(1), kStoredTime);
    maker.Add(u"\\Windows\\zeta.dll", ToBytes("zeta"), model::FL_FORCE_COPY);
    // 70000 bytes need two pieces while the other four files take one each: 1 + 2 + 1 + 1 + 1
    // gives the 6 chunks the status line reports.
    maker.Add(u"\\Program Files\\App\\app.exe", PatternBytes(70000, 7),
              model::FL_REPLACE_IF_OLDER | model::FL_AUTO_EXECUTE | model::FL_WAIT);
    maker.Add(u"*\\loose.txt", ToBytes("loose"), model::FL_COPY_IF_NOT_EXIST);
    maker.AddScripts("installpackage demo", "uninstallpackage demo");
    return maker;
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class PackageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers and shown prompts are kept statically, outside the fixture, so whatever an
        // earlier test left is dropped before unattended mode is switched on.
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(true);
        folder = testsupport::MakeTempFolder("package");
    }
    void TearDown() override
    {
        // The window goes first, so that a prompt raised while it is being destroyed still counts
        // in the check below. A prompt that found no queued answer fails the test here, even when
        // the test's own checks passed.
        window.reset();
        EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 0);
        qtkit::CPromptHooks::Reset();
    }

    // Opens `package` and waits until its contents are shown.
    views::CPackageWindow& Open(const fs::path& package)
    {
        // A second Open in the same test replaces the window, and with it goes the reference
        // returned by the first. Tests that open several packages must finish with one before they
        // open the next.
        window = std::make_unique<views::CPackageWindow>(Q(package), pcg::DEFAULT_SCRAMBLE_KEY);
        // The fixture's unique_ptr owns the window. If closing deleted it too, reset() would
        // delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // The spy must exist before Load, or an early signal would be missed. wait() counts
        // signals that arrive after it is called, so this also needs Load to report from the event
        // loop and not before it returns.
        QSignalSpy shown(window.get(), &views::CPackageWindow::ContentsShown);
        window->Load();
        EXPECT_TRUE(shown.wait());
        EXPECT_FALSE(window->IsBusy());
        return *window;
    }

    fs::path Write(const PackageMaker& maker, const std::string& name = "demo.pcg") const
    {
        return maker.Write(folder / name);
    }

    static QString Cell(const views::CPackageWindow& w, int row, int column)
    {
        // This is the view's own model, so `row` is the row as filtered and sorted at the moment,
        // not the file's place in the package.
        const QAbstractItemModel& model = *w.FileList().model();
        return model.index(row, column).data().toString();
    }

    static QStringList Paths(const views::CPackageWindow& w)
    {
        QStringList paths;
        for (int row = 0; row < w.FileList().model()->rowCount(); ++row)
            paths << Cell(w, row, views::CPackageFileModel::Path);
        return paths;
    }

    static QString Information(const views::CPackageWindow& w, const QString& label)
    {
        const QList<QTreeWidgetItem*> items = w.Information().findItems(label, Qt::MatchExactly, 0);
        return items.isEmpty() ? QStringLiteral("<none>") : items.front()->text(1);
    }

    // Runs a command and waits for the signal that ends it.
    template <typename Signal>
    static void RunAndWait(views::CPackageWindow& w, void (views::CPackageWindow::*command)(), Signal finished)
    {
        // The command runs on this thread and may open a chooser at once, so its answer has to be
        // queued before this call. The spy comes first for the same reason as in Open. A failed
        // ASSERT leaves this helper, not the test that called it.
        QSignalSpy spy(&w, finished);
        (w.*command)();
        ASSERT_TRUE(spy.wait());
    }

    fs::path folder;
    std::unique_ptr<views::CPackageWindow> window;
};

// This has to follow the order of the Add calls in SmallPackage, with the two scripts last. Tests
// that pick a row by number count on it: row 1 is app.exe and row 3 is main.cmd.
const QStringList kPackageOrder = {QStringLiteral("\\Windows\\zeta.dll"),
                                   QStringLiteral("\\Program Files\\App\\app.exe"), QStringLiteral("*\\loose.txt"),
                                   QStringLiteral("|\\main.cmd"), QStringLiteral("|\\unins.cmd")};

// --- a good package -------------------------------------------------------------

TEST_F(PackageWindowTest, AGoodPackageShowsItsInformationFilesAndScripts)
{
    views::CPackageWindow& w = Open(Write(SmallPackage()));
    EXPECT_EQ(w.StatusText(), QStringLiteral("5 files in 6 chunks."));
    EXPECT_EQ(Information(w, QStringLiteral("Name")), QStringLiteral("Viewer Demo"));
    EXPECT_EQ(Information(w, QStringLiteral("Version")), QStringLiteral("1.0"));
    EXPECT_EQ(Information(w, QStringLiteral("Wrap counter")), QStringLiteral("1"));
    EXPECT_EQ(Information(w, QStringLiteral("Vendor")), QStringLiteral("Tarvik"));
    EXPECT_EQ(Information(w, QStringLiteral("Compressed")), QStringLiteral("Yes"));
    EXPECT_EQ(Information(w, QStringLiteral("Scrambled")), QStringLiteral("Yes"));
    // The size is read from the file just written, so the expectation holds however well the
    // contents compress.
    EXPECT_EQ(Information(w, QStringLiteral("Package size")),
              QStringLiteral("%1 bytes").arg(fs::file_size(folder / "demo.pcg")));

    EXPECT_EQ(Paths(w), kPackageOrder);
    using Column = views::CPackageFileModel;
    EXPECT_EQ((QStringList{Cell(w, 1, Column::Size), Cell(w, 1, Column::CopyRule), Cell(w, 1, Column::Flags),
                           Cell(w, 1, Column::StoredTime)}),
              (QStringList{QStringLiteral("70000"), QStringLiteral("Replace if older"),
                           QStringLiteral("Auto execute, Wait"), QStringLiteral("2020-11-16 11:33:20 UTC")}));
    EXPECT_EQ(Cell(w, 0, Column::CopyRule), QStringLiteral("Force copy"));
    EXPECT_EQ(Cell(w, 2, Column::CopyRule), QStringLiteral("Copy if not exist"));
    // SmallPackage stores a time for file 1 alone; a file without one shows an empty cell, not a
    // date made from zero.
    EXPECT_EQ(Cell(w, 0, Column::StoredTime), QString());

    EXPECT_EQ(w.InstallScript().toPlainText(), QStringLiteral("installpackage demo"));
    EXPECT_EQ(w.UninstallScript().toPlainText(), QStringLiteral("uninstallpackage demo"));
    EXPECT_TRUE(w.InstallScript().isReadOnly());
    EXPECT_TRUE(w.UninstallScript().isReadOnly());
    // The check for unnamed controls is repeated with each tab in front, and a failure tells the
    // tab's index.
    for (int tab = 0; tab < w.Tabs().count(); ++tab) {
        w.Tabs().setCurrentIndex(tab);
        EXPECT_EQ(guitest::UnnamedControls(w), QStringList()) << "tab " << tab;
    }
}

TEST_F(PackageWindowTest, TheFileListFiltersAndSortsByValue)
{
    views::CPackageWindow& w = Open(Write(SmallPackage()));
    // Upper case on purpose: the filter has to find "App\app.exe" regardless of case.
    w.Filter().setText(QStringLiteral("APP"));
    EXPECT_EQ(Paths(w), QStringList{QStringLiteral("\\Program Files\\App\\app.exe")});
    // A copy rule or a flag is found as well as a path.
    w.Filter().setText(QStringLiteral("if not exist"));
    EXPECT_EQ(Paths(w), QStringList{QStringLiteral("*\\loose.txt")});
    w.Filter().clear();
    // Nothing has been sorted yet, so clearing the filter must give back the package order by
    // itself.
    EXPECT_EQ(Paths(w), kPackageOrder);

    // Sizes sort as numbers: 70000 after 21 and 5, not between them.
    w.FileList().sortByColumn(views::CPackageFileModel::Size, Qt::DescendingOrder);
    EXPECT_EQ(Paths(w).front(), QStringLiteral("\\Program Files\\App\\app.exe"));
    // This end of the list tells numbers from text. The sizes are 70000, 21, 19, 5 and 4; sorted
    // as text, 70000 would still come first, but 19 would be last in place of zeta.dll's 4.
    EXPECT_EQ(Paths(w).back(), QStringLiteral("\\Windows\\zeta.dll"));
    w.FileList().sortByColumn(views::CPackageFileModel::Path, Qt::AscendingOrder);
    // By character code '*' (42) comes before '\' (92) and '|' (124), so the file without a device
    // folder leads and the scripts end the list.
    EXPECT_EQ(Paths(w).front(), QStringLiteral("*\\loose.txt"));
    w.FileList().sortByColumn(views::CPackageFileModel::Order, Qt::AscendingOrder);
    // Sorting by the Order column is how a user gets back to the package order after sorting by
    // another one.
    EXPECT_EQ(Paths(w), kPackageOrder);
}

// --- damaged packages -----------------------------------------------------------

struct DamageCase {
    const char* what;
    // Makes the damaged bytes from those of a sound package. A plain function pointer is enough
    // because the lambdas below capture nothing.
    Bytes (*make)(const Bytes& good);
    int filesShown; // rows of the file list
    // Whether the Information tree has any row at all; which rows it has is not checked.
    bool informationShown;
};

// The first three cases leave no index to read, so neither files nor information can be shown. In
// the last one the index still lists all 5 files although the data of the final ones is cut off.
const DamageCase kDamage[] = {
    {"empty file", [](const Bytes&) { return Bytes{}; }, 0, false},
    {"not a package", [](const Bytes&) { return PatternBytes(300, 3); }, 0, false},
    {"cut in the header", [](const Bytes& good) { return Bytes(good.begin(), good.begin() + 20); }, 0, false},
    // The index is whole; the last chunks lie past the end of the file.
    {"cut in the data area", [](const Bytes& good) { return Bytes(good.begin(), good.end() - 30); }, 5, true},
};

TEST_F(PackageWindowTest, ADamagedPackageOpensAsFarAsItCanBeReadAndSaysWhere)
{
    const Bytes good = SmallPackage().Make();
    for (const DamageCase& damage : kDamage) {
        SCOPED_TRACE(damage.what);
        const fs::path path = folder / "damaged.pcg";
        // From the second case on, the window of the case before still shows this path while the
        // file is overwritten; Open replaces that window afterwards.
        testsupport::WriteBytes(path, damage.make(good));
        views::CPackageWindow& w = Open(path);
        EXPECT_TRUE(w.StatusText().startsWith(QStringLiteral("The package is damaged at byte ")))
            << w.StatusText().toStdString();
        EXPECT_EQ(w.FileList().model()->rowCount(), damage.filesShown);
        EXPECT_EQ(w.Information().topLevelItemCount() > 0, damage.informationShown);
        // Verify stays on offer even when nothing could be listed, whereas Extract All needs at
        // least one file in the list.
        EXPECT_TRUE(w.VerifyAction().isEnabled());
        EXPECT_EQ(w.ExtractAllAction().isEnabled(), damage.filesShown > 0);
    }
}

// --- verify ---------------------------------------------------------------------

TEST_F(PackageWindowTest, VerifyReportsASoundPackageOrItsFirstFaultAndPlace)
{
    const Bytes good = SmallPackage().Make();
    views::CPackageWindow& sound = Open(Write(SmallPackage()));
    RunAndWait(sound, &views::CPackageWindow::Verify, &views::CPackageWindow::VerifyFinished);
    EXPECT_TRUE(sound.StatusText().startsWith(QStringLiteral("Verified: 5 files in 6 chunks, data area ")))
        << sound.StatusText().toStdString();

    // A changed byte in the last chunk's data: the layout is sound, the
    // chunk does not unpack, and only Verify reads that far.
    Bytes damaged = good;
    // XOR with a value other than zero is sure to change the byte. Three bytes from the end lies
    // in the data of the last chunk, which belongs to the uninstall script.
    damaged[damaged.size() - 3] ^= 0x5A;
    const fs::path path = folder / "bad-chunk.pcg";
    testsupport::WriteBytes(path, damaged);
    views::CPackageWindow& w = Open(path);
    RunAndWait(w, &views::CPackageWindow::Verify, &views::CPackageWindow::VerifyFinished);
    EXPECT_TRUE(w.StatusText().startsWith(QStringLiteral("Verify found a fault at byte ")))
        << w.StatusText().toStdString();
    // Chunks are counted from 0: zeta.dll is 0, app.exe 1 and 2, loose.txt 3, main.cmd 4 and
    // unins.cmd 5.
    EXPECT_TRUE(w.StatusText().contains(QStringLiteral("(chunk 5)"))) << w.StatusText().toStdString();

    // Sound bytes, but nothing a device could run.
    PackageMaker noScripts;
    noScripts.Add(u"\\Windows\\a.txt", ToBytes("a"));
    views::CPackageWindow& unrunnable = Open(Write(noScripts, "no-scripts.pcg"));
    EXPECT_EQ(unrunnable.InstallScript().toPlainText(), QStringLiteral("(The package carries no such script.)"));
    RunAndWait(unrunnable, &views::CPackageWindow::Verify, &views::CPackageWindow::VerifyFinished);
    // The missing main script is a fault without a damaged byte, so the status line ends with the
    // reason and the test looks at its end, not its start.
    EXPECT_TRUE(unrunnable.StatusText().endsWith(QStringLiteral("the generated main script (|\\main.cmd) is missing")))
        << unrunnable.StatusText().toStdString();
}

// The window is made with plain new and kept out of the fixture's unique_ptr because it deletes
// itself. After the last wait, `w` points to nothing and must not be used.
TEST_F(PackageWindowTest, AWindowClosedDuringACheckGoesAtOnceAndIsDeletedWhenItEnds)
{
    auto* w = new views::CPackageWindow(Q(Write(SmallPackage())), pcg::DEFAULT_SCRAMBLE_KEY);
    w->show();
    QSignalSpy destroyed(w, &QObject::destroyed);
    w->Load();
    // Without this the test would prove nothing: the window has to be closed while the work begun
    // by Load is still running.
    ASSERT_TRUE(w->IsBusy());
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    // wait() succeeds on a signal that comes after it is called, so this also shows that close()
    // did not delete the window on the spot but left it alive, hidden, until the check ended.
    ASSERT_TRUE(destroyed.wait());
}

// --- extract --------------------------------------------------------------------

TEST_F(PackageWindowTest, ExtractAllKeepsTheCopyRulesAndEverythingInsideTheFolder)
{
    views::CPackageWindow& w = Open(Write(SmallPackage()));
    const fs::path target = testsupport::MakeTempFolder("target");
    testsupport::WriteFile(target / "loose.txt", "mine"); // copy if not exist: stays
    qtkit::CPromptHooks::QueueChoice({Q(target)});
    RunAndWait(w, &views::CPackageWindow::ExtractAll, &views::CPackageWindow::ExtractFinished);
    // Of the five files, zeta.dll and app.exe are written and loose.txt is left alone. The two
    // scripts appear in neither number, as Extract All passes them over.
    EXPECT_TRUE(w.StatusText().startsWith(QStringLiteral("2 files extracted, 1 left alone by their copy rule")))
        << w.StatusText().toStdString();
    EXPECT_EQ(testsupport::ReadFile(target / "Windows" / "zeta.dll"), "zeta");
    // The full size shows that both pieces of app.exe were joined again.
    EXPECT_EQ(fs::file_size(target / "Program Files" / "App" / "app.exe"), 70000u);
    EXPECT_EQ(testsupport::ReadFile(target / "loose.txt"), "mine");
    EXPECT_FALSE(fs::exists(target / "main.cmd")); // scripts only when asked for

    // Cancelling the chooser extracts nothing and starts nothing.
    qtkit::CPromptHooks::QueueChoice({});
    // Called directly and not through RunAndWait: a cancelled chooser starts no work, so no
    // finishing signal would come and the wait would time out.
    w.ExtractAll();
    EXPECT_FALSE(w.IsBusy());
}

TEST_F(PackageWindowTest, ExtractSelectedWritesOnlyTheSelectedFilesScriptsIncluded)
{
    views::CPackageWindow& w = Open(Write(SmallPackage()));
    // Nothing is selected in a freshly opened package, so the command starts out disabled and
    // follows the selection.
    EXPECT_FALSE(w.ExtractSelectedAction().isEnabled());
    QItemSelectionModel& selection = *w.FileList().selectionModel();
    const QAbstractItemModel& model = *w.FileList().model();
    // The Rows flag widens the one index to its whole row. The list is neither filtered nor sorted
    // here, so rows 1 and 3 are app.exe and main.cmd.
    selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(w.ExtractSelectedAction().isEnabled());

    const fs::path target = testsupport::MakeTempFolder("selected");
    qtkit::CPromptHooks::QueueChoice({Q(target)});
    RunAndWait(w, &views::CPackageWindow::ExtractSelected, &views::CPackageWindow::ExtractFinished);
    EXPECT_TRUE(w.StatusText().startsWith(QStringLiteral("2 files extracted, 0 left alone")))
        << w.StatusText().toStdString();
    EXPECT_TRUE(fs::exists(target / "Program Files" / "App" / "app.exe"));
    EXPECT_EQ(testsupport::ReadFile(target / "main.cmd"), "installpackage demo");
    // Not even the folder may exist: folders are made for the files that are written, not for the
    // whole list.
    EXPECT_FALSE(fs::exists(target / "Windows"));
    EXPECT_FALSE(fs::exists(target / "loose.txt"));
}

TEST_F(PackageWindowTest, ANameThatClimbsOutOfTheFolderStopsTheExtractionWithItsReason)
{
    PackageMaker maker;
    // Force copy rules out that the copy rule holds the file back; what stops it has to be its
    // name.
    maker.Add(u"\\..\\..\\escaped.txt", ToBytes("out"), model::FL_FORCE_COPY);
    maker.AddScripts();
    views::CPackageWindow& w = Open(Write(maker));
    // The target lies one level inside the new folder. From there a single ".." leads to that
    // folder and two lead to its parent, and the checks at the end look in both places.
    const fs::path target = testsupport::MakeTempFolder("confined") / "inner";
    fs::create_directories(target);
    qtkit::CPromptHooks::QueueChoice({Q(target)});
    RunAndWait(w, &views::CPackageWindow::ExtractAll, &views::CPackageWindow::ExtractFinished);
    EXPECT_TRUE(w.StatusText().startsWith(QStringLiteral("Extraction stopped: "))) << w.StatusText().toStdString();
    EXPECT_FALSE(fs::exists(target.parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(target.parent_path().parent_path() / "escaped.txt"));
}

// --- Compare With ---------------------------------------------------------------

// The small package with a file's bytes changed, one added, a copy rule
// changed and a line of the install script changed.
PackageMaker ChangedPackage()
{
    PackageMaker maker;
    maker.properties.SetString(pcg::KEY_PACKNAME, u"Viewer Demo", true);
    maker.properties.SetString(pcg::KEY_VENDORNAME, u"Tarvik", true);
    // The name, vendor and stored time repeat those of SmallPackage, so they add no difference of
    // their own to the count.
    maker.properties.SetInt64(pcg::FileTimeKey(1), kStoredTime);
    // Four bytes as before, so sizes alone cannot tell the two apart; the comparison has to look
    // at the content.
    maker.Add(u"\\Windows\\zeta.dll", ToBytes("ZETA"), model::FL_FORCE_COPY);
    maker.Add(u"\\Program Files\\App\\app.exe", PatternBytes(70000, 7),
              model::FL_REPLACE_IF_OLDER | model::FL_AUTO_EXECUTE | model::FL_WAIT);
    maker.Add(u"*\\loose.txt", ToBytes("loose"), model::FL_FORCE_COPY);
    // Added behind the first three files so that their numbers stay the same. In particular file
    // 1, whose time is stored above, is still app.exe.
    maker.Add(u"\\Windows\\added.txt", ToBytes("new"), model::FL_FORCE_COPY);
    maker.AddScripts("installpackage other", "uninstallpackage demo");
    return maker;
}

TEST_F(PackageWindowTest, CompareWithShowsWhatTheOtherPackageCarriesDifferently)
{
    const fs::path same = Write(SmallPackage(), "same.pcg");
    const fs::path changed = Write(ChangedPackage(), "changed.pcg");
    const fs::path damaged = folder / "damaged.pcg";
    {
        Bytes bytes = ToBytes("not a package at all");
        testsupport::WriteBytes(damaged, bytes);
    }
    struct Case {
        const char* what;
        fs::path other;
        QString status;       // how the status line starts
        QStringList findings; // lines the Comparison tab holds
    };
    // The five differences are the added file, the bytes of zeta.dll, the copy rule of loose.txt,
    // the install script and the numpacks property. That last one follows from the added file,
    // which takes one more chunk: 7 becomes 8.
    const Case cases[] = {
        {"an equal package",
         same,
         QStringLiteral("The package carries the same content as"),
         {QStringLiteral("The packages carry the same content.")}},
        {"a changed package",
         changed,
         QStringLiteral("5 differences from"),
         {QStringLiteral("Files added:"), QStringLiteral("  + \\Windows\\added.txt  (3 bytes, force copy)"),
          QStringLiteral("  ~ \\Windows\\zeta.dll: content (4 -> 4 bytes)"),
          QStringLiteral("  ~ *\\loose.txt: copy rules and flags: copy if not exist -> force copy"),
          QStringLiteral("-installpackage demo"), QStringLiteral("+installpackage other"),
          QStringLiteral("  numpacks: \"7\" -> \"8\""), QStringLiteral("5 differences.")}},
        {"a file that is no package", damaged, QStringLiteral("Cannot compare: "), {}},
    };
    // One window serves all three comparisons, so a result, or a failure, must not keep the next
    // one from running.
    views::CPackageWindow& w = Open(Write(SmallPackage()));
    EXPECT_TRUE(w.CompareAction().isEnabled());
    for (const Case& c : cases) {
        QSignalSpy finished(&w, &views::CPackageWindow::CompareFinished);
        // Through the command and its chooser, which offers packages.
        qtkit::CPromptHooks::QueueChoice({Q(c.other)});
        w.CompareAction().trigger();
        // The prompts are taken in every round, so the last one belongs to the chooser just
        // opened.
        const std::vector<qtkit::CShownPrompt> shown = qtkit::CPromptHooks::TakeShown();
        ASSERT_FALSE(shown.empty()) << c.what;
        EXPECT_TRUE(shown.back().filter.contains(QStringLiteral("*.pcg"))) << c.what;
        // The comparison runs off this thread, and the window is busy meanwhile.
        EXPECT_TRUE(w.IsBusy()) << c.what;
        EXPECT_FALSE(w.CompareAction().isEnabled()) << c.what;
        ASSERT_TRUE(finished.wait()) << c.what;
        EXPECT_TRUE(w.StatusText().startsWith(c.status)) << c.what << ": " << w.StatusText().toStdString();
        // Whole lines are compared, so "5 differences." would not be satisfied by a line such as
        // "15 differences.".
        const QStringList lines = w.Comparison().toPlainText().split(u'\n');
        for (const QString& line : c.findings)
            EXPECT_TRUE(lines.contains(line)) << c.what << ": no line " << line.toStdString() << " in\n"
                                              << w.Comparison().toPlainText().toStdString();
        EXPECT_TRUE(w.Comparison().isReadOnly());
        EXPECT_TRUE(w.CompareAction().isEnabled()) << c.what;
    }
    EXPECT_EQ(guitest::UnnamedControls(w), QStringList());
}

// --- the workspace opens packages -----------------------------------------------

class PackageInWorkspaceTest : public guitest::ShownWorkspaceTest {};

views::CPackageWindow* OnlyPackageWindow(views::CMainWindow& main)
{
    // findChildren finds the package windows because they are children of the main window. Two
    // windows give null just as none does, so a test that expects one also notices a duplicate.
    const auto windows = main.findChildren<views::CPackageWindow*>();
    return windows.size() == 1 ? windows.front() : nullptr;
}

TEST_F(PackageInWorkspaceTest, OpenChooserAndDropOpenAPackageBesideTheProject)
{
    const fs::path package = SmallPackage().Write(testsupport::MakeTempFolder("open") / "demo.pcg");
    auto workspace = ShownWorkspace();
    views::CMainWindow& main = workspace->Window();
    ASSERT_TRUE(main.OpenProject(guitest::QtPath(guitest::CopyOfDemo())));

    // File > Open offers packages and opens one without closing the project.
    qtkit::CPromptHooks::QueueChoice({guitest::QtPath(package)});
    main.RunCommand(views::ID_FILE_OPEN);
    const std::vector<qtkit::CShownPrompt> shown = qtkit::CPromptHooks::TakeShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().filter.contains(QStringLiteral("*.pcg"))) << shown.back().filter.toStdString();
    views::CPackageWindow* opened = OnlyPackageWindow(main);
    ASSERT_NE(opened, nullptr);
    // A path that is still set shows that the project opened before the package was not closed.
    EXPECT_FALSE(workspace->Document().PathName().empty());
    QSignalSpy shownContents(opened, &views::CPackageWindow::ContentsShown);
    ASSERT_TRUE(opened->IsBusy() || !opened->StatusText().isEmpty());
    // The contents may already have been shown before the spy was made. Waiting then would time
    // out, so the test waits only while the window is still busy.
    if (opened->IsBusy()) {
        ASSERT_TRUE(shownContents.wait());
    }
    EXPECT_EQ(opened->StatusText(), QStringLiteral("5 files in 6 chunks."));

    // Opening it again shows the same window; a drop of it too.
    EXPECT_TRUE(main.OpenProject(guitest::QtPath(package)));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(guitest::QtPath(package))});
    const QPoint at = main.rect().center();
    // The drag is played by hand: the main window first has to accept the enter event, and the
    // drop follows as an event of its own.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents(); // the drop is handled once it is over
    // The same pointer as before: neither the second open nor the drop made another window.
    EXPECT_EQ(OnlyPackageWindow(main), opened);

    // A package that is not there is reported, and nothing opens.
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    // The queued OK answers the message about the missing file; without it the prompt would count
    // as unanswered.
    EXPECT_FALSE(main.OpenProject(guitest::QtPath(package.parent_path() / "gone.pcg")));
    EXPECT_EQ(qtkit::CPromptHooks::TakeTexts().size(), 1);
    EXPECT_EQ(OnlyPackageWindow(main), opened);
}

TEST_F(PackageInWorkspaceTest, APackageNamedOnTheCommandLineOpensInItsOwnWindow)
{
    const fs::path package = SmallPackage().Write(testsupport::MakeTempFolder("start") / "demo.pcg");
    auto workspace = ShownWorkspace();
    gui::FinishStartup(workspace->Window(), {app::StartupPlan::Action::Open, package.u16string()}, std::nullopt);
    views::CPackageWindow* opened = OnlyPackageWindow(workspace->Window());
    ASSERT_NE(opened, nullptr);
    // The path is known as soon as the window exists, so the test need not wait for the contents
    // to load.
    EXPECT_EQ(opened->PackagePath(), guitest::QtPath(package));
    EXPECT_FALSE(workspace->Document().HasProject());
}

// --- Import Package as Project ----------------------------------------------------

// Output that goes nowhere: the tests look at the packages, not the lines.
class NoOutput final : public app::IOutputSink {
public:
    void Append(std::u16string_view) override {}
    void Clear() override {}
};

// Builds `project` into `package` without touching the project file.
void BuildInto(const fs::path& project, const fs::path& package)
{
    NoOutput output;
    app::BatchOptions options;
    options.saveProject = false;
    options.package = package.u16string();
    const app::BatchSummary summary = app::BuildInBatch(project.u16string(), output, options);
    // A failed ASSERT returns from this helper alone. Callers wrap it in ASSERT_NO_FATAL_FAILURE
    // so that the test does not go on with a package that was not built.
    ASSERT_EQ(summary.exitCode, app::BATCH_SUCCESS) << project << ": " << platform::ToUtf8(summary.message);
}

// A round trip: the demo project is built, its package imported as a new project, that project
// built again, and the two packages compared. No difference may remain.
TEST_F(PackageInWorkspaceTest, ImportOpensAProjectWhoseBuildCarriesThePackagesContent)
{
    const fs::path work = testsupport::MakeTempFolder("import");
    const fs::path original = work / "Original.pcg";
    ASSERT_NO_FATAL_FAILURE(BuildInto(guitest::CopyOfDemo(), original));
    const fs::path projectFolder = work / "made"; // new: the import creates it

    auto workspace = ShownWorkspace();
    views::CMainWindow& main = workspace->Window();
    QSignalSpy imported(&main, &views::CMainWindow::PackageImported);
    qtkit::CPromptHooks::QueueChoice({guitest::QtPath(original)});
    // The command asks twice, for the package and then for the folder, and the queue is used up in
    // that order.
    qtkit::CPromptHooks::QueueChoice({guitest::QtPath(projectFolder)});
    main.RunCommand(views::ID_FILE_IMPORT_PACKAGE);
    EXPECT_FALSE(main.Action(views::ID_FILE_IMPORT_PACKAGE)->isEnabled()); // one import at a time
    // A full minute in place of the spy's usual five seconds, as the import has a whole project to
    // write. The signal's first argument tells whether it succeeded.
    ASSERT_TRUE(imported.wait(60000));
    ASSERT_TRUE(imported.front().front().toBool());
    EXPECT_TRUE(main.Action(views::ID_FILE_IMPORT_PACKAGE)->isEnabled());

    // The project takes its name from the package file: Original.pcg gives Original.vtp.
    const fs::path project = projectFolder / "Original.vtp";
    EXPECT_EQ(fs::path(workspace->Document().PathName()), project);
    // The output pane says what the package could not tell.
    ASSERT_TRUE(QTest::qWaitFor(
        [&main] { return main.OutputPane().Text().contains(QStringLiteral("What the package cannot tell")); }));
    const QStringList lines = main.OutputPane().Text().split(u'\n');
    // The middle of this line holds a path that differs from run to run, so its start and end are
    // checked separately.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Made the project ")) && line.endsWith(QStringLiteral("Original.pcg:"));
    })) << main.OutputPane().Text().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Write files/readme.txt  (\\Program Files\\Demo\\readme.txt)")));

    const fs::path again = work / "Again.pcg";
    ASSERT_NO_FATAL_FAILURE(BuildInto(project, again));
    const app::PackageComparison comparison = app::ComparePackages(original, again, pcg::DEFAULT_SCRAMBLE_KEY);
    ASSERT_TRUE(comparison.read) << platform::ToUtf8(comparison.unreadable);
    EXPECT_EQ(comparison.differences, 0u) << platform::ToUtf8(comparison.findings);
}

TEST_F(PackageInWorkspaceTest, ImportIntoAFolderThatIsNotEmptyWritesNothingAndSaysWhy)
{
    const fs::path work = testsupport::MakeTempFolder("import");
    const fs::path package = SmallPackage().Write(work / "demo.pcg");
    const fs::path taken = work / "taken";
    fs::create_directories(taken);
    // One file is enough to make the folder unfit for an import, and it is also what the last
    // check counts.
    testsupport::WriteBytes(taken / "mine.txt", ToBytes("mine"));

    auto workspace = ShownWorkspace();
    views::CMainWindow& main = workspace->Window();
    QSignalSpy imported(&main, &views::CMainWindow::PackageImported);
    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    // Package and folder are passed in directly, so no chooser opens and the one prompt to answer
    // is the message with the reason.
    main.ImportPackage(guitest::QtPath(package), guitest::QtPath(taken));
    ASSERT_TRUE(imported.wait(60000));
    // The signal comes after a refused import too, with false as its argument, so whoever waits
    // for it is not left hanging.
    EXPECT_FALSE(imported.front().front().toBool());
    const QStringList texts = qtkit::CPromptHooks::TakeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().contains(QStringLiteral("taken: not an empty folder"))) << texts.front().toStdString();
    EXPECT_FALSE(texts.front().contains(QStringLiteral("pcgtool"))) << texts.front().toStdString();
    EXPECT_FALSE(workspace->Document().HasProject());
    // One entry is left, the file put there beforehand, so the refused import added nothing to the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(taken), fs::directory_iterator()), 1);
}

} // namespace
