#pragma once
// Encodes the pieces of a package's data area (compress, scramble) on worker
// threads while the caller takes the results back strictly in the order it
// handed the pieces in. Every chunk is a zlib stream of its own, and every
// thread has an encoder of its own whose output depends only on the piece, so
// the stored bytes do not depend on which thread encoded them: a build on
// several threads writes the same package as one on a single thread.
//
// Pieces travel to the workers in batches: consecutive pieces share a batch
// until it holds kBatchBytes, so a whole piece of 64000 bytes goes alone while
// a project of many small files pays one handover for a few dozen of them
// instead of one per file (or, worse, encodes them all on the caller's
// thread, which then leaves the workers idle).
//
// The pool owns a fixed ring of batches, a few per worker, and nothing more:
// once every batch is in use, the caller must take back the oldest pieces
// before it can hand in another. Memory therefore stays bounded whatever the
// size of the sources.
//
// A piece may be handed in already read, or as a range of an open source
// that the worker reads itself before encoding it: one thread reading every
// source would soon be all the workers wait for.
//
// With no worker threads, Submit encodes on the caller's thread at once; that
// is the one-thread build. Only the thread that created the pool calls it.

#include "packager/format/ChunkEncoder.h"
#include "platform/Fingerprint.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace packager {

class CChunkCache;
class CSourceFile;

// One encoded piece, as the caller takes it back; valid until ReleaseOldest.
struct ENCODEDPIECE final {
    std::size_t size = 0;                 // bytes of the piece
    std::span<const std::uint8_t> stored; // its chunk
    int result = 0;                       // PKG_OK, PKG_E_READ or the encoder's failure
    int readError = 0;                    // with PKG_E_READ: the system's error number (ENODATA: the file ended early)
    platform::ContentFingerprint fingerprint; // of the piece's bytes, when the pool keeps them
};

// Consecutive pieces handed to one worker together.
struct ENCODEBATCH final {
    struct PART final {
        std::size_t offset = 0;       // of the piece in `input`
        std::size_t size = 0;         // of the piece
        std::size_t storedOffset = 0; // of its chunk in `stored`
        std::size_t storedSize = 0;
        int result = 0;
        // A piece still to be read: from this source at this offset.
        std::shared_ptr<const CSourceFile> source;
        std::uint64_t sourceOffset = 0;
        int readError = 0;
        platform::ContentFingerprint fingerprint;
    };
    std::vector<std::uint8_t> input; // the pieces back to back, with room for one more whole piece
    std::size_t inputUsed = 0;
    std::vector<PART> parts;
    std::vector<std::uint8_t> stored; // the chunks back to back, once done
    bool done = false;                // guarded by the pool's mutex while handed over
};

class CChunkEncodePool final {
public:
    // Batches in the ring for each worker thread: one being encoded, one
    // waiting, one being filled or appended.
    static constexpr std::size_t kBatchesPerThread = 3;
    // A batch is handed over once its pieces reach this many bytes...
    static constexpr std::size_t kBatchBytes = 16 * 1024;
    // ... or this many pieces (empty sources add no bytes).
    static constexpr std::size_t kMaxBatchPieces = 64;

    // `threads` workers (0: encode on the caller's thread). When the system
    // refuses to start a thread, the pool runs with those that did start.
    // With a cache, chunks found there are not compressed again, and those
    // compressed are kept there.
    CChunkEncodePool(unsigned threads, std::uint8_t options, std::uint8_t scrambleKey,
                     ChunkCompressor compressor = ChunkCompressor::CHUNK_DEFAULT, CChunkCache* cache = nullptr);
    // Stops the workers, dropping the batches not yet started, and joins them.
    ~CChunkEncodePool();
    CChunkEncodePool(const CChunkEncodePool&) = delete;
    CChunkEncodePool& operator=(const CChunkEncodePool&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(m_workers.size()); }
    // Batches in the ring.
    std::size_t Capacity() const { return m_batches.size(); }
    // No room for another piece until the oldest are released.
    bool Full() const { return m_used == m_batches.size() && !m_lastOpen; }
    bool Empty() const { return m_pieces == 0; }

    // Where the next piece goes: room for one whole piece. Only while not Full().
    std::uint8_t* NextPiece();
    // Hands in the piece written at NextPiece(), of `size` bytes.
    void Submit(std::size_t size);
    // Hands in a piece of `size` bytes that is read into NextPiece() from
    // `source` at `offset` where it is encoded. A read that fails, or finds
    // the file shorter, fails the piece with PKG_E_READ.
    void SubmitRead(std::size_t size, std::shared_ptr<const CSourceFile> source, std::uint64_t offset);
    // Fingerprints every piece once it is read. Before the first piece.
    void KeepFingerprints() { m_fingerprints = true; }
    // The oldest piece handed in, once encoded (waits for it, handing its
    // batch over first if it is still being filled). Only while not Empty().
    ENCODEDPIECE WaitOldest();
    // True when the oldest piece is encoded. Only while not Empty().
    bool OldestReady();
    // Frees the oldest piece; its batch is reused once all of its pieces are.
    void ReleaseOldest();

private:
    ENCODEBATCH& Oldest() { return m_batches[m_oldest]; }
    ENCODEBATCH& Filling() { return m_batches[(m_oldest + m_used - 1) % m_batches.size()]; }
    void SubmitPart(ENCODEBATCH::PART part);
    // Gives the batch being filled to the workers.
    void HandOver();
    // Reads the pieces handed in as ranges, and fingerprints every piece.
    void ReadParts(ENCODEBATCH& batch) const;
    void Work();
    void Encode(ENCODEBATCH& batch, IChunkEncoder* encoder, std::vector<std::uint8_t>& scratch) const;
    struct SMALLCHUNKS final {
        std::vector<std::uint8_t> chunks;
        std::vector<std::uint32_t> lengths;
    };
    std::vector<std::span<const std::uint8_t>> SmallPieces(const ENCODEBATCH& batch) const;
    bool EncodeSmallTogether(const std::vector<std::span<const std::uint8_t>>& pieces, IChunkEncoder* encoder,
                             SMALLCHUNKS& small) const;
    // A thread's own encoder, through the cache when there is one; nullptr
    // when chunks are not compressed or the encoder cannot be made.
    std::unique_ptr<IChunkEncoder> MakeEncoder() const;

    const std::uint8_t m_options;
    const std::uint8_t m_scrambleKey;
    const ChunkCompressor m_compressor;
    CChunkCache* const m_cache;
    bool m_fingerprints = false;
    std::unique_ptr<IChunkEncoder> m_ownEncoder; // the caller's, made for its first piece without workers
    std::vector<std::uint8_t> m_ownScratch;
    std::vector<ENCODEBATCH> m_batches; // the ring
    std::size_t m_oldest = 0;           // ring position of the oldest batch in use
    std::size_t m_used = 0;             // batches in use: handed over, or the one being filled
    bool m_lastOpen = false;            // the newest batch in use is still being filled
    std::size_t m_oldestPart = 0;       // the oldest piece not released, in the oldest batch
    std::size_t m_pieces = 0;           // pieces handed in and not yet released

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_batchDone;
    std::deque<ENCODEBATCH*> m_queue; // handed over, not yet taken by a worker
    bool m_stopping = false;
    std::vector<std::thread> m_workers; // last: started once everything else exists
};

} // namespace packager
