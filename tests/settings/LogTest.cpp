/*
 * Checks the log's line layout, its conversion to the ANSI code page, its locking and its
 * trimming. The tests write through LogError to a file below the fixture's folder and read the raw
 * bytes back, split by Lines(). The log options are shared by the process: LogTest points them at
 * its own file after the base fixture has reset them, and the base fixture resets them again at
 * the end.
 */
#include "SettingsFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using namespace settings;
namespace fs = std::filesystem;

namespace {

// Date, time with milliseconds, an eight-digit hexadecimal number and a tab; the one group
// captures the message.
const std::regex kLinePattern("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\(0x[0-9a-f]{8}\\): \t"
                              "ERROR: (.*)");

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Moving on by two skips the CR LF, so the lines come back without it.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Text after the last CR LF leaves `start` short of the size and fails here.
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

class LogTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // Must come first: it makes m_root and resets the log options, which would undo UseLog().
        SettingsTest::SetUp();
        m_log = m_root / "test.log";
        UseLog(m_log);
    }
    void UseLog(const fs::path& file)
    {
        LogOptions options;
        options.file = file;
        SetLogOptionsForTests(options);
    }
    fs::path m_log;
};

} // namespace

TEST(LogFormat, LineLayout)
{
    const LogTime time{2024, 3, 5, 7, 8, 9, 45};
    EXPECT_EQ(FormatLogLine(time, 0x1a2b, LogLevel::Error, u"Disk full"),
              u"2024/03/05 07:08:09.045(0x00001a2b): \tERROR: Disk full");
    EXPECT_EQ(FormatLogLine(time, 0xdeadbeef, LogLevel::Warning, u"w"),
              u"2024/03/05 07:08:09.045(0xdeadbeef): \tWARNING: w");
    EXPECT_STREQ(LogLevelName(LogLevel::Event), "EVENT");
    EXPECT_STREQ(LogLevelName(LogLevel::Debug), "DEBUG");
    // The limit of 15000 counts the time and level in front as well as the message.
    EXPECT_EQ(FormatLogLine(time, 1, LogLevel::Error, std::u16string(20000, u'x')).size(), 15000u);
}

TEST_F(LogTest, AppendsAnsiLinesWithCrLf)
{
    LogError("SF::Open %s failed: %d", "caf\xC3\xA9.txt", 2);
    LogError("MB::Read \xE6\x97\xA5");
    LogError("%s", std::string(20000, 'z').c_str());

    const std::vector<std::string> lines = Lines(testsupport::ReadFile(m_log));
    ASSERT_EQ(lines.size(), 3u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, kLinePattern)) << lines[0];
    EXPECT_EQ(match[1], "SF::Open caf\xE9.txt failed: 2");
    ASSERT_TRUE(std::regex_match(lines[1], match, kLinePattern)) << lines[1];
    EXPECT_EQ(match[1], "MB::Read ?") << "a character outside the code page becomes '?'";
    // Lines() has taken the CR LF off, so the line break comes on top of the 15000.
    EXPECT_EQ(lines[2].size(), 15000u);
}

TEST_F(LogTest, GoesToTheStateFolderByDefault)
{
    // Drops the file chosen in SetUp(), so the log falls back to the path that LogText() reads.
    SetLogOptionsForTests(std::nullopt);
    LogError("to the default place");
    EXPECT_NE(LogText().find("\tERROR: to the default place\r\n"), std::string::npos);
}

TEST_F(LogTest, LineIsLostWhileAnotherProcessHoldsTheFile)
{
    LogError("before");
    // flock belongs to the open file, not to the process, so a second open here stands in for
    // another process.
    const int holder = ::open(m_log.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The lock is released after this call, so a LogError that waited for it would hang the test.
    LogError("lost");
    ::close(holder);
    LogError("after");

    const std::string text = testsupport::ReadFile(m_log);
    EXPECT_EQ(text.find("lost"), std::string::npos);
    EXPECT_EQ(Lines(text).size(), 2u);
}

TEST_F(LogTest, ThreadsWriteWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 40; ++i)
                LogError("thread %d line %d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<std::string> lines = Lines(testsupport::ReadFile(m_log));
    // Four threads with 40 lines each. A lost line changes the count, and two mixed lines fail the
    // pattern below.
    ASSERT_EQ(lines.size(), 160u);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, std::regex(".*\tERROR: thread [0-3] line [0-9]+"))) << line;
}

TEST_F(LogTest, EveryFiftiethAppendCutsABigLogBackToALineStart)
{
    // A sparse 41 MB log with one line break a little inside its last 10240000
    // bytes (far enough in that the 50 appended lines do not push it out).
    constexpr off_t size = 41'000'000;
    // 41000000 - 10240000 + 10000 = 30770000. Fifty lines of at most 56 bytes move the start of
    // the kept part by about 2800 bytes, well short of the break.
    constexpr off_t breakAt = size - 10'240'000 + 10'000;
    {
        const int fd = ::open(m_log.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        // The leading line feed is the break that the cut looks for; the kept text starts right
        // behind it.
        const std::string marker = "\nKEPT LINE\r\n";
        ASSERT_EQ(::pwrite(fd, marker.data(), marker.size(), breakAt), static_cast<ssize_t>(marker.size()));
        ::close(fd);
    }
    for (int i = 1; i < 50; ++i)
        LogError("append %d", i);
    EXPECT_GT(fs::file_size(m_log), static_cast<std::uintmax_t>(size)) << "no cut before the 50th append";

    LogError("append 50");
    const std::string text = testsupport::ReadFile(m_log);
    EXPECT_LT(text.size(), 10'240'000u);
    EXPECT_TRUE(text.starts_with("KEPT LINE\r\n"));
    const std::vector<std::string> lines = Lines(text);
    // The marker line and 50 appended ones. The zero bytes after the marker hold no line break, so
    // they count as part of the first appended line.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_TRUE(lines.back().ends_with("\tERROR: append 50"));
}

TEST_F(LogTest, OnlyALogAboveTheBoundIsCut)
{
    LogOptions options;
    options.file = m_log;
    // Every fifth append checks the size; above 1000 bytes the file is cut to a line start within
    // its last 200.
    options.trimAbove = 1000;
    options.keepLast = 200;
    options.trimEvery = 5;
    SetLogOptionsForTests(options);
    // Four lines of 106 bytes make 424: more than keepLast, but below trimAbove.
    for (int i = 0; i < 4; ++i)
        LogError("padding line number %d with some more text to pass the bound", i);
    EXPECT_GT(fs::file_size(m_log), 200u);
    const auto grown = fs::file_size(m_log);
    EXPECT_LT(grown, 1000u);
    LogError("fifth");
    // The fifth append is due for a check, yet at 476 bytes nothing is cut, although the file is
    // longer than keepLast.
    EXPECT_EQ(Lines(testsupport::ReadFile(m_log)).size(), 5u);

    for (int i = 0; i < 20; ++i)
        LogError("more padding line number %d with some text to pass the bound", i);
    const std::vector<std::string> lines = Lines(testsupport::ReadFile(m_log));
    // Without a cut there would be 5 + 20 = 25 lines.
    EXPECT_LT(lines.size(), 25u);
    EXPECT_TRUE(lines.back().ends_with("number 19 with some text to pass the bound"));
}
