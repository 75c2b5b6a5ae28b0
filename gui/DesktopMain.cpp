// crateloom-desktop: the desktop window. "crateloom" starts it in its own
// place with the command line it was given.

#include "app/BatchBuild.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/FirstRun.h"
#include "gui/CrateloomApp.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const app::StartupPlan plan = app::PlanStartup(app::ArgumentsOf(argc, argv));
    if (!plan.ShowsWindow()) {
        // Answers, refusals and batch builds belong to the command.
        std::fprintf(stderr, "crateloom-desktop: shows the window only; run crateloom instead\n");
        return app::BATCH_USAGE;
    }
    // Before the toolkit starts, which would abort without a display. Said
    // in the name of the command the user ran.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::string reason = app::MissingDisplayReason(std::getenv, arguments); !reason.empty()) {
        std::fprintf(stderr, "crateloom: %s\n", reason.c_str());
        return EXIT_FAILURE;
    }
    app::ApplyProcessSettings();
    const auto startProblem = app::PrepareDesktopStart();
    return gui::RunDesktop(argc, argv, plan, startProblem);
}
