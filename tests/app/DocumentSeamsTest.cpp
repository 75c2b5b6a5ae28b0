// The seams the desktop window stands on: the document as the only writer of
// the project, a consistent state after open, new and close, deletions the
// views hear about, the save question, and builds whose outcome reaches the
// user-interface thread and that never deadlock with it.

#include "app/CrateloomDoc.h"

#include "RecordingUserInterface.h"
#include "WizardValues.h"
#include "app/BuildRunner.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;
using app::CCrateloomDoc;
using platform::FromFsPath;
using testsupport::RecordingOutput;
using testsupport::RecordingUserInterface;

namespace {

// Holds its own copy of the hint's object, so a test can look into it after the document's call
// has returned.
struct HintRecord {
    app::Hint hint;
    app::HintObject object;
};

class HintLog final : public app::IDocumentObserver {
public:
    std::vector<HintRecord> records;
    void OnUpdate(app::Hint hint, const app::HintObject& object) override { records.push_back({hint, object}); }
    // Gives the hint numbers alone, for tests that compare the order of hints and not what came
    // with them.
    std::vector<int> Hints() const
    {
        std::vector<int> hints;
        for (const auto& record : records)
            hints.push_back(record.hint);
        return hints;
    }
};

// Gives each test a private copy of the example project, since the tests build in it, delete from
// it and replace its files. The target folder exists before the copy, so the contents of demo land
// directly in it.
fs::path CopyExample()
{
    const fs::path folder = testsupport::MakeTempFolder("seams") / "demo";
    fs::create_directories(folder);
    fs::copy(CRATELOOM_EXAMPLES "/demo", folder, fs::copy_options::recursive);
    return folder;
}

std::u16string ProjectOf(const fs::path& folder)
{
    return FromFsPath(folder / "Demo.vtp");
}

// The set-up nearly every case shares: a document, with a recording user
// interface and output, over a fresh copy of the demo project. A case that
// changes the copy first does so before Open().
struct DemoDocument {
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document{ui, output};

    bool Open() { return document.Open(ProjectOf(folder)); }
};

bool Contains(const std::u16string& text, std::u16string_view part)
{
    return text.find(part) != std::u16string::npos;
}

} // namespace

TEST(DocumentSeams, EveryChangeGoesThroughTheDocumentAndIsAnnounced)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    HintLog log;
    demo.document.AddObserver(log);

    model::CProject values;
    values.CopyPropertiesFrom(demo.document.Project());
    values.VendorName = u"Someone Else";
    demo.document.SetProperties(values);
    EXPECT_EQ(demo.document.Project().VendorName, u"Someone Else");
    EXPECT_FALSE(demo.document.Project().Files.empty()); // entries are not properties
    EXPECT_TRUE(demo.document.IsModified());

    const app::Position first = demo.document.Project().Files.begin();
    model::FILELIST changed = *first;
    changed.DestDir = u"\\Elsewhere\\";
    demo.document.ChangeEntry(first, changed);
    EXPECT_EQ(first->DestDir, u"\\Elsewhere\\");

    ASSERT_EQ(log.Hints(), (std::vector<int>{app::HINT_PROPERTIES, app::HINT_ENTRY_CHANGED}));
    const auto* info = std::get_if<app::CUpdateDataFileInfo>(&log.records[1].object);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->position, first);
    EXPECT_EQ(info->entry.DestDir, u"\\Elsewhere\\");

    // The script-presence mask follows the entries; nothing is cached.
    const auto script = demo.document.AddScriptEntry(u"scripts/prei.cmd", model::KIND_PRE_INSTALL);
    EXPECT_EQ(demo.document.ScriptsPresent() & 1, 1);
    demo.document.DeleteEntries({script});
    EXPECT_EQ(demo.document.ScriptsPresent() & 1, 0);
}

TEST(DocumentSeams, AFailedOpenLeavesTheOpenProjectAsItWas)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    ASSERT_TRUE(demo.document.Save());
    const std::size_t entries = demo.document.Project().Files.size();
    const std::string before = testsupport::ReadFile(demo.folder / "Demo.vtp");

    const fs::path broken = demo.folder / "Broken.vtp";
    testsupport::WriteFile(broken, "[Info]\r\nName=Other\r\n[Files]\r\nFile1Src=x\r\nFile1Path=\\x\r\n");
    EXPECT_FALSE(demo.document.Open(FromFsPath(broken)));

    EXPECT_EQ(demo.document.PathName(), ProjectOf(demo.folder));
    EXPECT_EQ(demo.document.Project().Name, u"Demo");
    EXPECT_EQ(demo.document.Project().Files.size(), entries);
    ASSERT_TRUE(demo.document.Save()); // writes the open project, not a half-read one
    EXPECT_EQ(testsupport::ReadFile(demo.folder / "Demo.vtp"), before);
    EXPECT_EQ(testsupport::ReadFile(broken).find("Demo"), std::string::npos);
}

