#include "platform/FileIo.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// Bytes without a period, so that bytes written at the wrong place show.
std::vector<std::uint8_t> Numbered(std::size_t size)
{
    std::mt19937 numbers(12345);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(numbers() >> 24);
    return bytes;
}

int CreateForWriting(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Run in a child process, where a file may grow only to `limit` bytes: a
// write across the limit writes what fits and returns short, the next one
// fails (EFBIG). Writes `bytes` (cut after `headSize`) through `write`; 0 only
// when the write failed with EFBIG leaving exactly the bytes that fit.
template <typename Write>
int ShortThenFailedWrite(const std::filesystem::path& path, std::size_t limit, const std::vector<std::uint8_t>& bytes,
                         std::size_t headSize, const Write& write)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    const int fd = CreateForWriting(path);
    if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return 2;
    const bool written = write(fd, std::span(bytes).first(headSize), std::span(bytes).subspan(headSize));
    const int error = errno;
    ::close(fd);
    const std::string kept = testsupport::ReadFile(path);
    const bool sound =
        !written && error == EFBIG && kept.size() == limit && std::memcmp(kept.data(), bytes.data(), limit) == 0;
    return sound ? 0 : 1;
}

template <typename Write>
void ExpectShortThenFailedWrite(const std::filesystem::path& path, std::size_t limit, std::size_t headSize,
                                std::size_t tailSize, const Write& write)
{
    const std::vector<std::uint8_t> bytes = Numbered(headSize + tailSize);
    EXPECT_EXIT(std::_Exit(ShortThenFailedWrite(path, limit, bytes, headSize, write)), ::testing::ExitedWithCode(0),
                "");
}

TEST(FileIo, WritesGoOnAfterAShortWriteAndReportTheFailureThatStopsThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folder = testsupport::MakeTempFolder("fileio-short");
    struct Case {
        const char* name;
        std::size_t limit, head, tail;
    };
    // Where the limit cuts the bytes: in the head, at its end, in the tail.
    const Case cases[] = {
        {"cut in the first part", 3, 10, 20},
        {"cut where the parts meet", 10, 10, 20},
        {"cut in the second part", 17, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (std::string(c.name) + ".bin");
        ExpectShortThenFailedWrite(path, c.limit, c.head, c.tail,
                                   [](int fd, auto head, auto tail) { return platform::WriteAll(fd, head, tail); });
        ExpectShortThenFailedWrite(path, c.limit, c.head, c.tail, [](int fd, auto head, auto tail) {
            std::vector<std::uint8_t> joined(head.begin(), head.end());
            joined.insert(joined.end(), tail.begin(), tail.end());
            return platform::WriteAll(fd, joined.data(), joined.size());
        });
        ExpectShortThenFailedWrite(path, c.limit, c.head, c.tail, [](int fd, auto head, auto tail) {
            std::vector<std::uint8_t> joined(head.begin(), head.end());
            joined.insert(joined.end(), tail.begin(), tail.end());
            return platform::WriteAt(fd, joined.data(), joined.size(), 0);
        });
    }
}

void Interrupted(int) {}

// A signal that comes while a write waits for a full pipe makes it return
// what it wrote so far (or fail with EINTR when that was nothing): the rest
// must follow in order. The signal is sent once part of the bytes has been
// read, so the writer cannot have finished by then.
TEST(FileIo, WritesInterruptedBySignalsGoOnInOrder)
{
    struct sigaction quiet {};
    quiet.sa_handler = Interrupted; // no SA_RESTART
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &before), 0);
    const std::vector<std::uint8_t> bytes = Numbered(std::size_t{4} << 20);
    for (const std::size_t split : {std::size_t{0}, std::size_t{100000}, bytes.size() - 1}) {
        SCOPED_TRACE(split);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        bool written = false;
        std::thread writer([&] {
            written = split == 0
                          ? platform::WriteAll(ends[1], bytes.data(), bytes.size())
                          : platform::WriteAll(ends[1], std::span(bytes).first(split), std::span(bytes).subspan(split));
            ::close(ends[1]);
        });
        std::vector<std::uint8_t> got(bytes.size() + 1);
        std::size_t done = 0;
        for (int signals = 0; signals < 3; ++signals) {
            done += platform::ReadAll(ends[0], got.data() + done, 256 * 1024);
            ::pthread_kill(writer.native_handle(), SIGUSR1);
        }
        done += platform::ReadAll(ends[0], got.data() + done, got.size() - done);
        writer.join();
        ::close(ends[0]);
        EXPECT_TRUE(written);
        ASSERT_EQ(done, bytes.size());
        EXPECT_EQ(0, std::memcmp(got.data(), bytes.data(), bytes.size()));
    }
    ::sigaction(SIGUSR1, &before, nullptr);
}

TEST(FileIo, AFullDeviceFailsTheWriteWithItsReason)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> bytes = Numbered(100);
    errno = 0;
    EXPECT_FALSE(platform::WriteAll(fd, bytes.data(), bytes.size()));
    EXPECT_EQ(errno, ENOSPC);
    errno = 0;
    EXPECT_FALSE(platform::WriteAll(fd, std::span(bytes).first(40), std::span(bytes).subspan(40)));
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
}

// Both parts land whole and in order, an empty one among them.
TEST(FileIo, AGatheredWriteKeepsThePartsInOrder)
{
    const auto folder = testsupport::MakeTempFolder("fileio-gather");
    const std::vector<std::uint8_t> bytes = Numbered(300000);
    for (const std::size_t split : {std::size_t{0}, std::size_t{32}, bytes.size()}) {
        SCOPED_TRACE(split);
        const auto path = folder / "gathered.bin";
        const int fd = CreateForWriting(path);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(platform::WriteAll(fd, std::span(bytes).first(split), std::span(bytes).subspan(split)));
        ::close(fd);
        const std::string kept = testsupport::ReadFile(path);
        ASSERT_EQ(kept.size(), bytes.size());
        EXPECT_EQ(0, std::memcmp(kept.data(), bytes.data(), bytes.size()));
    }
}

// A read asks again until it has what it wanted: a pipe gives what its
// writer wrote so far, so the first read returns short.
TEST(FileIo, AReadGoesOnUntilTheEndAndTellsTheEndFromAFailure)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::vector<std::uint8_t> bytes = Numbered(1000);
    ASSERT_EQ(::write(ends[1], bytes.data(), 400), 400);
    std::vector<std::uint8_t> got(2000, 0);
    // The rest comes once the reader waits: the child writes it and ends.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        const bool written = platform::WriteAll(ends[1], bytes.data() + 400, 600);
        std::_Exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    int error = -1;
    EXPECT_EQ(platform::ReadAll(ends[0], got.data(), got.size(), &error), bytes.size());
    EXPECT_EQ(error, 0); // the end, not a failure
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin()));
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A descriptor that cannot be read: nothing, and why.
    const int folder = ::open(testsupport::MakeTempFolder("fileio-read").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(platform::ReadAll(folder, got.data(), got.size(), &error), 0u);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(platform::ReadAt(folder, got.data(), got.size(), 0, &error), 0u);
    EXPECT_EQ(error, EISDIR);
    ::close(folder);
}

} // namespace
