#include "BatchBuildCommand.h"

#include "app/BatchBuild.h"
#include "app/BatchBuildProgress.h"
#include "app/BatchBuildReport.h"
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
    std::unique_ptr<CTerminalProgress> progress;
    if (streams.errIsTerminal && !plan.quiet)
        progress = std::make_unique<CTerminalProgress>(output, streams.err, streams.outIsTerminal);
    const BeforeBuild expect = [&progress](const model::CProject& project) {
        if (progress)
            progress->Expect(project);
    };

    // The report is read after the build; its path is taken as it was given,
    // before the build moves into the project's folder.
    std::filesystem::path report;
    if (plan.reportPath)
        report = std::filesystem::absolute(platform::ToFsPath(*plan.reportPath));

    BatchSummary summary =
        BuildInBatch(plan.path, progress ? static_cast<IOutputSink&>(*progress) : *output, kBatchTimeLimitMs, expect);
    if (progress)
        progress->Finish();

    if (!summary.notes.empty())
        SayError(streams.err, platform::ToUtf8(summary.notes));
    if (summary.exitCode != BATCH_SUCCESS)
        SayError(streams.err, summary.cause.empty() ? platform::ToUtf8(summary.message) : summary.cause);
    if (const int error = stdoutSink.Finish(); error != 0) {
        SayError(streams.err, "write error: " + platform::SystemReason(error));
        if (summary.exitCode == BATCH_SUCCESS)
            summary.exitCode = BATCH_BUILD_FAILED;
    }
    if (!report.empty()) {
        if (const auto failed = WriteReport(report, summary)) {
            SayError(streams.err, "cannot write the report: " + *failed);
            if (summary.exitCode == BATCH_SUCCESS)
                summary.exitCode = BATCH_BUILD_FAILED;
        }
    }
    return summary.exitCode;
}

} // namespace app