TEST(DocumentSeams, ANewProjectStartsEmptyAndReloadsCloseEntryViews)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    demo.document.OpenEntryView(demo.document.Project().Files.begin());
    demo.document.OpenEntryView(demo.document.Project().Files.begin()); // activates the open one
    ASSERT_EQ(demo.ui.views.size(), 1U);
    EXPECT_EQ(demo.ui.views.front().activations, 1);

    const app::NewProjectValues values =
        testsupport::MinimalWizardValues(FromFsPath(testsupport::MakeTempFolder("new")), u"Fresh");
    ASSERT_TRUE(demo.document.CreateFromWizard(values));

    EXPECT_TRUE(demo.ui.views.front().closed);
    EXPECT_TRUE(demo.document.Project().Files.empty());
    EXPECT_EQ(demo.document.Project().Name, u"Fresh");
    EXPECT_EQ(demo.document.Project().VendorName, u"");
}

TEST(DocumentSeams, DeletingAMixedSelectionRemovesTheEntriesBeforeTheFixedItemAndTellsTheViews)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    const auto& files = demo.document.Project().Files;
    ASSERT_GE(files.size(), 3U);
    const app::Position first = files.begin();
    const app::Position second = std::next(first);
    const app::Position third = std::next(second);
    const std::u16string thirdSource = third->Src.str();
    demo.document.OpenEntryView(second);
    HintLog log;
    demo.document.AddObserver(log);

    demo.ui.selection = {{false, second}, {false, first}, {true, files.end()}, {false, third}};
    demo.document.OnDelete();

    ASSERT_EQ(log.Hints(), std::vector<int>{app::HINT_ENTRIES_REMOVED});
    const auto* removed = std::get_if<app::CRemovedEntries>(&log.records[0].object);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->positions.size(), 2U);
    EXPECT_TRUE(demo.ui.views.front().closed);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().Src, thirdSource);
    EXPECT_TRUE(demo.document.IsModified());

    log.records.clear();
    demo.ui.selection = {{true, files.end()}};
    demo.document.OnDelete();
    EXPECT_TRUE(log.records.empty()); // nothing removed, nothing said
}

TEST(DocumentSeams, TheSaveQuestionDecidesWhetherTheProjectCloses)
{
    struct Case {
        app::SaveAnswer answer;
        bool closes;
        bool saved;
    };
    for (const Case& c : {Case{app::SaveAnswer::Cancel, false, false}, Case{app::SaveAnswer::No, true, false},
                          Case{app::SaveAnswer::Yes, true, true}}) {
        DemoDocument demo;
        ASSERT_TRUE(demo.Open());
        model::CProject values;
        values.CopyPropertiesFrom(demo.document.Project());
        values.CommentStr = u"changed";
        demo.document.SetProperties(values);
        demo.ui.saveAnswer = c.answer;

        EXPECT_EQ(demo.document.CloseCommand(), c.closes);

        ASSERT_EQ(demo.ui.saveQuestions, std::vector<std::u16string>{u"Veltrac - Crateloom - \u2068Demo\u2069"});
        EXPECT_EQ(demo.document.HasProject(), !c.closes);
        const bool onDisk =
            testsupport::ReadFile(demo.folder / "Demo.vtp").find("CommentStr=changed") != std::string::npos;
        EXPECT_EQ(onDisk, c.saved);
    }
}

