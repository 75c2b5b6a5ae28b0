// The seams the desktop window stands on: the document as the only writer of
// the project, a consistent state after open, new and close, deletions the
// views hear about, the save question, and builds whose outcome reaches the
// user-interface thread and that never deadlock with it.

#include "app/CrateloomDoc.h"

#include "RecordingUserInterface.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using app::CCrateloomDoc;
using platform::FromFsPath;
using testsupport::RecordingOutput;
using testsupport::RecordingUserInterface;

namespace {

struct HintRecord {
    app::Hint hint;
    app::HintObject object;
};

class HintLog final : public app::IDocumentObserver {
public:
    std::vector<HintRecord> records;
    void OnUpdate(app::Hint hint, const app::HintObject& object) override { records.push_back({hint, object}); }
    std::vector<int> Hints() const
    {
        std::vector<int> hints;
        for (const auto& record : records)
            hints.push_back(record.hint);
        return hints;
    }
};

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

bool Contains(const std::u16string& text, std::u16string_view part)
{
    return text.find(part) != std::u16string::npos;
}

} // namespace

TEST(DocumentSeams, EveryChangeGoesThroughTheDocumentAndIsAnnounced)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    HintLog log;
    document.AddObserver(log);

    model::CProject values;
    values.CopyPropertiesFrom(document.Project());
    values.VendorName = u"Someone Else";
    document.SetProperties(values);
    EXPECT_EQ(document.Project().VendorName, u"Someone Else");
    EXPECT_FALSE(document.Project().Files.empty()); // entries are not properties
    EXPECT_TRUE(document.IsModified());

    const app::Position first = document.Project().Files.begin();
    model::FILELIST changed = *first;
    changed.DestDir = u"\\Elsewhere\\";
    document.ChangeEntry(first, changed);
    EXPECT_EQ(first->DestDir, u"\\Elsewhere\\");

    ASSERT_EQ(log.Hints(), (std::vector<int>{app::HINT_PROPERTIES, app::HINT_ENTRY_CHANGED}));
    const auto* info = std::get_if<app::CUpdateDataFileInfo>(&log.records[1].object);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->position, first);
    EXPECT_EQ(info->entry.DestDir, u"\\Elsewhere\\");

    // The script-presence mask follows the entries; nothing is cached.
    const auto script = document.AddScriptEntry(u"scripts/prei.cmd", model::KIND_PRE_INSTALL);
    EXPECT_EQ(document.ScriptsPresent() & 1, 1);
    document.DeleteEntries({script});
    EXPECT_EQ(document.ScriptsPresent() & 1, 0);
}

TEST(DocumentSeams, AFailedOpenLeavesTheOpenProjectAsItWas)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    ASSERT_TRUE(document.Save());
    const std::size_t entries = document.Project().Files.size();
    const std::string before = testsupport::ReadFile(folder / "Demo.vtp");

    const fs::path broken = folder / "Broken.vtp";
    testsupport::WriteFile(broken, "[Info]\r\nName=Other\r\n[Files]\r\nFile1Src=x\r\nFile1Path=\\x\r\n");
    EXPECT_FALSE(document.Open(FromFsPath(broken)));

    EXPECT_EQ(document.PathName(), ProjectOf(folder));
    EXPECT_EQ(document.Project().Name, u"Demo");
    EXPECT_EQ(document.Project().Files.size(), entries);
    ASSERT_TRUE(document.Save()); // writes the open project, not a half-read one
    EXPECT_EQ(testsupport::ReadFile(folder / "Demo.vtp"), before);
    EXPECT_EQ(testsupport::ReadFile(broken).find("Demo"), std::string::npos);
}

TEST(DocumentSeams, ANewProjectStartsEmptyAndReloadsCloseEntryViews)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    document.OpenEntryView(document.Project().Files.begin());
    document.OpenEntryView(document.Project().Files.begin()); // activates the open one
    ASSERT_EQ(ui.views.size(), 1U);
    EXPECT_EQ(ui.views.front().activations, 1);

    app::NewProjectValues values;
    values.location = FromFsPath(testsupport::MakeTempFolder("new"));
    values.name = u"Fresh";
    values.packageFile = u"fresh.pcg";
    values.osVersionRange = u"5.0-6.0";
    values.platform = u"PPC";
    values.platformCode = 4;
    values.processor = u"ALL";
    values.processorCode = 1;
    ASSERT_TRUE(document.CreateFromWizard(values));

    EXPECT_TRUE(ui.views.front().closed);
    EXPECT_TRUE(document.Project().Files.empty());
    EXPECT_EQ(document.Project().Name, u"Fresh");
    EXPECT_EQ(document.Project().VendorName, u"");
}

