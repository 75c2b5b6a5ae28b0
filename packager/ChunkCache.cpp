#include "packager/ChunkCache.h"

#include "platform/FileSystem.h"
#include "platform/FileTransfer.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace packager {

namespace {

namespace fs = std::filesystem;

// The chunk files of this layout live in a folder of their own, so a later
// layout never mistakes them for its own.
constexpr std::string_view kChunkFolder = "chunks-1";
constexpr std::string_view kUsageFile = "usage";
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kRecordSuffix = ".record";
constexpr std::array<std::uint8_t, 4> kMagic = {'C', 'L', 'C', 'K'};

// A chunk file: the magic, the key it was written for, the length of the
// compressed bytes and their checksum (all little-endian), then the bytes.
constexpr std::size_t kHeaderSize = 4 + 16 + 4 + 8;

// A build that fails this many writes (full disk, read-only folder) writes no
// more: each failed write would only cost time.
constexpr unsigned kMaxWriteFailures = 4;
// A file used again has its time renewed when it is older than this, so a
// rebuild does not rewrite the time of every file it reads.
constexpr auto kTouchAfter = std::chrono::minutes(10);
// Temporary files older than this are left over from a build that was killed.
constexpr auto kStaleTemporary = std::chrono::hours(1);

void PutLe(std::uint8_t* out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLe(const std::uint8_t* in, std::size_t bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

std::array<std::uint8_t, kHeaderSize> MakeHeader(const CHUNKKEY& key, const std::vector<std::uint8_t>& stored)
{
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy(kMagic.begin(), kMagic.end(), header.begin());
    PutLe(header.data() + 4, key.high, 8);
    PutLe(header.data() + 12, key.low, 8);
    PutLe(header.data() + 20, stored.size(), 4);
    PutLe(header.data() + 24, XXH3_64bits(stored.data(), stored.size()), 8);
    return header;
}

bool HeaderFits(const std::uint8_t* header, const CHUNKKEY& key, std::size_t length)
{
    return std::equal(kMagic.begin(), kMagic.end(), header) && GetLe(header + 4, 8) == key.high &&
           GetLe(header + 12, 8) == key.low && GetLe(header + 20, 4) == length;
}

bool WriteAll(int fd, const std::uint8_t* header, const std::vector<std::uint8_t>& stored)
{
    std::size_t done = 0;
    const std::size_t total = kHeaderSize + stored.size();
    while (done < total) {
        iovec parts[2];
        int count = 0;
        if (done < kHeaderSize)
            parts[count++] = iovec{const_cast<std::uint8_t*>(header + done), kHeaderSize - done};
        const std::size_t storedDone = done > kHeaderSize ? done - kHeaderSize : 0;
        if (stored.size() > storedDone)
            parts[count++] = iovec{const_cast<std::uint8_t*>(stored.data() + storedDone), stored.size() - storedDone};
        const ssize_t written = ::writev(fd, parts, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The most a group's file may hold: its lengths, and each piece's chunk at
// no more than the piece and a stored block's framing (a deflate encoder
// never does worse than stored blocks by more than that).
std::size_t GroupLimit(const std::vector<std::span<const std::uint8_t>>& pieces)
{
    constexpr std::size_t kChunkFraming = 64;
    std::size_t limit = 0;
    for (const std::span<const std::uint8_t> piece : pieces)
        limit += 4 + piece.size() + kChunkFraming;
    return limit;
}

std::string Hex(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// A file name with the writer's process and a number of its own: builds
// running at once never write the same temporary file.
fs::path TemporaryBeside(const fs::path& target, std::uint64_t number)
{
    return target.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(number);
}

// True for a temporary file ("<name>.tmp-PID-N") whose writing process is
// gone: a build killed before it renamed the file into place. Nobody will
// finish it.
bool LeftByEndedProcess(std::string_view name)
{
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos)
        return false;
    const std::string_view rest = name.substr(mark + kTemporaryMark.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || pid <= 0 || end == rest.data() + rest.size() || *end != '-')
        return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files in `folder` (not below it) that processes
// which ended left behind.
void RemoveEndedTemporaries(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (LeftByEndedProcess(name))
            ::unlink(it->path().c_str());
    }
}

// The figure WriteUsage left. Opened without waiting and read only from a
// regular file: anything else in its place (a pipe nobody writes to, a
// device) would hold the build up or feed it nonsense, and counts as no
// figure at all.
std::optional<std::uint64_t> ReadUsage(const fs::path& file)
{
    const int fd = platform::OpenRegularFileForReading(file);
    if (fd < 0)
        return std::nullopt;
    char text[32] = {};
    const std::size_t got = platform::ReadAt(fd, text, sizeof text - 1, 0);
    ::close(fd);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + got, value);
    if (error != std::errc{} || end == text)
        return std::nullopt;
    return value;
}

// Puts a finished temporary file in the place of a cache file. The old one
// goes first: renamed over an existing file, ext4 writes the new one out to
// the disk at once (its guard for programs that do not flush), which costs a
// build milliseconds for a file that may be lost without harm. A build that
// looks in between finds no file, as for a chunk not kept yet.
bool ReplaceCacheFile(const fs::path& temporary, const fs::path& target)
{
    ::unlink(target.c_str());
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

// Builds sharing the cache never see half a number: a temporary file,
// renamed. Not flushed to the disk: the figure is only a hint, and one lost
// to a crash only makes the next build count the files.
void WriteUsage(const fs::path& file, std::uint64_t value, std::uint64_t number)
{
    const std::string text = std::to_string(value) + "\n";
    const fs::path temporary = TemporaryBeside(file, number);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written || !ReplaceCacheFile(temporary, file))
        ::unlink(temporary.c_str());
}

class CCachingEncoder final : public IChunkEncoder {
public:
    CCachingEncoder(std::unique_ptr<IChunkEncoder> inner, CChunkCache& cache)
        : m_inner(std::move(inner)), m_cache(cache)
    {}

    bool StoresAsIs(const std::uint8_t* piece, std::size_t size) const override
    {
        return m_inner->StoresAsIs(piece, size);
    }

    bool Compress(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                  std::vector<std::uint8_t>& out) override
    {
        if (size < CChunkCache::kMinPiece)
            return m_inner->Compress(piece, size, limit, out);
        const CHUNKKEY key = m_cache.KeyOf(piece, size);
        if (m_cache.Load(key, limit, out))
            return true;
        if (!m_inner->Compress(piece, size, limit, out))
            return false;
        m_cache.Store(key, out);
        return true;
    }

private:
    std::unique_ptr<IChunkEncoder> m_inner;
    CChunkCache& m_cache;
};

// A build record's file ends with this: the magic, the layout's number, the
// key, the length of the record before it and the record's checksum.
constexpr std::array<std::uint8_t, 4> kRecordMagic = {'C', 'L', 'B', 'R'};
constexpr std::uint32_t kRecordLayout = 2; // 2: chunks, bytes and piece fingerprints as packed
constexpr std::size_t kRecordFooterSize = 4 + 4 + 16 + 8 + 8;

std::array<std::uint8_t, kRecordFooterSize> MakeRecordFooter(const CHUNKKEY& key,
                                                             const std::vector<std::uint8_t>& record)
{
    std::array<std::uint8_t, kRecordFooterSize> footer{};
    std::copy(kRecordMagic.begin(), kRecordMagic.end(), footer.begin());
    PutLe(footer.data() + 4, kRecordLayout, 4);
    PutLe(footer.data() + 8, key.high, 8);
    PutLe(footer.data() + 16, key.low, 8);
    PutLe(footer.data() + 24, record.size(), 8);
    PutLe(footer.data() + 32, XXH3_64bits(record.data(), record.size()), 8);
    return footer;
}

bool ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset)
{
    return platform::ReadAt(fd, bytes, size, offset) == size;
}

// Writes `bytes` at `offset`, and nothing after them stays.
bool WriteAt(int fd, const std::vector<std::uint8_t>& bytes, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return ::ftruncate(fd, static_cast<off_t>(offset + bytes.size())) == 0;
}

// Gives an open file without a name (made with O_TMPFILE) the name `path`;
// fails for a file on another file system, or one that had a name.
bool NameOpenFile(int fd, const fs::path& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool CopyRecordInto(int fd, int dataArea, std::uint64_t dataSize, const std::vector<std::uint8_t>& tail)
{
    return platform::CopyFileRange(dataArea, 0, fd, dataSize) == platform::CopyResult::COPY_OK &&
           WriteAt(fd, tail, dataSize);
}

// The copy is made in a file without a name where the file system has such
// files, and named `path` only once it is whole: a build killed while it
// copies tens of megabytes leaves nothing behind. Elsewhere it is written
// under `path`, which the next build removes once this process is gone.
bool CopyRecord(int dataArea, std::uint64_t dataSize, const std::vector<std::uint8_t>& tail, const fs::path& path)
{
#ifdef O_TMPFILE
    if (const int fd = ::open(path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); fd >= 0) {
        const bool copied = CopyRecordInto(fd, dataArea, dataSize, tail);
        const bool named = copied && NameOpenFile(fd, path);
        if (::close(fd) == 0 && named)
            return true;
        ::unlink(path.c_str());
        if (!copied)
            return false;
        // Copied but not named (no /proc to name it through): once more, named.
    }
#endif
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool copied = CopyRecordInto(fd, dataArea, dataSize, tail);
    return ::close(fd) == 0 && copied;
}

std::optional<BUILDRECORD> ReadRecord(int fd, const CHUNKKEY& key)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < static_cast<off_t>(kRecordFooterSize))
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::array<std::uint8_t, kRecordFooterSize> footer{};
    if (!ReadAt(fd, footer.data(), footer.size(), fileSize - kRecordFooterSize) ||
        !std::equal(kRecordMagic.begin(), kRecordMagic.end(), footer.begin()) ||
        GetLe(footer.data() + 4, 4) != kRecordLayout || GetLe(footer.data() + 8, 8) != key.high ||
        GetLe(footer.data() + 16, 8) != key.low)
        return std::nullopt;
    const std::uint64_t recordSize = GetLe(footer.data() + 24, 8);
    if (recordSize > fileSize - kRecordFooterSize)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(recordSize));
    const std::uint64_t recordStart = fileSize - kRecordFooterSize - recordSize;
    if (!ReadAt(fd, bytes.data(), bytes.size(), recordStart) ||
        XXH3_64bits(bytes.data(), bytes.size()) != GetLe(footer.data() + 32, 8))
        return std::nullopt;
    std::optional<BUILDRECORD> record = BUILDRECORD::Parse(bytes);
    if (!record || record->dataSize != recordStart)
        return std::nullopt;
    return record;
}

// A file used again has its time renewed now and then, for the trimming;
// `status` is the file's, as it was opened.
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

} // namespace

fs::path CChunkCache::DefaultFolder()
{
    return platform::CacheHome() / "Tarvik" / "Crateloom";
}

CChunkCache::CChunkCache(fs::path folder, std::uint64_t limitBytes, ChunkCompressor compressor)
    : m_chunks(std::move(folder) / kChunkFolder), m_limit(limitBytes)
{
    const std::string identity = ChunkEncoderIdentity(compressor);
    m_seed = XXH3_64bits(identity.data(), identity.size());
    const std::string groupIdentity = identity + " group";
    m_groupSeed = XXH3_64bits(groupIdentity.data(), groupIdentity.size());
    const std::string recordIdentity = identity + " record 1";
    m_recordSeed = XXH3_64bits(recordIdentity.data(), recordIdentity.size());
    if (m_limit == 0)
        return;
    std::error_code ec;
    m_madeHere = fs::create_directories(m_chunks, ec);
    m_enabled = fs::is_directory(m_chunks, ec);
}

CHUNKKEY CChunkCache::KeyOf(const std::uint8_t* piece, std::size_t size) const
{
    const XXH128_hash_t hash = XXH3_128bits_withSeed(piece, size, m_seed);
    return CHUNKKEY{hash.high64, hash.low64};
}

fs::path CChunkCache::FileOf(const CHUNKKEY& key) const
{
    const std::string name = Hex(key.high) + Hex(key.low);
    return m_chunks / name.substr(0, 2) / name.substr(2);
}

fs::path CChunkCache::RecordFileOf(const CHUNKKEY& key) const
{
    fs::path path = FileOf(key);
    path += kRecordSuffix;
    return path;
}

bool CChunkCache::Load(const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored)
{
    if (!Read(key, limit, stored))
        return false;
    ++m_hits;
    return true;
}

bool CChunkCache::WorthGrouping(const std::vector<std::span<const std::uint8_t>>& pieces)
{
    std::size_t bytes = 0;
    for (const std::span<const std::uint8_t> piece : pieces)
        bytes += piece.size();
    return pieces.size() > 1 && bytes >= kMinPiece;
}

CHUNKKEY CChunkCache::KeyOfGroup(const std::vector<std::span<const std::uint8_t>>& pieces) const
{
    // The sizes first, so that the same bytes cut in other places give another key.
    std::vector<std::uint8_t> keyed(4 * pieces.size());
    std::size_t at = 0;
    for (const std::span<const std::uint8_t> piece : pieces) {
        PutLe(keyed.data() + at, piece.size(), 4);
        at += 4;
    }
    for (const std::span<const std::uint8_t> piece : pieces)
        keyed.insert(keyed.end(), piece.begin(), piece.end());
    const XXH128_hash_t hash = XXH3_128bits_withSeed(keyed.data(), keyed.size(), m_groupSeed);
    return CHUNKKEY{hash.high64, hash.low64};
}

bool CChunkCache::LoadGroup(const CHUNKKEY& key, const std::vector<std::span<const std::uint8_t>>& pieces,
                            std::vector<std::uint8_t>& chunks, std::vector<std::uint32_t>& lengths)
{
    std::vector<std::uint8_t> kept;
    if (!Read(key, GroupLimit(pieces), kept) || kept.size() < 4 * pieces.size())
        return false;
    lengths.clear();
    std::size_t total = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        lengths.push_back(static_cast<std::uint32_t>(GetLe(kept.data() + 4 * i, 4)));
        total += lengths.back();
    }
    if (4 * pieces.size() + total != kept.size())
        return false;
    chunks.assign(kept.begin() + static_cast<std::ptrdiff_t>(4 * pieces.size()), kept.end());
    m_hits += pieces.size();
    return true;
}

