/*
 * Turns a build record into bytes and back, and decides how much of it can be used again.
 * Serialize and Parse mirror each other field by field through CWriter and CReader, so a change to
 * one needs the same change in the other. SourceUnchanged compares a source's status,
 * ContentAsRecorded its bytes by fingerprint. CRecordedEntries checks the chunk index against the
 * project while it is constructed; Reuse then sets which entries count, and ChunksOf, PiecesOf and
 * Read serve them.
 */
#include "packager/cache/BuildRecord.h"

#include "platform/ByteOrder.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <numeric>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace packager {

namespace {

// Local file systems whose status changes with every write.
constexpr long kLocalFileSystems[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,       BTRFS_SUPER_MAGIC, TMPFS_MAGIC,
                                      F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC, 0x2FC12FC1 /* zfs */};

// Appends values to one growing vector: numbers at a fixed width, byte runs and texts behind a
// length of 8 bytes. No tags or field names are written, so the order of the calls is the format.
class CWriter final {
public:
    // Little-endian, in 4 or 8 bytes.
    void Number(std::uint64_t value, std::size_t bytes)
    {
        std::uint8_t out[8];
        // Only 4 and 8 are valid widths: every other value takes the 8-byte branch, and one above
        // 8 would copy from beyond `out`.
        if (bytes == 4)
            platform::StoreLe32(out, static_cast<std::uint32_t>(value));
        else
            platform::StoreLe64(out, value);
        m_bytes.insert(m_bytes.end(), out, out + bytes);
    }
    void Bytes(std::span<const std::uint8_t> bytes)
    {
        Number(bytes.size(), 8);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    void Text(const std::string& text)
    {
        Bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads what CWriter wrote; any read past the end fails the whole parse.
class CReader final {
public:
    explicit CReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Number(std::uint64_t& value, std::size_t bytes)
    {
        // m_at moves only after a check like this one, so it never passes the size and the
        // subtraction cannot wrap. Comparing with what is left also avoids a sum that could
        // overflow.
        if (m_bytes.size() - m_at < bytes)
            return false;
        const std::uint8_t* in = m_bytes.data() + m_at;
        value = bytes == 4 ? platform::LoadLe32(in) : platform::LoadLe64(in);
        m_at += bytes;
        return true;
    }
    template <typename T>
    bool Value(T& value)
    {
        // Signed fields travel as unsigned numbers: a time of -1 is written as eight bytes of FF,
        // and the cast below makes it -1 again.
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        std::uint64_t raw = 0;
        if (!Number(raw, sizeof(T)))
            return false;
        value = static_cast<T>(raw);
        return true;
    }
    bool Bytes(std::span<const std::uint8_t>& bytes)
    {
        std::uint64_t size = 0;
        if (!Number(size, 8) || m_bytes.size() - m_at < size)
            return false;
        // A view into the reader's input, not a copy: it is valid only as long as those bytes are,
        // which is why Parse copies the index out at its end.
        bytes = m_bytes.subspan(m_at, static_cast<std::size_t>(size));
        m_at += static_cast<std::size_t>(size);
        return true;
    }
    bool Text(std::string& text)
    {
        std::span<const std::uint8_t> bytes;
        if (!Bytes(bytes))
            return false;
        text.assign(bytes.begin(), bytes.end());
        return true;
    }
    // A count of items of at least `itemBytes` each that the rest can hold.
    bool Count(std::size_t& count, std::size_t itemBytes)
    {
        std::uint64_t value = 0;
        // Bounds the count before the caller resizes a vector to it, so that a damaged number
        // cannot ask for a huge allocation. With 100 bytes left and items of 40, a count of 2
        // passes and 3 is refused. Dividing, unlike multiplying the count, cannot overflow.
        if (!Number(value, 8) || value > (m_bytes.size() - m_at) / itemBytes)
            return false;
        count = static_cast<std::size_t>(value);
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// The five 8-byte numbers Serialize writes for each source, and the two for each fingerprint
// below. Both must follow any change to those loops, since Parse passes them to Count.
constexpr std::size_t kIdentityBytes = 5 * 8;
constexpr std::size_t kFingerprintBytes = 2 * 8;
// Recorded chunks are read a megabyte at a time.
constexpr std::size_t kReadAhead = std::size_t{1} << 20;
// A source checked against its record is read this many pieces at a time:
// few calls, and a block small enough to be still in the processor's cache
// when it is hashed (16 pieces at a time cost more).
constexpr std::size_t kPiecesPerRead = 4;

} // namespace

std::vector<std::uint8_t> BUILDRECORD::Serialize() const
{
    CWriter out;
    out.Number(static_cast<std::uint64_t>(startedNs), 8);
    out.Number(sources.size(), 8);
    for (const SOURCEIDENTITY& source : sources) {
        out.Number(source.device, 8);
        out.Number(source.inode, 8);
        out.Number(source.size, 8);
        out.Number(static_cast<std::uint64_t>(source.modifiedNs), 8);
        out.Number(static_cast<std::uint64_t>(source.changedNs), 8);
    }
    out.Number(chunks.size(), 8);
    for (const std::uint32_t count : chunks)
        out.Number(count, 4);
    out.Number(bytes.size(), 8);
    for (const std::uint64_t count : bytes)
        out.Number(count, 8);
    out.Number(pieces.size(), 8);
    for (const platform::ContentFingerprint& piece : pieces) {
        out.Number(piece.high, 8);
        out.Number(piece.low, 8);
    }
    out.Number(fileTimes.size(), 8);
    for (const auto& [position, time] : fileTimes) {
        // Four bytes of position and eight of time make the 12 bytes an item that Parse gives to
        // Count.
        out.Number(static_cast<std::uint32_t>(position), 4);
        out.Number(static_cast<std::uint64_t>(time), 8);
    }
    out.Text(mainScript);
    out.Text(uninstallScript);
    out.Number(totalFileSize, 4);
    out.Number(chunkCount, 4);
    out.Bytes(index);
    out.Number(dataSize, 8);
    out.Number(dataChecksum, 8);
    return out.Take();
}

std::optional<BUILDRECORD> BUILDRECORD::Parse(std::span<const std::uint8_t> bytes)
{
    CReader in(bytes);
    BUILDRECORD record;
    std::size_t count = 0;
    if (!in.Value(record.startedNs) || !in.Count(count, kIdentityBytes))
        return std::nullopt;
    record.sources.resize(count);
    for (SOURCEIDENTITY& source : record.sources) {
        if (!in.Value(source.device) || !in.Value(source.inode) || !in.Value(source.size) ||
            !in.Value(source.modifiedNs) || !in.Value(source.changedNs))
            return std::nullopt;
    }
    if (!in.Count(count, 4))
        return std::nullopt;
    record.chunks.resize(count);
    for (std::uint32_t& chunkCount : record.chunks) {
        if (!in.Value(chunkCount))
            return std::nullopt;
    }
    if (!in.Count(count, 8))
        return std::nullopt;
    record.bytes.resize(count);
    for (std::uint64_t& byteCount : record.bytes) {
        if (!in.Value(byteCount))
            return std::nullopt;
    }
    if (!in.Count(count, kFingerprintBytes))
        return std::nullopt;
    record.pieces.resize(count);
    for (platform::ContentFingerprint& piece : record.pieces) {
        if (!in.Value(piece.high) || !in.Value(piece.low))
            return std::nullopt;
    }
    if (!in.Count(count, 12))
        return std::nullopt;
    record.fileTimes.resize(count);
    for (auto& [position, time] : record.fileTimes) {
        if (!in.Value(position) || !in.Value(time))
            return std::nullopt;
    }
    std::span<const std::uint8_t> index;
    // Bytes left over fail the record just as missing ones do. The lists must also agree with each
    // other, since one position is used to index sources, chunks and bytes alike, and every chunk
    // needs its fingerprint: chunks of 1 and 3 need exactly 4 pieces. The sum starts from a 64-bit
    // zero so that it is not cut to 32 bits.
    if (!in.Text(record.mainScript) || !in.Text(record.uninstallScript) || !in.Value(record.totalFileSize) ||
        !in.Value(record.chunkCount) || !in.Bytes(index) || !in.Value(record.dataSize) ||
        !in.Value(record.dataChecksum) || !in.AtEnd() || record.chunks.size() != record.sources.size() ||
        record.bytes.size() != record.sources.size() ||
        record.pieces.size() != std::accumulate(record.chunks.begin(), record.chunks.end(), std::uint64_t{0}))
        return std::nullopt;
    record.index.assign(index.begin(), index.end());
    return record;
}

std::uint32_t ChunksOfSize(std::uint64_t size)
{
    // Rounds up: a size of exactly PIECE_SIZE gives 1 and one byte more gives 2. Size 0 would
    // round to 0, hence the case of its own.
    return size == 0 ? 1 : static_cast<std::uint32_t>((size + pcg::PIECE_SIZE - 1) / pcg::PIECE_SIZE);
}

bool SourceUnchanged(const BUILDRECORD& record, std::size_t position, const SOURCEIDENTITY& now)
{
    if (position >= record.sources.size())
        return false;
    // Equal status is not enough; the last change must also lie at least kStatusSettledNs before
    // the start of the recorded build. A change exactly that much earlier passes, one a nanosecond
    // later does not.
    const SOURCEIDENTITY& then = record.sources[position];
    // The recorded build began before it read the source.
    return now == then && then.changedNs <= record.startedNs - platform::kStatusSettledNs;
}

bool ContentAsRecorded(const std::filesystem::path& path, std::uint64_t bytes,
                       std::span<const platform::ContentFingerprint> pieces, std::vector<std::uint8_t>& buffer)
{
    // One fingerprint for each piece, which keeps pieces[piece] below in range, and pieces[0] for
    // an empty source.
    if (pieces.size() != ChunksOfSize(bytes))
        return false;
    // Opened without waiting on anything that is not a regular file, and kept
    // so: this descriptor is only read with pread, which a regular file never
    // makes wait, so clearing the flag would only cost a call per source.
    const platform::CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // The status is asked of the open descriptor, not of the path, so the file that is checked is
    // the one that is read even if the path is replaced meanwhile.
    struct stat status {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    bool same = static_cast<std::uint64_t>(status.st_size) == bytes;
    // The loop below does not run for an empty source, so its single empty piece is compared here.
    if (same && bytes == 0)
        same = platform::FingerprintOf(nullptr, 0) == pieces[0];
    // Grows but never shrinks. A larger buffer is used whole, so its size must be a multiple of
    // PIECE_SIZE, or the reads would cut the pieces in the wrong places.
    if (buffer.size() < kPiecesPerRead * pcg::PIECE_SIZE)
        buffer.resize(kPiecesPerRead * pcg::PIECE_SIZE);
    std::size_t piece = 0;
    for (std::uint64_t offset = 0; same && offset < bytes;) {
        // With a buffer of 4 pieces, a source of 9.5 pieces is read as 4, 4 and 1.5, and the last
        // read gives one full piece and one half. A read that comes back short, as when the file
        // has shrunk, counts as a difference.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes - offset));
        same = platform::ReadAt(fd.Get(), buffer.data(), want, offset) == want;
        for (std::size_t at = 0; same && at < want; at += pcg::PIECE_SIZE, ++piece)
            same = platform::FingerprintOf(buffer.data() + at, std::min<std::size_t>(pcg::PIECE_SIZE, want - at)) ==
                   pieces[piece];
        offset += want;
    }
    return same;
}

CRecordedEntries::CRecordedEntries(const BUILDRECORD& record, int dataArea, const model::CProject& project)
    : m_record(record), m_dataArea(dataArea)
{
    m_addsUp = Check(project);
    // Check fills m_firstChunk as it goes, so a late failure leaves it half built. With it
    // emptied, Reuse keeps no flags and Has answers false for every position.
    if (!m_addsUp) {
        m_chunks.clear();
        m_firstChunk.clear();
    }
}

// Every entry's chunks, in order, as the record says it packed them: as many
// as its bytes give, each a whole piece but the last, the first stored under
// the entry's name and flags and the others as its continuation; then the
// main script and the uninstall script when there is one, and nothing else.
bool CRecordedEntries::Check(const model::CProject& project)
{
    const BUILDRECORD& record = m_record;
    const std::size_t entries = project.Files.size();
    // The index length is passed on as a signed 32-bit number, so a longer index is refused before
    // the cast could change its value.
    if (record.sources.size() != entries || record.chunks.size() != entries || record.bytes.size() != entries ||
        record.index.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    CMemBuf index;
    if (!index.Append(record.index.data(), static_cast<std::int32_t>(record.index.size())))
        return false;
    std::vector<pcg::INDEXENTRY> stored;
    stored.reserve(record.chunkCount);
    for (pcg::INDEXENTRY entry; pcg::PopIndexEntry(index, entry);) {
        if (!pcg::ChunkInDataArea(entry.Chunk, record.dataSize))
            return false;
        stored.push_back(std::move(entry));
    }
    // Bytes still in the buffer mean that the loop stopped before the end of the index.
    if (index.Remaining() != 0 || stored.size() != record.chunkCount)
        return false;
    std::size_t next = 0;
    std::uint64_t totalBytes = 0;
    std::size_t position = 0;
    for (const model::FILELIST& entry : project.Files) {
        const std::uint32_t count = record.chunks[position];
        const std::uint64_t bytes = record.bytes[position];
        // `next` grows only by counts that passed this test, so it never exceeds stored.size() and
        // the subtraction cannot wrap. The first half also keeps `left` below from wrapping, as no
        // chunk then starts beyond the source's bytes.
        if (count != ChunksOfSize(bytes) || stored.size() - next < count)
            return false;
        const std::u16string firstName = pcg::FirstChunkName(entry.DestDir, entry.FileName);
        const auto flags = static_cast<std::uint16_t>(entry.Flags & 0xFFFF);
        for (std::uint32_t i = 0; i < count; ++i) {
            const pcg::INDEXENTRY& chunk = stored[next + i];
            // For a source of 2.5 pieces `left` is 2.5, 1.5 and 0.5 pieces, so the chunks must
            // hold 1, 1 and 0.5. An empty source has one chunk of size 0.
            const std::uint64_t left = bytes - std::uint64_t{i} * pcg::PIECE_SIZE;
            const bool named =
                i == 0 ? chunk.Name == firstName && chunk.Chunk.Flags == flags : pcg::IsContinuation(chunk.Name);
            if (!named || chunk.Chunk.OrigSize != std::min<std::uint64_t>(left, pcg::PIECE_SIZE))
                return false;
        }
        m_firstChunk.push_back(next);
        next += count;
        totalBytes += bytes;
        ++position;
    }
    // One more position, just past the last entry, so that entry i has the chunks from
    // m_firstChunk[i] up to m_firstChunk[i + 1]. Counts of 1, 3 and 2 give 0, 1, 4, 6.
    m_firstChunk.push_back(next);
    // Takes the next stored chunk as the named script. `next` moves on even when the chunk does
    // not match, which does no harm because the caller then gives up the whole record.
    const auto script = [&](std::u16string_view name, const std::string& text) {
        const bool sound = next < stored.size() && stored[next].Name == pcg::ScriptChunkName(name) &&
                           stored[next].Chunk.Flags == pcg::SCRIPT_FLAGS && stored[next].Chunk.OrigSize == text.size();
        ++next;
        totalBytes += text.size();
        return sound;
    };
    // The order matters, since each call consumes a chunk. The main script needs its chunk even
    // when its text is empty; an empty uninstall script has none. The total is cut to 32 bits like
    // the recorded field, so a sum of 2^32 + 5 matches a recorded 5.
    if (!script(pcg::MAIN_SCRIPT, record.mainScript) ||
        (!record.uninstallScript.empty() && !script(pcg::UNINSTALL_SCRIPT, record.uninstallScript)) ||
        next != stored.size() || static_cast<std::uint32_t>(totalBytes) != record.totalFileSize)
        return false;
    // Positions must be in range, because they index m_times below, and strictly rising, so that
    // no entry has two times: 0, 2, 2 is refused.
    for (std::size_t i = 0; i < record.fileTimes.size(); ++i) {
        const std::int32_t at = record.fileTimes[i].first;
        if (at < 0 || static_cast<std::size_t>(at) >= entries || (i > 0 && at <= record.fileTimes[i - 1].first))
            return false;
    }
    // Holds the chunks of the scripts too, after those of the entries; ChunksOf never reaches
    // them.
    m_chunks.reserve(stored.size());
    for (const pcg::INDEXENTRY& entry : stored)
        m_chunks.push_back(entry.Chunk);
    // Entries without a recorded time stay nullopt.
    m_times.resize(entries);
    for (const auto& [at, time] : record.fileTimes)
        m_times[static_cast<std::size_t>(at)] = time;
    return true;
}

void CRecordedEntries::Reuse(std::vector<bool> reuse)
{
    m_reuse = std::move(reuse);
    // m_firstChunk has one element more than there are entries, so this asks for exactly one flag
    // for each entry. Otherwise nothing is reused.
    if (!m_addsUp || m_reuse.size() + 1 != m_firstChunk.size())
        m_reuse.clear();
}

std::span<const pcg::CHUNK> CRecordedEntries::ChunksOf(std::size_t position) const
{
    // The position is not checked here, so it must be one for which Has is true, or at least an
    // entry of a record that adds up.
    return std::span(m_chunks).subspan(m_firstChunk[position], m_firstChunk[position + 1] - m_firstChunk[position]);
}

std::span<const platform::ContentFingerprint> CRecordedEntries::PiecesOf(std::size_t position) const
{
    // Chunk positions fit the fingerprints as well, since each entry has one for every chunk. The
    // scripts have none, but they come after all the entries and so shift nothing.
    return std::span(m_record.pieces)
        .subspan(m_firstChunk[position], m_firstChunk[position + 1] - m_firstChunk[position]);
}

std::optional<std::int64_t> CRecordedEntries::TimeOf(std::size_t position) const
{
    return m_times[position];
}

std::span<const std::uint8_t> CRecordedEntries::Read(const pcg::CHUNK& chunk)
{
    const std::uint64_t end = std::uint64_t{chunk.Offset} + chunk.PackedSize;
    // The window serves every chunk that lies wholly inside it. If it covers 0 to 1048576, a chunk
    // of 100000 bytes at 1000000 ends at 1100000, so the window is read anew from 1000000. That
    // overwrites the bytes of spans returned earlier, so calls on one object must not overlap.
    if (chunk.Offset < m_windowStart || end > m_windowStart + m_windowLength) {
        // Made once: growing it again after each read would clear it each time.
        if (m_window.size() < std::max<std::size_t>(kReadAhead, chunk.PackedSize))
            m_window.resize(std::max<std::size_t>(kReadAhead, chunk.PackedSize));
        m_windowStart = chunk.Offset;
        m_windowLength = platform::ReadAt(m_dataArea, m_window.data(), m_window.size(), m_windowStart);
        // Fewer bytes than asked for are normal near the end of the file; only a window too short
        // for this chunk is a failure.
        if (m_windowLength < chunk.PackedSize)
            return {};
    }
    return std::span(m_window).subspan(static_cast<std::size_t>(chunk.Offset - m_windowStart), chunk.PackedSize);
}

bool StatusFollowsContents(const char* path)
{
    struct statfs status {};
    if (::statfs(path, &status) != 0)
        return false;
    // A list of what is accepted: an unknown type, like a failed statfs, answers false. f_type
    // differs in type between platforms, hence the cast.
    for (const long type : kLocalFileSystems) {
        if (static_cast<long>(status.f_type) == type)
            return true;
    }
    return false;
}

} // namespace packager