TEST(DocumentSeams, DeletingAMixedSelectionRemovesTheEntriesBeforeTheFixedItemAndTellsTheViews)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    const auto& files = document.Project().Files;
    ASSERT_GE(files.size(), 3U);
    const app::Position first = files.begin();
    const app::Position second = std::next(first);
    const app::Position third = std::next(second);
    const std::u16string thirdSource = third->Src.str();
    document.OpenEntryView(second);
    HintLog log;
    document.AddObserver(log);

    ui.selection = {{false, second}, {false, first}, {true, files.end()}, {false, third}};
    document.OnDelete();

    ASSERT_EQ(log.Hints(), std::vector<int>{app::HINT_ENTRIES_REMOVED});
    const auto* removed = std::get_if<app::CRemovedEntries>(&log.records[0].object);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->positions.size(), 2U);
    EXPECT_TRUE(ui.views.front().closed);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().Src, thirdSource);
    EXPECT_TRUE(document.IsModified());

    log.records.clear();
    ui.selection = {{true, files.end()}};
    document.OnDelete();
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
        const fs::path folder = CopyExample();
        RecordingUserInterface ui;
        RecordingOutput output;
        CCrateloomDoc document(ui, output);
        ASSERT_TRUE(document.Open(ProjectOf(folder)));
        model::CProject values;
        values.CopyPropertiesFrom(document.Project());
        values.CommentStr = u"changed";
        document.SetProperties(values);
        ui.saveAnswer = c.answer;

        EXPECT_EQ(document.CloseCommand(), c.closes);

        ASSERT_EQ(ui.saveQuestions, std::vector<std::u16string>{u"Veltrac - Crateloom - Demo"});
        EXPECT_EQ(document.HasProject(), !c.closes);
        const bool onDisk = testsupport::ReadFile(folder / "Demo.vtp").find("CommentStr=changed") != std::string::npos;
        EXPECT_EQ(onDisk, c.saved);
    }
}