void CChunkCache::StoreGroup(const CHUNKKEY& key, const std::vector<std::span<const std::uint8_t>>& pieces,
                             const std::vector<std::uint8_t>& chunks, const std::vector<std::uint32_t>& lengths)
{
    // The lengths, then the chunks; a file the next build could not load is not written.
    std::vector<std::uint8_t> kept(4 * lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        PutLe(kept.data() + 4 * i, lengths[i], 4);
    kept.insert(kept.end(), chunks.begin(), chunks.end());
    if (lengths.size() == pieces.size() && kept.size() <= GroupLimit(pieces))
        Store(key, kept);
}

bool CChunkCache::Read(const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored)
{
    if (!m_enabled)
        return false;
    const fs::path path = FileOf(key);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Only a regular file is read: anything else in its place counts as absent.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    // One call reads the header and the bytes; one byte more than the limit
    // tells a file that is too long. The thread's buffer is made once: making
    // room in `stored` would clear it for every chunk.
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < limit + 1)
        buffer.resize(limit + 1);
    std::array<std::uint8_t, kHeaderSize> header{};
    iovec parts[2] = {iovec{header.data(), header.size()}, iovec{buffer.data(), limit + 1}};
    const ssize_t got = ::readv(fd, parts, 2);
    bool sound = false;
    if (got >= static_cast<ssize_t>(kHeaderSize)) {
        const std::size_t length = static_cast<std::size_t>(got) - kHeaderSize;
        sound = length <= limit && HeaderFits(header.data(), key, length) &&
                GetLe(header.data() + 24, 8) == XXH3_64bits(buffer.data(), length);
        if (sound)
            stored.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    }
    if (sound)
        TouchIfOld(fd, status);
    ::close(fd);
    return sound;
}

