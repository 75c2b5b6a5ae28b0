// crateloom-desktop: the desktop window. "crateloom" starts it in its own
// place with the command line it was given.

#include "app/BatchBuild.h"
#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/DisplayCheck.h"
#include "app/FirstRun.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const app::StartupPlan plan = app::PlanStartup(app::ArgumentsOf(argc, argv));
    if (!plan.ShowsWindow()) {
        // Answers, refusals and batch builds belong to the command.
        std::fprintf(stderr, "crateloom-desktop: shows the window only; run crateloom instead\n");
        return app::BATCH_USAGE;
    }
    if (const std::string reason = app::MissingDisplayReason(std::getenv); !reason.empty()) {
        std::fprintf(stderr, "crateloom-desktop: %s\n", reason.c_str());
        return EXIT_FAILURE;
    }
    app::ApplyProcessSettings();
    const auto firstRunProblem = app::EnsureFirstRunDefaults();
    return app::RunDesktop(argc, argv, plan, firstRunProblem);
}
