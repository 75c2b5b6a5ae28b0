#pragma once
// What a build made of its sources, kept in the chunk cache beside the data
// area it wrote, so that building the same project again with none of its
// sources changed writes that data area again without compressing them.
//
// "None changed" is decided first from each source's status, as version
// control tools do: the same device, inode, size, modification and change
// time. The change time cannot be set by any program, and a source whose last
// change came less than a second before the recorded build began is not
// trusted (a write in the same tick of the file system's clock would not
// show), so such a source is read again. Sources on file systems whose status
// may lag behind their contents (network and user-space file systems) are
// never trusted either.
//
// Status is not enough: a write through a shared memory mapping, or a tool
// that puts the times back, leaves it as it was. So the record also keeps a
// fingerprint (XXH3-128) of every piece each source gave, and by default a
// source's recorded chunks are used only once its bytes, read again, give the
// same fingerprints; reading and hashing costs a small part of compressing.
// Trusting the status alone is the caller's choice.
//
// The record says how many chunks and bytes each source actually gave (a
// source may shrink or grow while it is read), and a record whose chunk index
// does not add up to that, entry by entry, is not used at all.

#include "model/Project.h"
#include "packager/format/PackageFormat.h"
#include "platform/FileSystem.h"
#include "platform/Fingerprint.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace packager {

using SOURCEIDENTITY = platform::FileStatus;

struct BUILDRECORD final {
    std::int64_t startedNs = 0;                                   // when the recorded build began, before its pre-scan
    std::vector<SOURCEIDENTITY> sources;                          // of each entry, in order, before it was read
    std::vector<std::uint32_t> chunks;                            // chunks each entry's source gave, as packed
    std::vector<std::uint64_t> bytes;                             // bytes each entry's source gave, as packed
    std::vector<platform::ContentFingerprint> pieces;             // of every piece packed, entry after entry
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

// Chunks a source of `size` bytes gives: one for an empty source, and no
// empty chunk after one that ends a piece exactly.
std::uint32_t ChunksOfSize(std::uint64_t size);

// True when the source of entry `position`, as it is `now`, is the one the
// record read, and trusted to be.
bool SourceUnchanged(const BUILDRECORD& record, std::size_t position, const SOURCEIDENTITY& now);

// True when the regular file `path` holds exactly `bytes` bytes whose pieces
// have the fingerprints `pieces`. Read in large blocks into `buffer` (kept
// by the caller from one file to the next).
bool ContentAsRecorded(const std::filesystem::path& path, std::uint64_t bytes,
                       std::span<const platform::ContentFingerprint> pieces, std::vector<std::uint8_t>& buffer);

// The chunks a record holds for the entries of `project`, read from its data
// area (checked by the caller) as they are packed again.
class CRecordedEntries final {
public:
    // `record` must outlive this. A record whose index does not add up to
    // what it says of each entry of `project` (the chunks and bytes each
    // gave, the names and flags they were stored with, then the scripts)
    // gives nothing: AddsUp() is false.
    CRecordedEntries(const BUILDRECORD& record, int dataArea, const model::CProject& project);

    bool AddsUp() const { return m_addsUp; }
    // `reuse`: for each entry, whether its recorded chunks are to be used.
    void Reuse(std::vector<bool> reuse);
    bool Has(std::size_t position) const { return position < m_reuse.size() && m_reuse[position]; }
    std::span<const pcg::CHUNK> ChunksOf(std::size_t position) const;
    std::span<const platform::ContentFingerprint> PiecesOf(std::size_t position) const;
    std::uint64_t BytesOf(std::size_t position) const { return m_record.bytes[position]; }
    std::optional<std::int64_t> TimeOf(std::size_t position) const;
    // The stored bytes of `chunk` (scrambled as in the package), valid until
    // the next Read; empty when they cannot be read. Chunks are read ahead in
    // large blocks, since they are asked for in the order they are stored.
    std::span<const std::uint8_t> Read(const pcg::CHUNK& chunk);

private:
    bool Check(const model::CProject& project);

    const BUILDRECORD& m_record;
    int m_dataArea;
    bool m_addsUp = false;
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
