#pragma once
// What a build made of its sources, kept in the chunk cache beside the data
// area it wrote, so that building the same project again with none of its
// sources changed writes that data area again without reading them.
//
// "None changed" is decided from each source's status, as version control
// tools do: the same device, inode, size, modification and change time. The
// change time cannot be set by any program, and a source whose last change
// came less than a second before the recorded build began is not trusted
// (a write in the same tick of the file system's clock would not show), so
// such a source is read again. Sources on file systems whose status may lag
// behind their contents (network and user-space file systems) are never
// trusted either.

#include "packager/PackageFormat.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace packager {

using SOURCEIDENTITY = platform::FileStatus;

struct BUILDRECORD final {
    std::int64_t startedNs = 0;                                   // when the recorded build began, before its pre-scan
    std::vector<SOURCEIDENTITY> sources;                          // of each entry, in order
    std::vector<std::uint32_t> chunks;                            // chunks each entry gave
    std::vector<std::pair<std::int32_t, std::int64_t>> fileTimes; // "File<n>-Time" properties, in order
    std::string mainScript;                                       // the generated scripts, as packed
    std::string uninstallScript;
    std::uint32_t totalFileSize = 0;
    std::uint32_t chunkCount = 0;
    std::vector<std::uint8_t> index; // the chunk index
    std::uint64_t dataSize = 0;      // of the data area, at the start of the file
    std::uint64_t dataChecksum = 0;  // XXH3-64 of the data area

    // The bytes kept after the data area, and back; nullopt for bytes that
    // are not a sound record.
    std::vector<std::uint8_t> Serialize() const;
    static std::optional<BUILDRECORD> Parse(std::span<const std::uint8_t> bytes);
};

// True when the source of entry `position`, as it is `now`, is the one the
// record read, and trusted to be.
bool SourceUnchanged(const BUILDRECORD& record, std::size_t position, const SOURCEIDENTITY& now);

// The chunks a record holds for the entries whose sources did not change,
// read from its data area (already checked) as they are packed again.
class CRecordedEntries final {
public:
    // `reuse`: for each entry, whether its recorded chunks are to be used.
    // An index that does not match the record's chunk counts gives none.
    CRecordedEntries(const BUILDRECORD& record, int dataArea, std::vector<bool> reuse);

    bool Has(std::size_t position) const { return position < m_reuse.size() && m_reuse[position]; }
    std::span<const pcg::CHUNK> ChunksOf(std::size_t position) const;
    std::optional<std::int64_t> TimeOf(std::size_t position) const;
    // The stored bytes of `chunk` (scrambled as in the package), valid until
    // the next Read; empty when they cannot be read. Chunks are read ahead in
    // large blocks, since they are asked for in the order they are stored.
    std::span<const std::uint8_t> Read(const pcg::CHUNK& chunk);

private:
    int m_dataArea;
    std::vector<bool> m_reuse;
    std::vector<pcg::CHUNK> m_chunks;
    std::vector<std::size_t> m_firstChunk; // of each entry in m_chunks
    std::vector<std::optional<std::int64_t>> m_times;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
};

// False for file systems whose status may not follow their contents at once.
bool StatusFollowsContents(const char* path);

} // namespace packager