void CChunkCache::Store(const CHUNKKEY& key, const std::vector<std::uint8_t>& stored)
{
    if (!m_enabled || m_writeFailures >= kMaxWriteFailures)
        return;
    const fs::path target = FileOf(key);
    const fs::path temporary = TemporaryBeside(target, m_temporaryNumber++);
    const auto open = [&temporary] {
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    };
    int fd = open();
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fd = open();
    }
    if (fd < 0) {
        ++m_writeFailures;
        return;
    }
    const std::array<std::uint8_t, kHeaderSize> header = MakeHeader(key, stored);
    const bool written = WriteAll(fd, header.data(), stored);
    // Chunk files are small, and there is rarely one to replace: renamed over.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        ++m_writeFailures;
        return;
    }
    m_bytesWritten += kHeaderSize + stored.size();
}

void CChunkCache::Finish(unsigned threads)
{
    if (!m_enabled)
        return;
    const fs::path usageFile = m_chunks / kUsageFile;
    std::optional<std::uint64_t> usage = ReadUsage(usageFile);
    // A folder this build made held nothing before it: nothing to count.
    if (!usage && m_madeHere)
        usage = 0;
    // Without a figure to go by (a new or foreign cache) the files are counted.
    if (!usage || *usage + m_bytesWritten > m_limit) {
        Trim(threads);
        return;
    }
    if (m_bytesWritten > 0)
        WriteUsage(usageFile, *usage + m_bytesWritten, m_temporaryNumber++);
}

