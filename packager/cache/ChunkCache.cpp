#include "packager/cache/ChunkCache.h"

#include "packager/cache/CacheTrim.h"
#include "packager/cache/ChunkFile.h"
#include "packager/cache/RecordFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

#include <xxhash.h>

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace packager {

namespace {

namespace fs = std::filesystem;

// The chunk files of this layout live in a folder of their own, so a later
// layout never mistakes them for its own.
constexpr std::string_view kChunkFolder = "chunks-1";
constexpr std::string_view kRecordSuffix = ".record";
// A group's file: each chunk's length (u32), then the chunks.
constexpr std::size_t kGroupLengthBytes = 4;

// A build that fails this many writes (full disk, read-only folder) writes no
// more: each failed write would only cost time.
constexpr unsigned kMaxWriteFailures = 4;

// The most a group's file may hold: its lengths, and each piece's chunk at
// no more than the piece and a stored block's framing (a deflate encoder
// never does worse than stored blocks by more than that).
std::size_t GroupLimit(const std::vector<std::span<const std::uint8_t>>& pieces)
{
    constexpr std::size_t kChunkFraming = 64;
    std::size_t limit = 0;
    for (const std::span<const std::uint8_t> piece : pieces)
        limit += kGroupLengthBytes + piece.size() + kChunkFraming;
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
    std::vector<std::uint8_t> keyed(kGroupLengthBytes * pieces.size());
    std::size_t at = 0;
    for (const std::span<const std::uint8_t> piece : pieces) {
        platform::StoreLe32(keyed.data() + at, static_cast<std::uint32_t>(piece.size()));
        at += kGroupLengthBytes;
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
    const std::size_t lengthBytes = kGroupLengthBytes * pieces.size();
    if (!Read(key, GroupLimit(pieces), kept) || kept.size() < lengthBytes)
        return false;
    lengths.clear();
    std::size_t total = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        lengths.push_back(platform::LoadLe32(kept.data() + kGroupLengthBytes * i));
        total += lengths.back();
    }
    if (lengthBytes + total != kept.size())
        return false;
    chunks.assign(kept.begin() + static_cast<std::ptrdiff_t>(lengthBytes), kept.end());
    m_hits += pieces.size();
    return true;
}

void CChunkCache::StoreGroup(const CHUNKKEY& key, const std::vector<std::span<const std::uint8_t>>& pieces,
                             const std::vector<std::uint8_t>& chunks, const std::vector<std::uint32_t>& lengths)
{
    // The lengths, then the chunks; a file the next build could not load is not written.
    std::vector<std::uint8_t> kept(kGroupLengthBytes * lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        platform::StoreLe32(kept.data() + kGroupLengthBytes * i, lengths[i]);
    kept.insert(kept.end(), chunks.begin(), chunks.end());
    if (lengths.size() == pieces.size() && kept.size() <= GroupLimit(pieces))
        Store(key, kept);
}

bool CChunkCache::Read(const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored)
{
    if (!m_enabled)
        return false;
    const platform::CUniqueFd fd(::open(FileOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.IsOpen())
        return false;
    // Only a regular file is read: anything else in its place counts as absent.
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || !ReadChunkFile(fd.Get(), key, limit, stored))
        return false;
    TouchIfOld(fd.Get(), status);
    return true;
}

void CChunkCache::Store(const CHUNKKEY& key, const std::vector<std::uint8_t>& stored)
{
    if (!m_enabled || m_writeFailures >= kMaxWriteFailures)
        return;
    const fs::path target = FileOf(key);
    bool taken = false;
    if (!StoreNew(target, key, stored, taken) && !(taken && StoreOver(target, key, stored))) {
        ++m_writeFailures;
        return;
    }
    m_bytesWritten += chunkfile::kHeaderSize + stored.size();
}

// Most chunks have no file yet: theirs is made under its own name, which
// spares a first build a rename per chunk. A build that reads it while it is
// written, or after a build was killed writing it, finds it shorter than its
// header says, which counts as absent (and is replaced by StoreOver).
bool CChunkCache::StoreNew(const fs::path& target, const CHUNKKEY& key, const std::vector<std::uint8_t>& stored,
                           bool& taken)
{
    const auto open = [&target] {
        return ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    };
    platform::CUniqueFd fd(open());
    if (!fd.IsOpen() && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fd.Reset(open());
    }
    if (!fd.IsOpen()) {
        taken = errno == EEXIST;
        return false;
    }
    const bool written = WriteChunkFile(fd.Get(), key, stored);
    if (!fd.Close() || !written) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

// A file in the chunk's place that did not load (damaged, truncated or
// foreign): the new one is written beside it and renamed over it, so that
// no build ever finds the place empty. Chunk files are small, and the ext4
// flush on a rename over a file is rare here.
bool CChunkCache::StoreOver(const fs::path& target, const CHUNKKEY& key, const std::vector<std::uint8_t>& stored)
{
    const fs::path temporary = TemporaryBeside(target, m_temporaryNumber++);
    platform::CUniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen())
        return false;
    const bool written = WriteChunkFile(fd.Get(), key, stored);
    if (!fd.Close() || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void CChunkCache::Finish(unsigned threads)
{
    if (!m_enabled)
        return;
    std::optional<std::uint64_t> usage = ReadUsage(m_chunks);
    // A folder this build made held nothing before it: nothing to count.
    if (!usage && m_madeHere)
        usage = 0;
    // Without a figure to go by (a new or foreign cache) the files are counted.
    if (!usage || *usage + m_bytesWritten > m_limit) {
        TrimCache(m_chunks, m_limit, threads, m_temporaryNumber++);
        return;
    }
    if (m_bytesWritten > 0)
        WriteUsage(m_chunks, *usage + m_bytesWritten, m_temporaryNumber++);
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
    const std::vector<std::uint8_t> tail = RecordTail(key, record);
    const fs::path target = RecordFileOf(key);
    const fs::path temporary = TemporaryBeside(target, m_temporaryNumber++);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (WriteRecordFile(dataArea, record.dataSize, tail, temporary, mayCopy) && ReplaceCacheFile(temporary, target)) {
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
    platform::CUniqueFd fd(::open(RecordFileOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.IsOpen())
        return -1;
    std::optional<BUILDRECORD> read = ReadRecordFile(fd.Get(), key);
    if (!read)
        return -1;
    record = std::move(*read);
    TouchIfOld(fd.Get());
    return fd.Release();
}

bool CChunkCache::RecordDataSound(int fd, const BUILDRECORD& record)
{
    return packager::RecordDataSound(fd, record);
}

} // namespace packager
