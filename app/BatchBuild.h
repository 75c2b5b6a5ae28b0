#pragma once
// Batch mode: open a project, build and wrap it, and report through standard
// output and the exit status, without any window.

#include "app/OutputSink.h"

#include <cstdio>
#include <string>

namespace app {

// Writes what the output pane would receive to a C stream as it comes, line
// by line (flushed at every line break), converting the pane's "\r\n" line
// breaks to the host's "\n".
class CStreamOutputSink final : public IOutputSink {
public:
    explicit CStreamOutputSink(std::FILE* stream) : m_stream(stream) {}
    void Append(std::u16string_view text) override;
    void Clear() override {}

private:
    std::FILE* m_stream;
};

enum BatchExitCode : int {
    BATCH_SUCCESS = 0,
    BATCH_BUILD_FAILED = 1,   // the packager's failure, reported in the output
    BATCH_USAGE = 2,          // the command line was rejected
    BATCH_OPEN_FAILED = 3,    // the project could not be opened
    BATCH_TIMED_OUT = 4,      // the build did not end within the time limit
};

inline constexpr unsigned kBatchTimeLimitMs = 600'000;

// Opens `projectPath`, builds and wraps it and waits at most `timeLimitMs`.
int RunBatchBuild(const std::u16string& projectPath, IOutputSink& output, unsigned timeLimitMs = kBatchTimeLimitMs);

} // namespace app