// The window closes through the same flow: what it did around the question
// is the document's part now.
TEST(DocumentSeams, ClosingCommitsTheEditedValueAndKeepsAProjectThatCouldNotBeSaved)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    document.OpenEntryView(document.Project().Files.begin());
    // Unchanged but for a value still open in the grid: that is a change too.
    ui.pendingPropertiesEdit = [&document] {
        model::CProject values;
        values.CopyPropertiesFrom(document.Project());
        values.CommentStr = u"edited";
        document.SetProperties(values);
    };
    ui.saveAnswer = app::SaveAnswer::Yes;
    fs::remove(folder / "Demo.vtp");
    fs::create_directory(folder / "Demo.vtp"); // even root cannot write a file there

    EXPECT_FALSE(document.CloseCommand());
    EXPECT_EQ(ui.saveQuestions.size(), 1u);
    EXPECT_TRUE(document.HasProject());
    EXPECT_EQ(document.Project().CommentStr.str(), u"edited");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(Contains(ui.messages.front(), u"Error saving project file")) << platform::ToUtf8(ui.messages.front());
    EXPECT_TRUE(ui.openViewsAtClosing.empty());

    // Don't Save: the user interface hears of the closing while the entry's
    // view is still open, to remember it.
    ui.saveAnswer = app::SaveAnswer::No;
    EXPECT_TRUE(document.CloseCommand());
    EXPECT_EQ(ui.openViewsAtClosing, std::vector<int>{1});
    EXPECT_FALSE(document.HasProject());
}

