/*
 * Runs one batch build from a startup plan and turns its outcome into an exit status, error lines
 * and an optional report. Build output flows through the progress line, when there is one, into
 * either the stream sink or a sink that drops it. The report's path is checked against the project
 * before opening, then against inputs and packages once it is open. Afterwards the progress line
 * ends first, errors are said, the stream is finished and the report comes last, so its exit code
 * already counts lost output.
 */
#include "BatchBuildCommand.h"

#include "app/BatchBuild.h"
#include "app/BatchBuildProgress.h"
#include "app/BatchBuildReport.h"
#include "app/BuildPaths.h"
#include "app/BuildSettings.h"
#include "app/CrateloomDoc.h"
#include "app/FirstRun.h"
#include "platform/FileFailure.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <filesystem>
#include <memory>

namespace app {

namespace {

// Takes everything and keeps nothing: the output of a quiet run.
class CNoOutput final : public IOutputSink {
public:
    void Append(std::u16string_view) override {}
    void Clear() override {}
};

void SayError(std::FILE* err, const std::string& text)
{
    std::fprintf(err, "crateloom: %s\n", text.c_str());
    std::fflush(err);
}

} // namespace

int RunBatchCommand(const StartupPlan& plan, const BatchStreams& streams)
{
    CStreamOutputSink stdoutSink(streams.out, streams.outIsTerminal ? std::chrono::milliseconds{0}
                                                                    : CStreamOutputSink::kLogFlushInterval);
    CNoOutput none;
    IOutputSink* output = plan.quiet ? static_cast<IOutputSink*>(&none) : &stdoutSink;
    // A quiet run has no progress line even on a terminal. The whole-lines flag is the same
    // outIsTerminal that gives the sink a zero flush interval, so passed lines are flushed before
    // the progress line is redrawn below them.
    std::unique_ptr<CTerminalProgress> progress;
    if (streams.errIsTerminal && !plan.quiet)
        progress = std::make_unique<CTerminalProgress>(output, streams.err, streams.outIsTerminal, streams.errIsPlain);

    // The report is read after the build; its path is taken as it was given.
    // It may not replace anything the build reads or writes.
    std::filesystem::path report;
    if (plan.reportPath)
        report = std::filesystem::absolute(platform::ToFsPath(*plan.reportPath));
    if (!report.empty()) {
        if (const auto refusal = FindReportOverProject(plan.path, report)) {
            SayError(streams.err, platform::ToUtf8(*refusal));
            return BATCH_USAGE;
        }
    }
    // Set when the report would land on an input or a package: the report step must then write
    // nothing, while a run that fails otherwise still gets its report.
    bool reportRefused = false;
    BatchOptions options;
    // Zero lifts the limit, 90 gives 90,000 ms, and no value keeps the default of BatchOptions.
    if (plan.timeoutSeconds)
        options.timeLimitMs = *plan.timeoutSeconds == 0 ? std::nullopt : std::optional(*plan.timeoutSeconds * 1000);
    options.saveProject = !plan.noSave;
    if (plan.output)
        options.package = platform::FromFsPath(std::filesystem::absolute(platform::ToFsPath(*plan.output)));
    const BeforeBuild expect = [&](const CCrateloomDoc& document) -> std::optional<std::u16string> {
        if (!report.empty()) {
            auto refusal = FindReportOverInput(document.Project(), document.ProjectFolder(), document.PathName(),
                                               report, options.package);
            reportRefused = refusal.has_value();
            if (refusal)
                return refusal;
        }
        if (progress)
            progress->Expect(document.Project(), document.ProjectFolder());
        return std::nullopt;
    };

    if (const auto unreadable = UnreadableSettingsText())
        SayError(streams.err, platform::ToUtf8(*unreadable));
    if (const std::string problem = CompressorSettingProblem(); !problem.empty())
        SayError(streams.err, problem);
    BatchSummary summary =
        BuildInBatch(plan.path, progress ? static_cast<IOutputSink&>(*progress) : *output, options, expect);
    // Has to come before the error lines, which would otherwise land on the progress line, and
    // before stdoutSink.Finish(), which flushes the held text this passes on.
    if (progress)
        progress->Finish();

    if (!summary.notes.empty())
        SayError(streams.err, platform::ToUtf8(summary.notes));
    if (summary.exitCode != BATCH_SUCCESS)
        SayError(streams.err, summary.cause.empty() ? platform::ToUtf8(summary.message) : summary.cause);
    if (const int error = stdoutSink.Finish(); error != 0) {
        SayError(streams.err, "write error: " + platform::SystemReason(error));
        // An earlier failure keeps its own code; only a success is turned into a failure.
        if (summary.exitCode == BATCH_SUCCESS)
            summary.exitCode = BATCH_BUILD_FAILED;
    }
    if (!report.empty() && !reportRefused) {
        if (const auto failed = WriteReport(report, summary)) {
            SayError(streams.err, "cannot write the report: " + *failed);
            if (summary.exitCode == BATCH_SUCCESS)
                summary.exitCode = BATCH_BUILD_FAILED;
        }
    }
    return summary.exitCode;
}

} // namespace app
