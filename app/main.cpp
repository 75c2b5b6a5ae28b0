// crateloom: the desktop authoring tool, and with "-b PROJECT" its batch build.

#include "app/BatchBuild.h"
#include "app/BatchBuildCommand.h"
#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/FirstRun.h"
#include "app/RunSettings.h"
#include "platform/FileFailure.h"
#include "platform/Text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Writes an answer to standard output; a write that fails (a full disk, a
// closed pipe) fails the program, as lost output must.
int Answer(const std::string& text)
{
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "crateloom: write error: %s\n", platform::SystemReason(error).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using Action = app::StartupPlan::Action;
    const app::StartupPlan plan = app::PlanStartup(app::ArgumentsOf(argc, argv));
    switch (plan.action) {
    case Action::Help: return Answer(app::UsageText());
    case Action::Version: return Answer(app::VersionText());
    case Action::Refuse: std::fputs(app::UsageHint(plan.problem).c_str(), stderr); return app::BATCH_USAGE;
    default: break;
    }

    if (plan.ShowsWindow())
        return app::StartDesktop(argv);

    // No window and no toolkit: a batch build runs without a display. The
    // first start's defaults (the folder for new projects) are the window's:
    // a build needs none of them and makes nothing for them.
    app::ApplyRunSettings(plan.settings);
    app::ApplyProcessSettings();
    // A reader that goes away must not end the build half-way: the write
    // fails instead, and the run with it once the build is done.
    std::signal(SIGPIPE, SIG_IGN);
    app::BatchStreams streams;
    streams.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    streams.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    const char* terminalType = std::getenv("TERM");
    streams.errIsPlain = terminalType == nullptr || std::string_view(terminalType) == "dumb";
    return app::RunBatchCommand(plan, streams);
}
