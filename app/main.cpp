// crateloom: the desktop authoring tool, and with "-b PROJECT" its batch build.

#include "app/BatchBuild.h"
#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/FirstRun.h"
#include "platform/Text.h"

#include <cstdio>

int main(int argc, char** argv)
{
    app::ApplyProcessSettings();
    const auto firstRunProblem = app::EnsureFirstRunDefaults();

    const app::StartupPlan plan = app::PlanStartup(app::JoinArguments(argc, argv));
    switch (plan.action) {
    case app::StartupPlan::Action::Batch: {
        // No window and no toolkit: a batch build runs without a display.
        if (firstRunProblem)
            std::fprintf(stderr, "%s\n", platform::ToUtf8(*firstRunProblem).c_str());
        app::CStreamOutputSink output(stdout);
        return app::RunBatchBuild(plan.path, output);
    }
    case app::StartupPlan::Action::Exit:
        return app::BATCH_USAGE;
    default:
        return app::RunDesktop(argc, argv, plan, firstRunProblem);
    }
}