namespace {

// A chunk file as the trim counts it: its name below the chunk folder, not a
// path of many parts, so that a full cache of tens of thousands of files
// costs little memory.
struct CACHEFILE final {
    std::int64_t time; // nanoseconds
    std::uint64_t size;
    std::string name;
};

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
std::vector<CACHEFILE> CountFolder(const fs::path& chunks, const std::string& folder, std::int64_t now)
{
    std::vector<CACHEFILE> files;
    const int fd = ::open((chunks / folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return files;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return files;
    }
    const std::int64_t stale = std::chrono::duration_cast<std::chrono::nanoseconds>(kStaleTemporary).count();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        const std::int64_t time = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
        std::string name = folder + "/" + entry->d_name;
        if (name.find(kTemporaryMark) != std::string::npos) {
            // An old one too: its process number may have been given to another.
            if (now - time > stale || LeftByEndedProcess(name))
                ::unlinkat(fd, entry->d_name, 0);
            continue;
        }
        files.push_back(CACHEFILE{time, static_cast<std::uint64_t>(status.st_size), std::move(name)});
    }
    ::closedir(dir);
    return files;
}

} // namespace

// Counts every chunk file and removes the least recently used until the cache
// is an eighth below its size, so that the next few builds need not count
// again. Builds running at once may add to the figure meanwhile; it is only a
// hint for when to count next. The folders are counted, and the files
// removed, on `threads` threads: a file's removal waits mostly for its folder.
void CChunkCache::Trim(unsigned threads)
{
    std::vector<std::string> folders;
    std::error_code ec;
    for (fs::directory_iterator it(m_chunks, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->is_directory(entryError) && !it->is_symlink(entryError))
            folders.push_back(it->path().filename().string());
    }
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::vector<std::vector<CACHEFILE>> counted(folders.size());
    OnThreads(folders.size(), threads, [&](std::size_t i) { counted[i] = CountFolder(m_chunks, folders[i], now); });
    std::vector<CACHEFILE> entries;
    std::uint64_t total = 0;
    for (std::vector<CACHEFILE>& folder : counted) {
        for (CACHEFILE& file : folder) {
            total += file.size;
            entries.push_back(std::move(file));
        }
        std::vector<CACHEFILE>().swap(folder);
    }
    if (total > m_limit) {
        std::sort(entries.begin(), entries.end(),
                  [](const CACHEFILE& a, const CACHEFILE& b) { return a.time < b.time; });
        const std::uint64_t target = m_limit - m_limit / 8;
        std::size_t going = 0;
        for (std::uint64_t left = total; going < entries.size() && left > target; ++going)
            left -= entries[going].size;
        std::vector<std::uint8_t> removed(going, 0);
        OnThreads(going, threads,
                  [&](std::size_t i) { removed[i] = ::unlink((m_chunks / entries[i].name).c_str()) == 0; });
        for (std::size_t i = 0; i < going; ++i) {
            if (removed[i] != 0)
                total -= entries[i].size;
        }
    }
    WriteUsage(m_chunks / kUsageFile, total, m_temporaryNumber++);
}

