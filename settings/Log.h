#pragma once
// The process-wide log file "Crateloom.log" in the folder Tarvik of the state
// folder (Environment::stateFolder). Failures nobody sees in a message box or the output pane are
// appended here, one line each:
//   2024/03/05 07:08:09.045(0x00001a2b): <TAB>ERROR: message<CR><LF>
// in the ANSI code page. Every 50th append cuts a log above 40960000 bytes back
// to its last 10240000 bytes, from the start of a line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Formats the message printf-style (UTF-8 text) and appends it at the level
// "ERROR". The format is a literal, which the compiler checks against the
// arguments (the build refuses any other, see -Wformat=2). Never fails
// towards the caller: a line that cannot be written (the file held by another
// process for more than six tries 10 ms apart) is lost.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum class LogLevel { Event, Error, Warning, Debug };
const char* LogLevelName(LogLevel level); // "EVENT", "ERROR", "WARNING", "DEBUG"

// The parts of a time stamp as the line shows them.
struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    unsigned millisecond = 0;
};
// One line without its line break, cut to 15000 characters, in UTF-16.
std::u16string FormatLogLine(const LogTime& time, std::uint32_t threadId, LogLevel level, std::u16string_view message);

// For tests: where the log goes and when it is trimmed. Setting (or clearing)
// the options also restarts the append count.
struct LogOptions {
    std::filesystem::path file; // empty: the environment's log file
    std::uintmax_t trimAbove = 40960000;
    std::uintmax_t keepLast = 10240000;
    unsigned trimEvery = 50;
};
void SetLogOptionsForTests(std::optional<LogOptions> options);

} // namespace settings