TEST(DocumentSeams, TheOutcomeOfABuildIsAppliedOnTheUserInterfaceThread)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    HintLog log;
    demo.document.AddObserver(log);

    ASSERT_TRUE(demo.document.OnBuildPackage());
    EXPECT_EQ(demo.ui.lastBuildPackages.size(), 1U);
    log.records.clear();                               // the save before the build
    ASSERT_TRUE(demo.document.Builder().Wait(60'000)); // waits without processing posted work
    EXPECT_EQ(demo.document.LastBuildResult(), 0) << platform::ToUtf8(demo.output.text);
    EXPECT_EQ(demo.document.Project().Wrap, 0U); // the build thread wrote nothing into the document
    EXPECT_TRUE(log.records.empty());

    demo.ui.ProcessPosted();
    EXPECT_EQ(demo.document.Project().Wrap, 1U);
    EXPECT_EQ(demo.document.Project().Build, 0U);
    EXPECT_GT(demo.document.Project().TotalPackageSize, 0U);
    EXPECT_EQ(log.Hints(), (std::vector<int>{app::HINT_PROPERTIES, app::HINT_BUILD_ENDED}));
}

TEST(DocumentSeams, ABuildIsOverForWhoeverHearsHowItEnded)
{
    // The window asks IsBuilding() when it hears of the end; it must not see
    // the build still running, whatever the threads' timing.
    RecordingOutput output;
    app::CBuildRunner runner(output);
    app::BuildRequest request;
    // An empty project is enough: whether the build succeeds does not matter here, just what the
    // runner says of itself when onEnded is called.
    request.project = std::make_unique<model::CProject>();
    // Starts at -1, so that a callback that never ran, or ran after Wait had returned, is not
    // mistaken for the expected 0. It is atomic because the callback need not run on the test's
    // thread.
    std::atomic<int> runningAtEnd{-1};
    request.onEnded = [&runner, &runningAtEnd](const app::BuildOutcome&) { runningAtEnd = runner.IsRunning() ? 1 : 0; };
    ASSERT_TRUE(runner.Start(std::move(request)));
    ASSERT_TRUE(runner.Wait(60'000));
    EXPECT_EQ(runningAtEnd.load(), 0);
}

// Keeps every build at its start for the life of the guard, even when the
// test fails half-way.
struct HeldBuilds {
    // The switch is static and holds for every runner in the process, so the guard has to end
    // before a test waits for its build.
    HeldBuilds() { app::CBuildRunner::HoldBuildsForTests(true); }
    ~HeldBuilds() { app::CBuildRunner::HoldBuildsForTests(false); }
    // A copy would release the builds when it is destroyed, while the first guard still means to
    // hold them.
    HeldBuilds(const HeldBuilds&) = delete;
    HeldBuilds& operator=(const HeldBuilds&) = delete;
};

TEST(DocumentSeams, EveryBuildEndsWithOneNoticeAfterItsOutcome)
{
    // What the document looks like to a view when it hears that the build ended.
    class EndWitness final : public app::IDocumentObserver {
    public:
        explicit EndWitness(const CCrateloomDoc& document) : m_document(document) {}
        struct Seen {
            bool building;
            int result;
            std::uint32_t wrap;
        };
        std::vector<Seen> ends;
        void OnUpdate(app::Hint hint, const app::HintObject&) override
        {
            if (hint == app::HINT_BUILD_ENDED)
                ends.push_back({m_document.IsBuilding(), m_document.LastBuildResult(), m_document.Project().Wrap});
        }

    private:
        const CCrateloomDoc& m_document;
    };
    enum class Ending { Success, MissingSource, Stopped, ProjectNotSaved };
    const struct Case {
        const char* what;
        Ending ending;
        bool failed;
        std::uint32_t wrap; // the counter the document holds at the notice
    } cases[] = {
        {"a good build", Ending::Success, false, 1},
        {"a source is missing", Ending::MissingSource, true, 0},
        {"stopped at its start", Ending::Stopped, true, 0},
        {"the project file cannot take the counters", Ending::ProjectNotSaved, true, 1},
    };
    for (const Case& c : cases) {
        DemoDocument demo;
        if (c.ending == Ending::MissingSource)
            fs::remove(demo.folder / "files" / "readme.txt");
        ASSERT_TRUE(demo.Open()) << c.what;
        EndWitness witness(demo.document);
        demo.document.AddObserver(witness);
        {
            HeldBuilds held;
            ASSERT_TRUE(demo.document.StartBuild(true)) << c.what;
            demo.ui.ProcessPosted();
            EXPECT_TRUE(witness.ends.empty()) << c.what << ": no notice while the build runs";
            if (c.ending == Ending::Stopped)
                demo.document.StopBuild();
            if (c.ending == Ending::ProjectNotSaved) {
                fs::remove(demo.folder / "Demo.vtp");
                fs::create_directory(demo.folder / "Demo.vtp");
            }
        }
        ASSERT_TRUE(demo.document.WaitForBuild(60'000)) << c.what;
        demo.ui.ProcessPosted();
        ASSERT_EQ(witness.ends.size(), 1U) << c.what;
        EXPECT_FALSE(witness.ends[0].building) << c.what;
        EXPECT_EQ(witness.ends[0].result != 0, c.failed) << c.what << ": " << witness.ends[0].result;
        EXPECT_EQ(witness.ends[0].wrap, c.wrap) << c.what;
        if (c.ending == Ending::ProjectNotSaved) {
            EXPECT_EQ(witness.ends[0].result, app::BUILD_E_PROJECT_NOT_SAVED);
        }
        demo.document.RemoveObserver(witness);
    }
}

TEST(DocumentSeams, AProjectFileThatCannotBeWrittenFailsTheBuild)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    fs::remove(demo.folder / "Demo.vtp");
    fs::create_directory(demo.folder / "Demo.vtp"); // even root cannot write a file there

    EXPECT_FALSE(demo.document.StartBuild(true));
    EXPECT_TRUE(Contains(demo.output.text, u"Error saving project file")) << platform::ToUtf8(demo.output.text);
    EXPECT_FALSE(fs::exists(demo.folder / "built" / "Demo.pcg"));
}

TEST(DocumentSeams, ABuildWhoseProjectFileCannotBeWrittenAfterwardsIsAFailure)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());

    ASSERT_TRUE(demo.document.StartBuild(true));
    ASSERT_TRUE(demo.document.Builder().Wait(60'000)); // built; the counters are not written yet
    fs::remove(demo.folder / "Demo.vtp");
    fs::create_directory(demo.folder / "Demo.vtp"); // even root cannot write a file there
    demo.ui.ProcessPosted();

    EXPECT_EQ(demo.document.LastBuildResult(), app::BUILD_E_PROJECT_NOT_SAVED);
    EXPECT_TRUE(demo.document.IsModified());
    EXPECT_EQ(demo.document.Project().Wrap, 1U);
    EXPECT_TRUE(Contains(demo.output.text, u"Error saving project file")) << platform::ToUtf8(demo.output.text);
    EXPECT_FALSE(Contains(demo.output.text, u"Compression Ratio"));
    EXPECT_FALSE(fs::exists(demo.folder / "Demo.vtp.lock"));
}

TEST(DocumentSeams, WhatTheUserDidDuringABuildSurvivesIt)
{
    // The build hands back its counters and sizes only: a property saved
    // while it ran stays saved; one not saved stays in the document, still
    // unsaved, while the file gets the counters.
    for (const bool savedMeanwhile : {true, false}) {
        SCOPED_TRACE(savedMeanwhile ? "saved during the build" : "not saved");
        DemoDocument demo;
        ASSERT_TRUE(demo.Open());
        ASSERT_TRUE(demo.document.StartBuild(true));
        ASSERT_TRUE(demo.document.Builder().Wait(60'000)); // its outcome is still to be applied

        model::CProject values;
        values.CopyPropertiesFrom(demo.document.Project());
        values.CommentStr = u"edited meanwhile";
        demo.document.SetProperties(values);
        if (savedMeanwhile) {
            ASSERT_TRUE(demo.document.Save());
        }
        demo.ui.ProcessPosted();

        EXPECT_EQ(demo.document.LastBuildResult(), 0) << platform::ToUtf8(demo.output.text);
        EXPECT_EQ(demo.document.Project().CommentStr.str(), u"edited meanwhile");
        EXPECT_EQ(demo.document.Project().Wrap, 1U);
        EXPECT_EQ(demo.document.IsModified(), !savedMeanwhile);
        model::CProject onDisk;
        model::ReadProjectFile(demo.folder / "Demo.vtp", onDisk);
        EXPECT_EQ(onDisk.Wrap, 1U);
        EXPECT_EQ(onDisk.TotalPackageSize, fs::file_size(demo.folder / "built" / "Demo.pcg"));
        EXPECT_EQ(onDisk.CommentStr.str() == u"edited meanwhile", savedMeanwhile);
        EXPECT_TRUE(Contains(demo.output.text, u"Compression Ratio")) << platform::ToUtf8(demo.output.text);
    }
}

TEST(DocumentSeams, APackageIsNeverWrittenOverWhatTheBuildReads)
{
    struct Case {
        const char* what;
        bool wrap;
        std::function<void(model::CProject&, const fs::path&)> change;
        const char* victim; // relative to the project folder
    };
    const std::vector<Case> cases = {
        {"the project file", true,
         [](model::CProject& p, const fs::path&) {
             p.WrapDir = u"./";
             p.File = u"Demo.vtp";
         },
         "Demo.vtp"},
        {"the project file through a link", true,
         [](model::CProject& p, const fs::path& folder) {
             fs::create_directory_symlink(folder, folder / "link");
             p.WrapDir = u"link/";
             p.File = u"Demo.vtp";
         },
         "Demo.vtp"},
        {"the project's lock", true,
         [](model::CProject& p, const fs::path&) {
             p.WrapDir = u"./";
             p.File = u"Demo.vtp.lock";
         },
         "Demo.vtp.lock"},
        {"a source", true,
         [](model::CProject& p, const fs::path&) {
             p.WrapDir = u"files/";
             p.File = u"readme.txt";
         },
         "files/readme.txt"},
        {"a source in the check folder", false,
         [](model::CProject& p, const fs::path& folder) {
             testsupport::WriteFile(folder / "checked" / "data.pcg", "source");
             model::FILELIST entry;
             entry.Src = FromFsPath(folder / "checked" / "data.pcg");
             entry.DestDir = u"\\";
             entry.FileName = u"data.pcg";
             p.Files.push_back(entry);
             p.File = u"data.pcg";
         },
         "checked/data.pcg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoDocument demo;
        model::CProject project;
        model::ReadProjectFile(demo.folder / "Demo.vtp", project);
        c.change(project, demo.folder);
        ASSERT_TRUE(model::WriteProjectFile(demo.folder / "Demo.vtp", project));
        const bool lockVictim = std::string_view(c.victim).ends_with(".lock");
        const std::string before = lockVictim ? "" : testsupport::ReadFile(demo.folder / c.victim);
        ASSERT_TRUE(demo.Open());

        ASSERT_TRUE(demo.document.BuildAndWait(c.wrap, 60'000));

        EXPECT_EQ(demo.document.LastBuildResult(), app::BUILD_E_OVERWRITES_INPUT) << platform::ToUtf8(demo.output.text);
        EXPECT_TRUE(Contains(demo.output.text, u"would be written over")) << platform::ToUtf8(demo.output.text);
        if (!lockVictim) {
            EXPECT_EQ(testsupport::ReadFile(demo.folder / c.victim), before);
        }
        EXPECT_TRUE(Contains(demo.output.text, FromFsPath(demo.folder))) << platform::ToUtf8(demo.output.text);
    }
}

TEST(DocumentSeams, TheRefusedPackageIsTheFirstThatIsAnInputAndNothingIsRemoved)
{
    // Both packages are inputs: the finished one is the project file, the
    // check package an entry's source. The check package comes first, and a
    // refused build leaves even the partial packages of a killed one alone.
    DemoDocument demo;
    model::CProject project;
    model::ReadProjectFile(demo.folder / "Demo.vtp", project);
    const fs::path source = demo.folder / "checked" / "Demo.vtp";
    testsupport::WriteFile(source, "source");
    model::FILELIST entry;
    entry.Src = FromFsPath(source);
    entry.DestDir = u"\\";
    entry.FileName = u"Demo.vtp";
    project.Files.push_back(entry);
    project.WrapDir = u"./";
    project.File = u"Demo.vtp";
    ASSERT_TRUE(model::WriteProjectFile(demo.folder / "Demo.vtp", project));
    testsupport::WriteFile(demo.folder / "checked" / "Demo.vtp.part", "left by a killed build");
    testsupport::WriteFile(demo.folder / "Demo.vtp.part", "left by a killed wrap");
    ASSERT_TRUE(demo.Open());

    ASSERT_TRUE(demo.document.BuildAndWait(true, 60'000));

    EXPECT_EQ(demo.document.LastBuildResult(), app::BUILD_E_OVERWRITES_INPUT) << platform::ToUtf8(demo.output.text);
    EXPECT_TRUE(Contains(demo.output.text, u"would be written over " + FromFsPath(source) + u"."))
        << platform::ToUtf8(demo.output.text);
    EXPECT_FALSE(Contains(demo.output.text, u"would be written over " + ProjectOf(demo.folder)))
        << platform::ToUtf8(demo.output.text);
    EXPECT_EQ(testsupport::ReadFile(source), "source");
    EXPECT_TRUE(fs::exists(demo.folder / "checked" / "Demo.vtp.part"));
    EXPECT_TRUE(fs::exists(demo.folder / "Demo.vtp.part"));
}

TEST(DocumentSeams, TheProjectFolderIsNeverTheCheckFolder)
{
    // BuildDir "./" named the project folder itself: the check package took
    // the project file's place when File had its name.
    DemoDocument demo;
    model::CProject project;
    model::ReadProjectFile(demo.folder / "Demo.vtp", project);
    project.BuildDir = u"./";
    project.File = u"Demo.vtp";
    project.Name = u"Demo package";
    ASSERT_TRUE(model::WriteProjectFile(demo.folder / "Demo.vtp", project));
    ASSERT_TRUE(demo.Open());

    ASSERT_TRUE(demo.document.BuildAndWait(true, 60'000));

    EXPECT_EQ(demo.document.LastBuildResult(), 0) << platform::ToUtf8(demo.output.text);
    EXPECT_EQ(demo.document.Project().BuildDir.str(), u"./checked/");
    model::CProject reopened;
    model::ReadProjectFile(demo.folder / "Demo.vtp", reopened);
    EXPECT_TRUE(reopened.IsComplete());
    EXPECT_EQ(reopened.Wrap, 1U);
}

TEST(DocumentSeams, ABuildClearsAwayThePartialPackagesOfAKilledOne)
{
    DemoDocument demo;
    testsupport::WriteFile(demo.folder / "checked" / "Demo.pcg.part", "left by a killed build");
    testsupport::WriteFile(demo.folder / "built" / "Demo.pcg.part", "left by a killed wrap");
    ASSERT_TRUE(demo.Open());

    ASSERT_TRUE(demo.document.BuildAndWait(true, 60'000));

    EXPECT_EQ(demo.document.LastBuildResult(), 0) << platform::ToUtf8(demo.output.text);
    EXPECT_FALSE(fs::exists(demo.folder / "checked"));
    EXPECT_EQ(std::distance(fs::directory_iterator(demo.folder / "built"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(demo.folder / "built" / "Demo.pcg"));
}

TEST(DocumentSeams, RelativePathsAreTheProjectFoldersWhateverTheCurrentFolder)
{
    // The example keeps its sources, scripts and folders relative. Neither
    // opening nor building moves the process's current folder, and the build
    // finds everything from anywhere.
    const fs::path folder = CopyExample();
    const fs::path elsewhere = testsupport::MakeTempFolder("elsewhere");
    const fs::path before = fs::current_path();
    // An empty, unrelated folder becomes the current one, so a relative path resolved against it
    // would miss its source or leave something behind there.
    fs::current_path(elsewhere);
    RecordingUserInterface ui;
    RecordingOutput output;
    {
        CCrateloomDoc document(ui, output);
        ASSERT_TRUE(document.Open(ProjectOf(folder)));
        // Compared as places and not as text, because the system may report the current folder by
        // another spelling, for example when a link is part of the path.
        EXPECT_TRUE(fs::equivalent(fs::current_path(), elsewhere));
        ASSERT_TRUE(document.OnBuildPackage());
        ASSERT_TRUE(document.WaitForBuild(60'000));
        EXPECT_EQ(document.LastBuildResult(), 0) << platform::ToUtf8(output.text);
        EXPECT_TRUE(fs::equivalent(fs::current_path(), elsewhere));
        // The project holds a relative folder, but the interface is given the full path, which
        // stays right whatever the current folder is.
        EXPECT_EQ(ui.lastBuildPackages, std::vector<std::u16string>{FromFsPath(folder) + u"/built/Demo.pcg"});
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));
    // A file in here would mean that some output had gone to the current folder instead of the
    // project's.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(DocumentSeams, ALockThatCanNeverBeTakenSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::u16string reason;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, u"Is a directory"},
        {"a dangling link", [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "gone", lock); },
         u"Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoDocument demo;
        c.plant(demo.folder / "Demo.vtp.lock");
        ASSERT_TRUE(demo.Open());
        EXPECT_FALSE(demo.document.StartBuild(true));
        EXPECT_FALSE(Contains(demo.output.text, u"being built by another program"))
            << platform::ToUtf8(demo.output.text);
        EXPECT_TRUE(Contains(demo.output.text, FromFsPath(demo.folder / "Demo.vtp.lock")))
            << platform::ToUtf8(demo.output.text);
        EXPECT_TRUE(Contains(demo.output.text, c.reason)) << platform::ToUtf8(demo.output.text);
    }
}

TEST(DocumentSeams, AFailedSaveSaysWhy)
{
    DemoDocument demo;
    ASSERT_TRUE(demo.Open());
    const std::string before = testsupport::ReadFile(demo.folder / "Demo.vtp");
    model::CProject values;
    values.CopyPropertiesFrom(demo.document.Project());
    values.CommentStr = u"does not fit";
    demo.document.SetProperties(values);
    {
        const testsupport::ScopedFileSizeLimit full(16); // as a full disk: the write fails
        EXPECT_FALSE(demo.document.StartBuild(true));
    }
    EXPECT_TRUE(Contains(demo.output.text, u"Error saving project file")) << platform::ToUtf8(demo.output.text);
    EXPECT_TRUE(Contains(demo.output.text, u"File too large")) << platform::ToUtf8(demo.output.text);
    EXPECT_EQ(testsupport::ReadFile(demo.folder / "Demo.vtp"), before);
    EXPECT_TRUE(demo.document.IsModified());
}

// An output whose appends wait at a gate: a build that reports through it
// is surely still running until the gate opens.
class GatedOutput final : public app::IOutputSink {
public:
    void Append(std::u16string_view) override
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void Clear() override {}
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

TEST(DocumentSeams, ASecondBuildOfTheSameProjectIsRefusedWhileTheFirstRuns)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface firstUi;
    RecordingUserInterface secondUi;
    RecordingOutput secondOutput;

    // The first build's output waits at a gate, so it is surely still running.
    GatedOutput gated;

    CCrateloomDoc first(firstUi, gated);
    ASSERT_TRUE(first.Open(ProjectOf(folder)));
    gated.Open(); // let the open's and the save's appends (if any) through
    {
        std::lock_guard lock(gated.mutex);
        gated.open = false;
    }
    ASSERT_TRUE(first.StartBuild(true));

    CCrateloomDoc second(secondUi, secondOutput);
    ASSERT_TRUE(second.Open(ProjectOf(folder)));
    EXPECT_FALSE(second.StartBuild(true));
    EXPECT_TRUE(Contains(secondOutput.text, u"is being built by another program"))
        << platform::ToUtf8(secondOutput.text);

    gated.Open();
    ASSERT_TRUE(first.WaitForBuild(60'000));
    EXPECT_EQ(first.LastBuildResult(), 0);
    EXPECT_FALSE(fs::exists(folder / "Demo.vtp.lock")); // released on the way out
    // The first wrote its counters since the second read the file: the
    // second's save asks, and is told to write.
    secondUi.behindAnswer = app::FileBehindAnswer::Overwrite;
    ASSERT_TRUE(second.StartBuild(true)); // and free again
    ASSERT_TRUE(second.WaitForBuild(60'000));
    EXPECT_EQ(second.LastBuildResult(), 0);
}

TEST(DocumentSeams, CountersWrittenAfterABuildKeepWhatAnotherProgramWroteMeanwhile)
{
    const fs::path folder = CopyExample();
    const fs::path projectFile = folder / "Demo.vtp";
    RecordingUserInterface ui;
    GatedOutput gated;
    CCrateloomDoc document(ui, gated);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    const auto wrapsBefore = document.Project().Wrap;
    gated.Open();
    {
        std::lock_guard lock(gated.mutex);
        gated.open = false;
    }
    ASSERT_TRUE(document.StartBuild(true));

    // Another program saves the project while the build runs.
    model::CProject theirs;
    model::ReadProjectFile(projectFile, theirs);
    theirs.VendorName = u"Theirs";
    ASSERT_TRUE(model::WriteProjectFile(projectFile, theirs));

    gated.Open();
    ASSERT_TRUE(document.WaitForBuild(60'000));
    ASSERT_EQ(document.LastBuildResult(), 0);
    model::CProject onDisk;
    model::ReadProjectFile(projectFile, onDisk);
    EXPECT_EQ(onDisk.VendorName.str(), u"Theirs") << "their change stays";
    EXPECT_EQ(onDisk.Wrap, wrapsBefore + 1) << "and the counters are in";
    EXPECT_TRUE(ui.behindQuestions.empty());

    // Their change is still news to the document: its next save asks.
    model::CProject values;
    values.CopyPropertiesFrom(document.Project());
    values.CommentStr = u"mine";
    document.SetProperties(values);
    EXPECT_FALSE(document.Save());
    EXPECT_EQ(ui.behindQuestions, std::vector{app::FileBehind::Changed});
}

// An output pane that delivers every append synchronously through the
// user-interface thread, the way a window message would: the build thread
// waits until the UI thread has shown the text. Stopping, closing or
// destroying the document at any report must not deadlock with it.
class SynchronousUiOutput final : public app::IOutputSink {
public:
    // Has to be called on the user-interface thread, whose id is taken here and later decides
    // which way a text goes.
    explicit SynchronousUiOutput(RecordingUserInterface& ui) : m_ui(ui) {}
    void Append(std::u16string_view text) override
    {
        // Sent from the UI thread itself, a message is handled at once.
        if (std::this_thread::get_id() == m_uiThread)
            shown += text;
        else
            Deliver(std::u16string(text));
    }
    void Clear() override {}
    std::u16string shown; // touched on the UI thread only
    // Counts the texts sent from other threads; those shown directly on the user-interface thread
    // are left out. The deadlock test uses it to choose the moment to act.
    std::atomic<int> reports{0};

private:
    void Deliver(std::u16string text)
    {
        // Shared by this call and the posted function. The waiting thread may wake and return
        // between store and notify_all; a flag on its stack would then be gone while it is still
        // being notified.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_ui.Post([this, text, done] {
            shown += text;
            done->store(true);
            done->notify_all();
        });
        // Raised after the posting, so when the user-interface thread sees the count n, the text
        // of report n is already in its queue.
        ++reports;
        // Sleeps as long as the flag is false and returns at once if the text has been shown
        // already.
        done->wait(false);
    }
    RecordingUserInterface& m_ui;
    std::thread::id m_uiThread = std::this_thread::get_id();
};

TEST(DocumentSeams, StoppingOrClosingAtEveryReportNeverDeadlocks)
{
    enum class Action { Stop, Close, Destroy };
    // One folder serves all rounds, so a round that left the project's lock behind would make
    // StartBuild fail in the next.
    const fs::path folder = CopyExample();
    for (Action action : {Action::Stop, Action::Close, Action::Destroy}) {
        bool buildOutran = false; // the build ended before the chosen report: later ones are alike
        // Acts at report 1, then 2 and so on. If a build makes five reports, the round with 6
        // finds it ended with the count still below 6, tries the action on the ended build and is
        // the last.
        for (int at = 1; !buildOutran; ++at) {
            RecordingUserInterface ui;
            SynchronousUiOutput output(ui);
            // Held by pointer so that one action can destroy it early, while the interface and the
            // output, declared before it, are still there for the build thread.
            auto document = std::make_unique<CCrateloomDoc>(ui, output);
            ASSERT_TRUE(document->Open(ProjectOf(folder)));
            ASSERT_TRUE(document->StartBuild(true));
            // The UI thread shows reports until the chosen one, then acts.
            while (output.reports.load() < at && document->IsBuilding())
                ui.ProcessPosted();
            buildOutran = output.reports.load() < at;
            // At this moment the build thread may be waiting in Deliver for this very thread. An
            // action that simply waited for the build to end, without letting posted work run,
            // would never return.
            switch (action) {
            case Action::Stop: document->StopBuild(); break;
            case Action::Close: document->Close(); break;
            case Action::Destroy: document.reset(); break;
            }
            // Work may still be queued after the action. When the document has been destroyed,
            // that work must manage without it.
            ui.ProcessPosted();
            if (document) {
                // After a stop or a close the build has to be over, not merely asked to end.
                EXPECT_FALSE(document->IsBuilding());
            }
        }
    }
    EXPECT_FALSE(fs::exists(folder / "Demo.vtp.lock"));
}
