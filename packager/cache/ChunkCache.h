#pragma once
// Compressed chunks kept between builds, so that a rebuild after a small
// change compresses only what changed.
//
// A chunk's compressed bytes depend only on its piece and on the encoder
// (ChunkEncoderIdentity), so each is kept in a file of its own named by a
// 128-bit hash of both (small pieces: several to a file, see LoadGroup). The
// file holds the compressed bytes before any scrambling, with a checksum of
// their own that is checked before they are used: a damaged, truncated or foreign file counts as absent, and the chunk
// is compressed again and its file replaced. A package built from the cache
// is therefore the same, byte for byte, as one built without it.
//
// The cache never fails a build: a folder that cannot be made, read or
// written only means chunks are compressed as without it, and after a few
// failed writes a build stops writing. A new file is written in its place (a
// build that finds it half written takes it for damaged); one that replaces a
// file is written under a temporary name and renamed over it, so builds
// running at once may share the cache.
//
// The cache is trimmed to its size at the end of a build, the files used
// least recently going first: a file that is used has its time set again.
// Lookups and stores may come from several threads at once.
//
// The layouts of the files are in ChunkFile.h and RecordFile.h, the trim in
// CacheTrim.h, the encoder that goes through the cache in CachingEncoder.h.

#include "packager/cache/BuildRecord.h"
#include "packager/cache/CachingEncoder.h"
#include "packager/cache/ChunkFile.h"
#include "packager/format/ChunkEncoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

class CChunkCache final {
public:
    // Pieces smaller than this get no file of their own: writing a file for
    // each costs a first build more than compressing them saves the next (a
    // project of many small files would pay a quarter more). They are kept
    // in groups instead (below).
    static constexpr std::size_t kMinPiece = 4096;

    // The cache of this user: $XDG_CACHE_HOME/Tarvik/Crateloom.
    static std::filesystem::path DefaultFolder();

    // A cache below `folder` for the chunks of `compressor`, trimmed to
    // `limitBytes`. A limit of 0 is no cache: nothing is read or written.
    CChunkCache(std::filesystem::path folder, std::uint64_t limitBytes, ChunkCompressor compressor);
    CChunkCache(const CChunkCache&) = delete;
    CChunkCache& operator=(const CChunkCache&) = delete;

    bool Enabled() const { return m_enabled; }

    CHUNKKEY KeyOf(const std::uint8_t* piece, std::size_t size) const;
    // The kept chunk of `key` into `stored` when there is a sound one of at
    // most `limit` bytes; false (and `stored` unspecified) otherwise.
    bool Load(const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored);
    // Keeps the chunk of `key`; failures are counted, never reported.
    void Store(const CHUNKKEY& key, const std::vector<std::uint8_t>& stored);

    // Small pieces handed to the encoders together are kept together, in
    // one file, once they come to kMinPiece bytes between them: a rebuild
    // of many small files then compresses none of them again, for a file
    // per few kilobytes as with larger pieces. The key covers every piece's
    // size and bytes, in order, and never equals the key of a single piece.
    static bool WorthGrouping(const std::vector<std::span<const std::uint8_t>>& pieces);
    CHUNKKEY KeyOfGroup(const std::vector<std::span<const std::uint8_t>>& pieces) const;
    // The kept chunks of the group `pieces` (not scrambled) back to back into
    // `chunks`, each one's length into `lengths`; false when there is no
    // sound file for them.
    bool LoadGroup(const CHUNKKEY& key, const std::vector<std::span<const std::uint8_t>>& pieces,
                   std::vector<std::uint8_t>& chunks, std::vector<std::uint32_t>& lengths);
    void StoreGroup(const CHUNKKEY& key, const std::vector<std::span<const std::uint8_t>>& pieces,
                    const std::vector<std::uint8_t>& chunks, const std::vector<std::uint32_t>& lengths);
    // At the end of a build: trims the cache when what this build added may
    // have taken it past its size, counting and removing on up to `threads`
    // threads.
    void Finish(unsigned threads = 1);

    // A project's build record (BuildRecord.h) is a file among the chunks,
    // trimmed with them: the data area the build wrote, then the record.
    // Its key covers all the project says of its entries; the description
    // comes from the packager.
    CHUNKKEY KeyOfRecord(std::u16string_view description) const;
    // Keeps the data area in `dataArea` (its first record.dataSize bytes)
    // with the record. The file itself is named in the cache when it can
    // be (it is then changed: the record is appended); otherwise, and only
    // when `mayCopy`, its bytes are copied. Failures are counted, never
    // reported.
    void StoreRecord(const CHUNKKEY& key, int dataArea, const BUILDRECORD& record, bool mayCopy);
    // The descriptor of the sound record of `key`, read into `record`; -1
    // when there is none. Its data area is not checked yet: see
    // RecordDataSound, worth its time only once the sources are known to match.
    int OpenRecord(const CHUNKKEY& key, BUILDRECORD& record);
    static bool RecordDataSound(int fd, const BUILDRECORD& record);

    std::uint64_t Hits() const { return m_hits; }
    std::uint64_t BytesWritten() const { return m_bytesWritten; }

    // The file that holds the chunk of `key` (for tests).
    std::filesystem::path FileOf(const CHUNKKEY& key) const;
    // The file of the build record of `key`.
    std::filesystem::path RecordFileOf(const CHUNKKEY& key) const;
    // The folder of the chunk files.
    const std::filesystem::path& ChunkFolder() const { return m_chunks; }

private:
    bool Read(const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored);
    // `taken`: there is a file in its place already.
    bool StoreNew(const std::filesystem::path& target, const CHUNKKEY& key, const std::vector<std::uint8_t>& stored,
                  bool& taken);
    bool StoreOver(const std::filesystem::path& target, const CHUNKKEY& key, const std::vector<std::uint8_t>& stored);

    std::filesystem::path m_chunks;
    std::uint64_t m_limit;
    std::uint64_t m_seed;
    std::uint64_t m_groupSeed;
    std::uint64_t m_recordSeed;
    bool m_enabled = false;
    bool m_madeHere = false;
    std::atomic<std::uint64_t> m_hits{0};
    std::atomic<std::uint64_t> m_bytesWritten{0};
    std::atomic<unsigned> m_writeFailures{0};
    std::atomic<std::uint64_t> m_temporaryNumber{0};
};

} // namespace packager