CHUNKKEY CChunkCache::KeyOfRecord(std::u16string_view description) const
{
    const XXH128_hash_t hash =
        XXH3_128bits_withSeed(description.data(), description.size() * sizeof(char16_t), m_recordSeed);
    return CHUNKKEY{hash.high64, hash.low64};
}

void CChunkCache::StoreRecord(const CHUNKKEY& key, int dataArea, const BUILDRECORD& record, bool mayCopy)
{
    if (!m_enabled || m_writeFailures >= kMaxWriteFailures)
        return;
    std::vector<std::uint8_t> tail = record.Serialize();
    const std::array<std::uint8_t, kRecordFooterSize> footer = MakeRecordFooter(key, tail);
    tail.insert(tail.end(), footer.begin(), footer.end());
    const fs::path target = RecordFileOf(key);
    const fs::path temporary = TemporaryBeside(target, m_temporaryNumber++);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // The data area's own file, when it can take a name here: nothing copied.
    bool kept = WriteAt(dataArea, tail, record.dataSize) && NameOpenFile(dataArea, temporary);
    if (!kept && mayCopy)
        kept = CopyRecord(dataArea, record.dataSize, tail, temporary);
    if (kept && ReplaceCacheFile(temporary, target)) {
        m_bytesWritten += record.dataSize + tail.size();
        return;
    }
    ::unlink(temporary.c_str());
    ++m_writeFailures;
}

