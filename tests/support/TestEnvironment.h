#pragma once
// Each test program runs in a throwaway environment: XDG_CONFIG_HOME,
// XDG_STATE_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_DOCUMENTS_DIR, HOME and TMPDIR point into
// a fresh folder that is removed at the end. The real home is never touched.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// Points HOME, the XDG folders and TMPDIR into the sandbox and removes it
// when the tests end (unless CRATELOOM_KEEP_TEST_FILES is set).
void EnterSandbox();

// From now on a message formatted with arguments that do not fit it fails
// the test that formatted it.
void FailTestsOnMessageFaults();

// The root of this run's throwaway folder.
const std::filesystem::path& SandboxRoot();

// A fresh, empty folder below the sandbox, unique per call.
std::filesystem::path MakeTempFolder(const std::string& hint = "case");

// While it lives, no file this process writes may grow beyond `bytes`
// (RLIMIT_FSIZE, as "ulimit -f" sets it), with SIGXFSZ ignored, so that such
// a write fails with EFBIG: a full disk for the files written meanwhile.
class ScopedFileSizeLimit final {
public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    std::uint64_t m_previous = 0;
    bool m_set = false;
};

// Writes bytes to a file, creating parent folders.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);
// The bytes of the file, which is then removed (a package a test built);
// nothing when there is no such file.
std::string TakeFile(const std::filesystem::path& path);
// The byte order mark of a UTF-16 little-endian file, and the little-endian
// bytes of a text of the Basic Multilingual Plane.
inline constexpr std::string_view kUtf16Marker = "\xFF\xFE";
std::string Utf16LeBytes(std::u16string_view text);
// `size` bytes of a seeded generator: the same on every run and machine, and
// incompressible.
std::string RandomBytes(std::size_t size, unsigned seed);

// Makes a named pipe (FIFO) at `path`; a program that opens it to read waits
// until someone writes.
void MakeFifo(const std::filesystem::path& path);
// Runs `work` on a thread of its own and tells whether it ended within
// `seconds`. When it did not, `fifo` gets a writer that goes at once, which
// ends any wait on the pipe, so that a failing test still ends.
bool EndsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& work, int seconds = 30);

} // namespace testsupport
