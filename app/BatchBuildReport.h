#pragma once
// The JSON report of a batch build ("--report FILE"), for a build server that
// wants to read the outcome rather than the output.

#include "app/BatchBuild.h"

#include <filesystem>
#include <string>

namespace app {

// One JSON object: result, message, cause, package, packageBytes, sourceBytes,
// entries, chunks, encoder, seconds, build, wrap, projectSaved (whether the
// project file took the counters) and exitCode. The package's
// fields are null when no package was built, and so is result when no build
// ran.
std::string ReportJson(const BatchSummary& summary);

// Writes the report under a temporary name beside `file` and renames it onto
// `file` when complete, so that a reader never sees half a report; a device
// or a FIFO named `file` is written in place instead. The system's reason
// ("FILE: No such file or directory") when it fails.
std::optional<std::string> WriteReport(const std::filesystem::path& file, const BatchSummary& summary);

} // namespace app
