#pragma once
// "crateloom -b": the batch build as a command, with its streams. The output
// pane's text goes to standard output (nothing with -q); a failure's cause is
// one line on standard error; on a terminal standard error shows a progress
// line; "--report" writes the JSON report. Lost output fails the run.

#include "app/CommandLine.h"

#include <cstdio>

namespace app {

struct BatchStreams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool errIsTerminal = false; // draw the progress line on `err`
    bool outIsTerminal = false;
    bool errIsPlain = false; // that terminal knows no escape sequences (TERM=dumb)
};

// The exit status of the batch build `plan` asks for.
int RunBatchCommand(const StartupPlan& plan, const BatchStreams& streams);

} // namespace app
