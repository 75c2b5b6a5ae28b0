#pragma once
// The process-wide log file. Failures nobody sees in a message box or the
// output pane are appended here, one line each, at the level "ERROR".

namespace settings {

// Formats the message printf-style and appends it. Never fails towards the
// caller: a line that cannot be written is lost.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace settings