int CChunkCache::OpenRecord(const CHUNKKEY& key, BUILDRECORD& record)
{
    if (!m_enabled)
        return -1;
    // A record copied by a build that was killed is large: it goes at once,
    // not only when the cache is next counted.
    RemoveEndedTemporaries(RecordFileOf(key).parent_path());
    const int fd = ::open(RecordFileOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (std::optional<BUILDRECORD> read = ReadRecord(fd, key)) {
        record = std::move(*read);
        TouchIfOld(fd);
        return fd;
    }
    ::close(fd);
    return -1;
}

bool CChunkCache::RecordDataSound(int fd, const BUILDRECORD& record)
{
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr)
        return false;
    XXH3_64bits_reset(state);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t done = 0;
    bool sound = true;
    while (sound && done < record.dataSize) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), record.dataSize - done));
        sound = ReadAt(fd, buffer.data(), want, done);
        if (sound)
            XXH3_64bits_update(state, buffer.data(), want);
        done += want;
    }
    sound = sound && XXH3_64bits_digest(state) == record.dataChecksum;
    XXH3_freeState(state);
    return sound;
}

std::unique_ptr<IChunkEncoder> MakeCachingEncoder(std::unique_ptr<IChunkEncoder> inner, CChunkCache& cache)
{
    if (!inner || !cache.Enabled())
        return inner;
    return std::make_unique<CCachingEncoder>(std::move(inner), cache);
}

} // namespace packager
