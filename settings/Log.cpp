/*
 * Turns a printf-style call into one stamped line, appends it to the log file and from time to
 * time cuts that file back to its tail. The message is formatted before the mutex is taken; the
 * stamp, the choice of file, the append and the trim all happen under it, so threads cannot mix
 * their lines or trim during an append. The file is opened anew for every line. When opening,
 * seeking or writing fails, the caller is not told.
 */
#include "Log.h"

#include "Environment.h"

#include "platform/FileIo.h"
#include "platform/LockedFile.h"
#include "platform/Text.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

namespace settings {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxChars = 15000;
constexpr int kOpenAttempts = 6;
constexpr int kRetryDelayMs = 10;

// Guards the options and the counter below. Append holds it while CurrentEnvironment takes its own
// mutex, so code that makes the environment must not log: it would wait for itself.
std::mutex g_logMutex;
LogOptions g_options;
unsigned g_appendCount = 0;

// Cuts the log back to about its last `keepLast` bytes, from the start of a
// line, copying forward in pieces so a large log is never held in memory.
void Trim(int fd, const LogOptions& options)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uintmax_t>(info.st_size) <= options.trimAbove)
        return;
    const off_t size = info.st_size;
    // The minimum keeps the offset from going below zero when keepLast exceeds the size. With 1000
    // bytes and keepLast 300 the search starts at 700; a line feed at 740 moves it to 741, and the
    // last 259 bytes are kept.
    off_t from =
        size - static_cast<off_t>(std::min<std::uintmax_t>(options.keepLast, static_cast<std::uintmax_t>(size)));

    std::vector<char> buffer(64 * 1024);
    bool lineStartFound = false;
    while (!lineStartFound && from < size) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), from);
        if (got <= 0)
            return;
        const char* begin = buffer.data();
        const char* end = begin + got;
        const char* feed = std::find(begin, end, '\n');
        lineStartFound = feed != end;
        from += (lineStartFound ? feed + 1 : end) - begin;
    }

    off_t to = 0;
    // The search above has moved `from` past at least one byte, so `to` stays behind it and a
    // piece overwrites only bytes already read.
    while (from < size) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), from);
        if (got <= 0)
            return;
        // Needs a descriptor without O_APPEND: on Linux pwrite would then ignore the offset and
        // write at the end.
        if (::pwrite(fd, buffer.data(), static_cast<std::size_t>(got), to) != got)
            return;
        from += got;
        to += got;
    }
    if (::ftruncate(fd, to) != 0)
        return;
}

LogTime Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // std::tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<unsigned>(millis < 0 ? millis + 1000 : millis)};
}

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

// Reached only from LogError, whose callers' formats the compiler checked.
__attribute__((format(printf, 1, 0))) std::u16string FormatText(const char* format, std::va_list arguments)
{
    // UTF-8 may take up to three bytes for a character the line counts once.
    std::vector<char> buffer(kMaxChars * 3 + 1);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    if (length < 0)
        return {};
    // vsnprintf returns the length the whole text would have had, which may exceed the buffer. A
    // full buffer of UTF-8 holds at least kMaxChars characters, so a sequence cut in half at its
    // end lies beyond what Truncate keeps.
    const std::size_t size = std::min(static_cast<std::size_t>(length), buffer.size() - 1);
    return platform::Truncate(platform::FromUtf8(std::string_view(buffer.data(), size)), kMaxChars);
}

void Append(LogLevel level, std::u16string_view message)
{
    std::lock_guard lock(g_logMutex);
    // Comes before ToAnsi: the first use of the environment also sets the ANSI code page the line
    // is converted with.
    const fs::path file = g_options.file.empty() ? CurrentEnvironment().logFile : g_options.file;
    std::string bytes = platform::ToAnsi(FormatLogLine(Now(), CurrentThreadId(), level, message));
    bytes += "\r\n";

    // The folder is made only now that a line is written into it.
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    const platform::CLockedFile log(file, kOpenAttempts, kRetryDelayMs);
    if (!log.IsOpen())
        return; // the line is lost; the caller goes on
    if (::lseek(log.Descriptor(), 0, SEEK_END) < 0 || !platform::WriteAll(log.Descriptor(), bytes.data(), bytes.size()))
        return;
    // A trimEvery of 0 turns trimming off and keeps the remainder from dividing by zero. The
    // counter rises only for lines written, so 100 trims after the 100th, the 200th and so on, on
    // the descriptor still open.
    if (g_options.trimEvery > 0 && ++g_appendCount % g_options.trimEvery == 0)
        Trim(log.Descriptor(), g_options);
}

} // namespace

const char* LogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Event: return "EVENT";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Debug: return "DEBUG";
    }
    return "ERROR";
}

std::u16string FormatLogLine(const LogTime& time, std::uint32_t threadId, LogLevel level, std::u16string_view message)
{
    const std::u16string rest = platform::Truncate(
        u"\t" + platform::FromUtf8(LogLevelName(level)) + u": " + std::u16string(message), kMaxChars);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%03u(0x%08x): ", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond, threadId);
    // The limit covers the whole line. A usual stamp takes 37 characters and "\tERROR: " 8, so at
    // most 14955 of the message's 15000 remain.
    return platform::Truncate(platform::FromUtf8(stamp) + rest, kMaxChars);
}

void LogError(const char* format, ...)
{
    if (!format)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    const std::u16string message = FormatText(format, arguments);
    va_end(arguments);
    Append(LogLevel::Error, message);
}

void SetLogOptionsForTests(std::optional<LogOptions> options)
{
    // Passing nothing brings back the default options. The counter restarts too, so the next trim
    // is a full trimEvery lines away.
    std::lock_guard lock(g_logMutex);
    g_options = options.value_or(LogOptions{});
    g_appendCount = 0;
}

} // namespace settings
