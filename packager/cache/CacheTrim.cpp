#include "packager/cache/CacheTrim.h"

#include "packager/cache/ChunkFile.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace packager {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsageFile = "usage";
// A file used again has its time renewed when it is older than this, so a
// rebuild does not rewrite the time of every file it reads.
constexpr auto kTouchAfter = std::chrono::minutes(10);
// Temporary files older than this are left over from a build that was killed.
constexpr auto kStaleTemporary = std::chrono::hours(1);

// A chunk file as the trim counts it: its folder's number and its name there,
// not a path of many parts, so that a full cache of tens of thousands of
// files costs little memory.
struct CACHEFILE final {
    std::int64_t time; // nanoseconds
    std::uint64_t size;
    std::size_t folder;
    std::string leaf;
};

platform::CUniqueFd OpenFolder(const fs::path& folder)
{
    return platform::CUniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

// Runs `work(i)` for every i below `count` on up to `threads` threads (the
// caller's among them), each taking the next i in turn.
template <typename Work>
void OnThreads(std::size_t count, unsigned threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads && i < count; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // no thread to spare: those started do the rest
        }
    }
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

// The chunk files of one folder of the cache; temporary files that are old,
// or were left by a process that has ended, are removed instead.
std::vector<CACHEFILE> CountFolder(const fs::path& folder, std::size_t number, std::int64_t now)
{
    std::vector<CACHEFILE> files;
    platform::CUniqueFd fd = OpenFolder(folder);
    if (!fd.IsOpen())
        return files;
    DIR* dir = ::fdopendir(fd.Get());
    if (dir == nullptr)
        return files;
    const int at = fd.Release(); // closed with `dir` from here on
    const std::int64_t stale = std::chrono::duration_cast<std::chrono::nanoseconds>(kStaleTemporary).count();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat status {};
        if (::fstatat(at, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        const std::int64_t time = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
        std::string leaf = entry->d_name;
        if (leaf.find(kTemporaryMark) != std::string::npos) {
            // An old one too: its process number may have been given to another.
            if (now - time > stale || LeftByEndedProcess(leaf))
                ::unlinkat(at, entry->d_name, 0);
            continue;
        }
        files.push_back(CACHEFILE{time, static_cast<std::uint64_t>(status.st_size), number, std::move(leaf)});
    }
    ::closedir(dir);
    return files;
}

} // namespace

// Opened without waiting and read only from a regular file: anything else in
// its place (a pipe nobody writes to, a device) would hold the build up or
// feed it nonsense, and counts as no figure at all.
std::optional<std::uint64_t> ReadUsage(const fs::path& chunks)
{
    const platform::CUniqueFd fd(platform::OpenRegularFileForReading(chunks / kUsageFile));
    if (!fd.IsOpen())
        return std::nullopt;
    char text[32] = {};
    const std::size_t got = platform::ReadAt(fd.Get(), text, sizeof text - 1, 0);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + got, value);
    if (error != std::errc{} || end == text)
        return std::nullopt;
    return value;
}

// Builds sharing the cache never see half a number: a temporary file,
// renamed. Not flushed to the disk: the figure is only a hint, and one lost
// to a crash only makes the next build count the files.
void WriteUsage(const fs::path& chunks, std::uint64_t value, std::uint64_t number)
{
    const fs::path file = chunks / kUsageFile;
    const std::string text = std::to_string(value) + "\n";
    const fs::path temporary = TemporaryBeside(file, number);
    platform::CUniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen())
        return;
    const bool written = platform::WriteAll(fd.Get(), text.data(), text.size());
    if (!fd.Close() || !written || !ReplaceCacheFile(temporary, file))
        ::unlink(temporary.c_str());
}

void TouchIfOld(int fd, const struct stat& status)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    if (now - std::chrono::seconds(status.st_mtim.tv_sec) >
        std::chrono::duration_cast<std::chrono::seconds>(kTouchAfter))
        ::futimens(fd, nullptr);
}

void TouchIfOld(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0)
        TouchIfOld(fd, status);
}

// Builds running at once may add to the figure meanwhile; it is only a hint
// for when to count next. An eighth below the size, so that the next few
// builds need not count again. A file's removal waits mostly for its folder,
// hence the threads.
void TrimCache(const fs::path& chunks, std::uint64_t limit, unsigned threads, std::uint64_t number)
{
    std::vector<std::string> folders;
    std::error_code ec;
    for (fs::directory_iterator it(chunks, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->is_directory(entryError) && !it->is_symlink(entryError))
            folders.push_back(it->path().filename().string());
    }
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::vector<std::vector<CACHEFILE>> counted(folders.size());
    OnThreads(folders.size(), threads, [&](std::size_t i) { counted[i] = CountFolder(chunks / folders[i], i, now); });
    std::vector<CACHEFILE> entries;
    std::uint64_t total = 0;
    for (std::vector<CACHEFILE>& folder : counted) {
        for (CACHEFILE& file : folder) {
            total += file.size;
            entries.push_back(std::move(file));
        }
        std::vector<CACHEFILE>().swap(folder);
    }
    if (total > limit) {
        std::sort(entries.begin(), entries.end(),
                  [](const CACHEFILE& a, const CACHEFILE& b) { return a.time < b.time; });
        const std::uint64_t target = limit - limit / 8;
        std::size_t going = 0;
        for (std::uint64_t left = total; going < entries.size() && left > target; ++going)
            left -= entries[going].size;
        // Folder by folder: each is opened once and its files are removed
        // relative to it, not each through the whole path again.
        std::vector<std::vector<std::size_t>> goingFrom(folders.size());
        for (std::size_t i = 0; i < going; ++i)
            goingFrom[entries[i].folder].push_back(i);
        std::vector<std::uint8_t> removed(going, 0);
        OnThreads(folders.size(), threads, [&](std::size_t f) {
            if (goingFrom[f].empty())
                return;
            const platform::CUniqueFd folder = OpenFolder(chunks / folders[f]);
            for (const std::size_t i : goingFrom[f])
                removed[i] = folder.IsOpen() && ::unlinkat(folder.Get(), entries[i].leaf.c_str(), 0) == 0;
        });
        for (std::size_t i = 0; i < going; ++i) {
            if (removed[i] != 0)
                total -= entries[i].size;
        }
    }
    WriteUsage(chunks, total, number);
}

} // namespace packager
