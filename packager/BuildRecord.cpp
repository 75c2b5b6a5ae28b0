/*
 * Turns a build record into bytes and back, and serves the recorded chunks of entries whose
 * sources did not change. Serialize and Parse mirror each other field by field, so an order or
 * width changed on one side must change on the other. SourceUnchanged and StatusFollowsContents
 * judge sources, while the choice per entry reaches CRecordedEntries as its reuse list. Its
 * constructor unpacks the chunk index; after that, Has tells whether ChunksOf and TimeOf may be
 * asked, and Read fetches the stored bytes.
 */
#include "packager/BuildRecord.h"

#include "platform/FileSystem.h"
#include "platform/FileTransfer.h"

#include <algorithm>
#include <limits>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace packager {

namespace {

// Local file systems whose status changes with every write.
constexpr long kLocalFileSystems[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,       BTRFS_SUPER_MAGIC, TMPFS_MAGIC,
                                      F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC, 0x2FC12FC1 /* zfs */};

// Numbers go out lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes becomes 02
// 01 00 00. Byte strings carry an 8-byte length in front.
class CWriter final {
public:
    void Number(std::uint64_t value, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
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
        // m_at never passes the size, so this subtraction cannot wrap.
        if (m_bytes.size() - m_at < bytes)
            return false;
        value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= std::uint64_t{m_bytes[m_at + i]} << (8 * i);
        m_at += bytes;
        return true;
    }
    template <typename T>
    bool Value(T& value)
    {
        // The width read is that of the field's type, so it has to equal the width Serialize
        // writes. The cast restores signs: -1 kept in 4 bytes reads as 0xFFFFFFFF and becomes -1
        // again in an int32_t.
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
        // Dividing the bytes left avoids overflow and stops a damaged count from causing a huge
        // resize: with 100 bytes left and 40-byte items, at most 2 pass.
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

constexpr std::size_t kIdentityBytes = 5 * 8;
// Recorded chunks are read a megabyte at a time.
constexpr std::size_t kReadAhead = std::size_t{1} << 20;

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
    out.Number(fileTimes.size(), 8);
    for (const auto& [position, time] : fileTimes) {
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
    if (!in.Count(count, 12))
        return std::nullopt;
    record.fileTimes.resize(count);
    for (auto& [position, time] : record.fileTimes) {
        if (!in.Value(position) || !in.Value(time))
            return std::nullopt;
    }
    std::span<const std::uint8_t> index;
    // Leftover bytes fail the parse just as missing ones do. Sources and chunk counts must pair
    // up, because both are indexed by entry position.
    if (!in.Text(record.mainScript) || !in.Text(record.uninstallScript) || !in.Value(record.totalFileSize) ||
        !in.Value(record.chunkCount) || !in.Bytes(index) || !in.Value(record.dataSize) ||
        !in.Value(record.dataChecksum) || !in.AtEnd() || record.chunks.size() != record.sources.size())
        return std::nullopt;
    record.index.assign(index.begin(), index.end());
    return record;
}

// A position the record does not have counts as changed. Equal status is not enough: the last
// change must also lie at least kStatusSettledNs before the recorded start.
bool SourceUnchanged(const BUILDRECORD& record, std::size_t position, const SOURCEIDENTITY& now)
{
    if (position >= record.sources.size())
        return false;
    const SOURCEIDENTITY& then = record.sources[position];
    // The recorded build began before it read the source.
    return now == then && then.changedNs <= record.startedNs - platform::kStatusSettledNs;
}

CRecordedEntries::CRecordedEntries(const BUILDRECORD& record, int dataArea, std::vector<bool> reuse)
    : m_dataArea(dataArea), m_reuse(std::move(reuse))
{
    CMemBuf index;
    if (record.index.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        !index.Append(record.index.data(), static_cast<std::int32_t>(record.index.size()))) {
        // An empty reuse list makes Has false for every position, which is how an unusable record
        // is expressed.
        m_reuse.clear();
        return;
    }
    pcg::INDEXENTRY entry;
    m_chunks.reserve(record.chunkCount);
    // Stops at the first entry that cannot be popped or lies outside the data area; if too few
    // chunks remain for the entries, the check below rejects them all.
    while (pcg::PopIndexEntry(index, entry) && pcg::ChunkInDataArea(entry.Chunk, record.dataSize))
        m_chunks.push_back(entry.Chunk);
    std::size_t next = 0;
    // Running sums with one extra at the end: counts 2, 0, 3 give 0, 2, 2, 5, so entry 1 has an
    // empty range and entry 2 owns chunks 2 to 4.
    for (const std::uint32_t count : record.chunks) {
        m_firstChunk.push_back(next);
        next += count;
    }
    m_firstChunk.push_back(next);
    // The file chunks of every entry, then the scripts' one or two.
    if (record.chunks.size() != m_reuse.size() || next > m_chunks.size() || m_chunks.size() - next > 2) {
        m_reuse.clear();
        return;
    }
    m_times.resize(m_reuse.size());
    for (const auto& [position, time] : record.fileTimes) {
        if (position >= 0 && static_cast<std::size_t>(position) < m_times.size())
            m_times[static_cast<std::size_t>(position)] = time;
    }
}

// Needs a position for which Has is true, since no bounds are checked here. The closing sum lets
// the last entry be handled like the others.
std::span<const pcg::CHUNK> CRecordedEntries::ChunksOf(std::size_t position) const
{
    return std::span(m_chunks).subspan(m_firstChunk[position], m_firstChunk[position + 1] - m_firstChunk[position]);
}

// Has the same precondition as ChunksOf; nullopt means the record holds no time for this entry.
std::optional<std::int64_t> CRecordedEntries::TimeOf(std::size_t position) const
{
    return m_times[position];
}

std::span<const std::uint8_t> CRecordedEntries::Read(const pcg::CHUNK& chunk)
{
    const std::uint64_t end = std::uint64_t{chunk.Offset} + chunk.PackedSize;
    if (chunk.Offset < m_windowStart || end > m_windowStart + m_windowLength) {
        // Made once: growing it again after each read would clear it each time.
        if (m_window.size() < std::max<std::size_t>(kReadAhead, chunk.PackedSize))
            m_window.resize(std::max<std::size_t>(kReadAhead, chunk.PackedSize));
        // The window starts at the wanted chunk and reaches forward: a small chunk at 3,000,000
        // loads up to 4,048,576, and later ones ending by then need no further read. A short read
        // near the end of the file is fine as long as this chunk is whole.
        m_windowStart = chunk.Offset;
        m_windowLength = platform::ReadAt(m_dataArea, m_window.data(), m_window.size(), m_windowStart);
        if (m_windowLength < chunk.PackedSize)
            return {};
    }
    return std::span(m_window).subspan(static_cast<std::size_t>(chunk.Offset - m_windowStart), chunk.PackedSize);
}

// A file system not listed, or a path that cannot be queried, gives false, so doubt counts against
// relying on the status.
bool StatusFollowsContents(const char* path)
{
    struct statfs status {};
    if (::statfs(path, &status) != 0)
        return false;
    for (const long type : kLocalFileSystems) {
        if (static_cast<long>(status.f_type) == type)
            return true;
    }
    return false;
}

} // namespace packager
