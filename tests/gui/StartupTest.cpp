// What a start without "-b" shows once the window is there.

#include "gui/Startup.h"
#include "gui/CrateloomApp.h"
#include "gui/Workspace.h"
#include "model/ProjectFile.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "views/window/MainWindow.h"

#include <QGuiApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Runs FinishStartup on a fresh window for each plan, and checks the prompts shown, their order,
// and whether a project is open afterwards.
TEST(Startup, TellsWhatItMustAndOpensTheNamedProject)
{
    const fs::path folder = testsupport::MakeTempFolder("demo");
    fs::copy(fs::path(CRATELOOM_EXAMPLES) / "demo", folder, fs::copy_options::recursive);
    const std::u16string project = (folder / "Demo.vtp").u16string();
    using Action = app::StartupPlan::Action;
    const fs::path tooLong = folder / "Long.vtp";
    // A valid project with one line break more than the limit added at its end, so that the number
    // of lines is the reason for the refusal.
    testsupport::WriteFile(tooLong, testsupport::ReadFile(folder / "Demo.vtp") +
                                        std::string(model::kProjectFileBounds.lines + 1, '\n'));

    // One start: the plan, a problem from the first-run set-up if there was one, the exact prompts
    // expected in order, and whether a project is open at the end.
    struct Case {
        const char* what;
        app::StartupPlan plan;
        std::optional<std::u16string> firstRunProblem;
        QStringList told;
        bool opened;
    };
    // A print request is answered with a message but still opens its project; a file past the
    // limit gives a message and leaves the window empty.
    const Case cases[] = {
        {"no arguments", {Action::ShowEmpty, {}}, std::nullopt, {}, false},
        {"a project", {Action::Open, project}, std::nullopt, {}, true},
        {"a print request",
         {Action::PrintThenOpen, project},
         std::nullopt,
         {QStringLiteral("Printing is not supported.")},
         true},
        {"a first-run problem",
         {Action::ShowEmpty, {}},
         u"Error creating directory\n/nowhere/Veltrac Packages",
         {QStringLiteral("Error creating directory\n/nowhere/Veltrac Packages")},
         false},
        {"a project file past the line limit",
         {Action::Open, tooLong.u16string()},
         std::nullopt,
         {QStringLiteral("The selected file is not a valid Veltrac Crateloom project file.\n\n") +
          QString::fromStdString(tooLong.string()) +
          QStringLiteral(" is not opened: the file has more than 16,777,216 lines, the limit of a project file.")},
         false},
    };
    for (const Case& c : cases) {
        // Settings and prompt hooks outlive a workspace, so each case clears them and does not see
        // what the one before left.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).clear();
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(true);
        // Queues one Ok for each prompt expected. A prompt too many shows up as unanswered, and
        // one too few as a difference in the texts.
        for (qsizetype i = 0; i < c.told.size(); ++i)
            qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
        gui::CWorkspace workspace;
        workspace.Window().show();
        gui::FinishStartup(workspace.Window(), c.plan, c.firstRunProblem);
        EXPECT_EQ(qtkit::CPromptHooks::TakeTexts(), c.told) << c.what;
        EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 0) << c.what;
        EXPECT_EQ(workspace.Document().HasProject(), c.opened) << c.what;
    }
    // The hooks are shared by the whole process; tests that run later must not find them set to
    // unattended.
    qtkit::CPromptHooks::Reset();
}

TEST(Startup, EveryWindowKeepsItsOwnTitle)
{
    // Sets names that belong to the whole application, so it comes before the workspace is built.
    gui::SetApplicationIdentity();
    EXPECT_EQ(QGuiApplication::organizationName(), QStringLiteral("Tarvik")); // where the settings live
    EXPECT_EQ(QGuiApplication::applicationName(), QStringLiteral("Crateloom"));
    // A display name, once set, is what Qt appends to the title of every
    // window it shows ("Options — ..."); unset, it falls back to the name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    gui::CWorkspace workspace;
    EXPECT_EQ(workspace.Window().windowTitle(), QStringLiteral("Veltrac - Crateloom"));
}

} // namespace