TEST(DocumentSeams, TheOutcomeOfABuildIsAppliedOnTheUserInterfaceThread)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    HintLog log;
    document.AddObserver(log);

    ASSERT_TRUE(document.OnBuildPackage());
    EXPECT_EQ(ui.lastBuildPackages.size(), 1U);
    log.records.clear(); // the save before the build
    ASSERT_TRUE(document.Builder().Wait(60'000)); // waits without processing posted work
    EXPECT_EQ(document.LastBuildResult(), 0) << platform::ToUtf8(output.text);
    EXPECT_EQ(document.Project().Wrap, 0U); // the build thread wrote nothing into the document
    EXPECT_TRUE(log.records.empty());

    ui.ProcessPosted();
    EXPECT_EQ(document.Project().Wrap, 1U);
    EXPECT_EQ(document.Project().Build, 0U);
    EXPECT_GT(document.Project().TotalPackageSize, 0U);
    EXPECT_EQ(log.Hints(), (std::vector<int>{app::HINT_PROPERTIES, app::HINT_BUILD_ENDED}));
}

TEST(DocumentSeams, ABuildIsOverForWhoeverHearsHowItEnded)
{
    // The window asks IsBuilding() when it hears of the end; it must not see
    // the build still running, whatever the threads' timing.
    RecordingOutput output;
    app::CBuildRunner runner(output);
    app::BuildRequest request;
    request.project = std::make_unique<model::CProject>();
    std::atomic<int> runningAtEnd{-1};
    request.onEnded = [&runner, &runningAtEnd](const app::BuildOutcome&) { runningAtEnd = runner.IsRunning() ? 1 : 0; };
    ASSERT_TRUE(runner.Start(std::move(request)));
    ASSERT_TRUE(runner.Wait(60'000));
    EXPECT_EQ(runningAtEnd.load(), 0);
}

// Keeps every build at its start for the life of the guard, even when the
// test fails half-way.
struct HeldBuilds {
    HeldBuilds() { app::CBuildRunner::HoldBuildsForTests(true); }
    ~HeldBuilds() { app::CBuildRunner::HoldBuildsForTests(false); }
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
        const fs::path folder = CopyExample();
        if (c.ending == Ending::MissingSource)
            fs::remove(folder / "files" / "readme.txt");
        RecordingUserInterface ui;
        RecordingOutput output;
        CCrateloomDoc document(ui, output);
        ASSERT_TRUE(document.Open(ProjectOf(folder))) << c.what;
        EndWitness witness(document);
        document.AddObserver(witness);
        {
            HeldBuilds held;
            ASSERT_TRUE(document.StartBuild(true)) << c.what;
            ui.ProcessPosted();
            EXPECT_TRUE(witness.ends.empty()) << c.what << ": no notice while the build runs";
            if (c.ending == Ending::Stopped)
                document.StopBuild();
            if (c.ending == Ending::ProjectNotSaved) {
                fs::remove(folder / "Demo.vtp");
                fs::create_directory(folder / "Demo.vtp");
            }
        }
        ASSERT_TRUE(document.WaitForBuild(60'000)) << c.what;
        ui.ProcessPosted();
        ASSERT_EQ(witness.ends.size(), 1U) << c.what;
        EXPECT_FALSE(witness.ends[0].building) << c.what;
        EXPECT_EQ(witness.ends[0].result != 0, c.failed) << c.what << ": " << witness.ends[0].result;
        EXPECT_EQ(witness.ends[0].wrap, c.wrap) << c.what;
        if (c.ending == Ending::ProjectNotSaved) {
            EXPECT_EQ(witness.ends[0].result, app::BUILD_E_PROJECT_NOT_SAVED);
        }
        document.RemoveObserver(witness);
    }
}

TEST(DocumentSeams, AProjectFileThatCannotBeWrittenFailsTheBuild)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface ui;
    RecordingOutput output;
    CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(ProjectOf(folder)));
    fs::remove(folder / "Demo.vtp");
    fs::create_directory(folder / "Demo.vtp"); // even root cannot write a file there

    EXPECT_FALSE(document.StartBuild(true));
    EXPECT_TRUE(Contains(output.text, u"Error saving project file")) << platform::ToUtf8(output.text);
    EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg"));
}

TEST(DocumentSeams, ABuildWhoseProjectFileCannotBeWrittenAfterwardsIsAFailure)
{
    const fs::path folder = CopyExample();
    RecordingOutput output;
    app::CBuildRunner runner(output);
    app::BuildRequest request;
    request.project = std::make_unique<model::CProject>();
    model::ReadProjectFile(folder / "Demo.vtp", *request.project);
    fs::current_path(folder);
    request.wrap = true;
    request.projectPath = FromFsPath(folder / "no-such-folder" / "Demo.vtp");
    request.checkPackagePath = request.project->BuildDir.str() + request.project->File.str();
    request.checkFolder = request.project->BuildDir.str();
    fs::create_directories(folder / "checked");
    fs::create_directories(folder / "built");
    app::BuildOutcome outcome;
    request.onEnded = [&outcome](const app::BuildOutcome& ended) { outcome = ended; };

    ASSERT_TRUE(runner.Start(std::move(request)));
    ASSERT_TRUE(runner.Wait(60'000));

    EXPECT_EQ(runner.LastResult(), app::BUILD_E_PROJECT_NOT_SAVED);
    EXPECT_TRUE(outcome.packageBuilt);
    EXPECT_FALSE(outcome.projectSaved);
    EXPECT_TRUE(Contains(output.text, u"Error saving project file")) << platform::ToUtf8(output.text);
    EXPECT_FALSE(Contains(output.text, u"Compression Ratio"));
}

TEST(DocumentSeams, ASecondBuildOfTheSameProjectIsRefusedWhileTheFirstRuns)
{
    const fs::path folder = CopyExample();
    RecordingUserInterface firstUi;
    RecordingUserInterface secondUi;
    RecordingOutput secondOutput;

    // The first build's output waits at a gate, so it is surely still running.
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
    } gated;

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
    EXPECT_TRUE(Contains(secondOutput.text, u"is being built by another program")) << platform::ToUtf8(secondOutput.text);

    gated.Open();
    ASSERT_TRUE(first.WaitForBuild(60'000));
    EXPECT_EQ(first.LastBuildResult(), 0);
    EXPECT_FALSE(fs::exists(folder / "Demo.vtp.lock")); // released on the way out
    ASSERT_TRUE(second.StartBuild(true));               // and free again
    ASSERT_TRUE(second.WaitForBuild(60'000));
    EXPECT_EQ(second.LastBuildResult(), 0);
}

// An output pane that delivers every append synchronously through the
// user-interface thread, the way a window message would: the build thread
// waits until the UI thread has shown the text. Stopping, closing or
// destroying the document at any report must not deadlock with it.
class SynchronousUiOutput final : public app::IOutputSink {
public:
    explicit SynchronousUiOutput(RecordingUserInterface& ui) : m_ui(ui) {}
    void Append(std::u16string_view text) override { Deliver(std::u16string(text)); }
    void Clear() override {}
    std::u16string shown; // touched on the UI thread only
    std::atomic<int> reports{0};

private:
    void Deliver(std::u16string text)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_ui.Post([this, text, done] {
            shown += text;
            done->store(true);
            done->notify_all();
        });
        ++reports;
        done->wait(false);
    }
    RecordingUserInterface& m_ui;
};

TEST(DocumentSeams, StoppingOrClosingAtEveryReportNeverDeadlocks)
{
    enum class Action { Stop, Close, Destroy };
    const fs::path folder = CopyExample();
    for (Action action : {Action::Stop, Action::Close, Action::Destroy}) {
        bool buildOutran = false; // the build ended before the chosen report: later ones are alike
        for (int at = 1; !buildOutran; ++at) {
            RecordingUserInterface ui;
            SynchronousUiOutput output(ui);
            auto document = std::make_unique<CCrateloomDoc>(ui, output);
            ASSERT_TRUE(document->Open(ProjectOf(folder)));
            ASSERT_TRUE(document->StartBuild(true));
            // The UI thread shows reports until the chosen one, then acts.
            while (output.reports.load() < at && document->IsBuilding())
                ui.ProcessPosted();
            buildOutran = output.reports.load() < at;
            switch (action) {
            case Action::Stop: document->StopBuild(); break;
            case Action::Close: document->Close(); break;
            case Action::Destroy: document.reset(); break;
            }
            ui.ProcessPosted();
            if (document) {
                EXPECT_FALSE(document->IsBuilding());
            }
        }
    }
    EXPECT_FALSE(fs::exists(folder / "Demo.vtp.lock"));
}
