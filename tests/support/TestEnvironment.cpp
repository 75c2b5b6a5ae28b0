/*
 * Gives a test program its throwaway folder and the helpers that work in it: files, pipes, byte
 * strings and a file size limit. SandboxRoot makes the folder on first use, EnterSandbox points
 * the environment variables below it, and the registered gtest environment removes it after the
 * last test. Problems in the set-up are thrown as exceptions, so a test does not go on with half
 * of its files.
 */
#include "TestEnvironment.h"

#include "platform/Text.h"
#include "res/MessageFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

const fs::path& SandboxRoot()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "crateloom-test-XXXXXX").string();
        // mkdtemp makes the folder and writes its real name over the X's in place, so pattern
        // holds the path afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the test sandbox");
        return fs::path(pattern);
    }();
    return root;
}

namespace {

void PointAt(const char* variable, const fs::path& folder)
{
    fs::create_directories(folder);
    ::setenv(variable, folder.c_str(), 1);
}

// gtest takes ownership of the registered object and calls TearDown once, after all tests.
class SandboxEnvironment final : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::error_code ec;
        if (!std::getenv("CRATELOOM_KEEP_TEST_FILES"))
            fs::remove_all(SandboxRoot(), ec);
    }
};

} // namespace

void FailTestsOnMessageFaults()
{
    res::SetFormatFaultReporter([](std::u16string_view format, std::string_view reason) {
        ADD_FAILURE() << "The message \"" << platform::ToUtf8(format) << "\" could not be filled in: " << reason;
    });
}

void EnterSandbox()
{
    // Fetched before TMPDIR changes below, because the root itself is made in the temporary folder
    // that variable names.
    const auto& root = SandboxRoot();
    PointAt("HOME", root / "home");
    PointAt("XDG_CONFIG_HOME", root / "config");
    PointAt("XDG_STATE_HOME", root / "state");
    PointAt("XDG_DATA_HOME", root / "data");
    PointAt("XDG_CACHE_HOME", root / "cache");
    PointAt("XDG_DOCUMENTS_DIR", root / "documents");
    PointAt("TMPDIR", root / "tmp");
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_previous = limit.rlim_cur;
    // Only the soft limit goes down. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (!m_set)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_previous);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

fs::path MakeTempFolder(const std::string& hint)
{
    static int counter = 0;
    const fs::path folder = SandboxRoot() / "cases" / (hint + "-" + std::to_string(++counter));
    fs::create_directories(folder);
    return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes)
{
    // A bare file name has an empty parent, which create_directories would reject.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TakeFile(const fs::path& path)
{
    if (!fs::exists(path))
        return {};
    std::string bytes = ReadFile(path);
    fs::remove(path);
    return bytes;
}

std::string Utf16LeBytes(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first: U+00FC becomes FC 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void MakeFifo(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the pipe " + path.string());
}

bool EndsWithoutAWriter(const fs::path& fifo, const std::function<void()>& work, int seconds)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
        // Throws again here whatever work threw on its thread.
        done.get();
        return true;
    }
    // Repeated, as work may reach the pipe late or open it more than once. With O_NONBLOCK the
    // open fails at once while nobody reads, so this loop cannot hang on the pipe itself.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // The standard fixes the output sequence of mt19937 for a seed. Each byte takes the low eight
    // bits of one number.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

} // namespace testsupport
