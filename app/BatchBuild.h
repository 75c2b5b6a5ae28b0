#pragma once
// Batch mode: open a project, build and wrap it, and report through standard
// output and the exit status, without any window.

#include "app/OutputSink.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace model {
class CProject;
}

namespace app {

// Writes what the output pane would receive to a C stream as it comes,
// converting the pane's "\r\n" line breaks to the host's "\n". It is flushed
// at a line break once `flushInterval` has passed since the last flush: every
// line at once for a person watching (interval 0), a few times a second for a
// log or a pipe, where a write per line would cost a build of many files
// more than its lines are worth. The first line break always flushes, whatever
// the clock says (a steady clock may start at the machine's boot). A failed
// write is remembered, not retried: lost output must fail the run, and the
// build goes on all the same.
class CStreamOutputSink final : public IOutputSink {
public:
    static constexpr std::chrono::milliseconds kLogFlushInterval{100};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit CStreamOutputSink(std::FILE* stream, std::chrono::milliseconds flushInterval = {},
                               Clock clock = std::chrono::steady_clock::now)
        : m_stream(stream), m_flushInterval(flushInterval), m_clock(std::move(clock))
    {}
    void Append(std::u16string_view text) override;
    void Clear() override {}
    // Flushes what is left; the system's error number of the first failed
    // write, 0 when everything was written.
    int Finish();

private:
    void Flush();

    std::FILE* m_stream;
    const std::chrono::milliseconds m_flushInterval;
    const Clock m_clock;
    // None before the first flush, which a line break makes at once: the
    // clock's epoch (the machine's start) says nothing about this stream.
    std::optional<std::chrono::steady_clock::time_point> m_lastFlush;
    int m_error = 0;
};

enum BatchExitCode : int {
    BATCH_SUCCESS = 0,
    BATCH_BUILD_FAILED = 1, // the packager's failure, reported in the output
    BATCH_USAGE = 2,        // the command line was rejected
    BATCH_OPEN_FAILED = 3,  // the project could not be opened
    BATCH_TIMED_OUT = 4,    // the build did not end within the time limit
    BATCH_BUSY = 5,         // another program is building the project: try again later
};

inline constexpr unsigned kBatchTimeLimitMs = 600'000;

// How one batch run builds.
struct BatchOptions {
    std::optional<unsigned> timeLimitMs = kBatchTimeLimitMs; // none: no limit
    bool saveProject = true;                                 // false: the project file is only read
    std::u16string package; // the finished package's absolute path; empty: the project's
};

// What one batch build came to: the exit status and what a report tells.
struct BatchSummary {
    int exitCode = BATCH_SUCCESS;
    std::optional<int> result; // the build's result code (0 success); none when no build ran
    std::u16string message;    // the result's text, on one line
    std::string cause;         // "FILE: the system's reason" when a file operation failed
    std::u16string notes;      // what the project file skips (entry numbers), for standard error
    bool packageBuilt = false; // the fields below are then the new package's
    std::filesystem::path package;
    std::uint64_t packageBytes = 0;
    std::uint64_t sourceBytes = 0;
    std::uint64_t chunks = 0;
    std::uint64_t entries = 0;
    std::u16string encoder; // the "Compressor" setting's name of the encoder used
    double seconds = 0;
    std::uint32_t build = 0; // the project's counters after the run
    std::uint32_t wrap = 0;
    bool projectSaved = false; // the project file took the counters
};

class CCrateloomDoc;

// Called once the project is open, before its build starts. What it returns
// refuses the build: the run ends with BATCH_USAGE and that text as its cause.
using BeforeBuild = std::function<std::optional<std::u16string>(const CCrateloomDoc& document)>;

// Opens `projectPath`, builds and wraps it as `options` say.
BatchSummary BuildInBatch(const std::u16string& projectPath, IOutputSink& output, const BatchOptions& options,
                          const BeforeBuild& beforeBuild = {});
// The same with the project file saved, waiting at most `timeLimitMs`.
BatchSummary BuildInBatch(const std::u16string& projectPath, IOutputSink& output,
                          unsigned timeLimitMs = kBatchTimeLimitMs, const BeforeBuild& beforeBuild = {});

// The same, only the exit status.
int RunBatchBuild(const std::u16string& projectPath, IOutputSink& output, unsigned timeLimitMs = kBatchTimeLimitMs);

} // namespace app
