#pragma once
// Encodes the pieces of a package's data area (compress, scramble) on worker
// threads while the caller takes the results back strictly in the order it
// handed the pieces in. Every chunk is a zlib stream of its own, and every
// thread has an encoder of its own whose output depends only on the piece, so
// the stored bytes do not depend on which thread encoded them: a build on
// several threads writes the same package as one on a single thread.
//
// The pool owns a fixed ring of jobs, a few per worker, and nothing more: the
// caller fills the next free job, submits it, and must take back the oldest
// one before it can fill another once the ring is full. Memory therefore stays
// bounded whatever the size of the sources.
//
// With no worker threads, Submit encodes on the caller's thread at once; that
// is the one-thread build. A small piece is encoded there at once too, with
// workers or without: handing it to another thread and back would cost more
// than encoding it (a project of many small files would wait on the handover
// for every file). Only the thread that created the pool calls it.

#include "packager/ChunkEncoder.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace packager {

class CChunkCache;

// One piece on its way to the data area.
struct ENCODEJOB final {
    std::vector<std::uint8_t> piece;  // filled by the caller, room for one whole piece
    std::size_t size = 0;             // bytes of `piece` in use
    std::vector<std::uint8_t> stored; // the encoded chunk once done
    int result = 0;                   // PKG_OK or the encoder's failure
    bool done = false;                // guarded by the pool's mutex while submitted
};

class CChunkEncodePool final {
public:
    // Jobs in the ring for each worker thread: one being encoded, one waiting,
    // one being filled or appended.
    static constexpr std::size_t kJobsPerThread = 3;
    // Pieces up to this size are encoded by the caller's thread.
    static constexpr std::size_t kInlinePieceSize = 4096;

    // `threads` workers (0: encode on the caller's thread). When the system
    // refuses to start a thread, the pool runs with those that did start.
    // With a cache, chunks found there are not compressed again, and those
    // compressed are kept there.
    CChunkEncodePool(unsigned threads, std::uint8_t options, std::uint8_t scrambleKey,
                     ChunkCompressor compressor = ChunkCompressor::CHUNK_DEFAULT, CChunkCache* cache = nullptr);
    // Stops the workers, dropping the jobs not yet started, and joins them.
    ~CChunkEncodePool();
    CChunkEncodePool(const CChunkEncodePool&) = delete;
    CChunkEncodePool& operator=(const CChunkEncodePool&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(m_workers.size()); }
    std::size_t Capacity() const { return m_jobs.size(); }
    bool Full() const { return m_inFlight == m_jobs.size(); }
    bool Empty() const { return m_inFlight == 0; }

    // The job to fill next; its piece has room for one whole piece.
    // Only while not Full().
    ENCODEJOB& Next();
    // Hands Next() over for encoding.
    void Submit();
    // The oldest submitted job, once encoded (waits for it). Only while not Empty().
    ENCODEJOB& WaitOldest();
    // True when the oldest submitted job is encoded. Only while not Empty().
    bool OldestReady();
    // Frees the oldest job for reuse.
    void ReleaseOldest();

private:
    void Work();
    void Encode(ENCODEJOB& job, IChunkEncoder* encoder) const;
    // A thread's own encoder, through the cache when there is one; nullptr
    // when chunks are not compressed or the encoder cannot be made.
    std::unique_ptr<IChunkEncoder> MakeEncoder() const;

    const std::uint8_t m_options;
    const std::uint8_t m_scrambleKey;
    const ChunkCompressor m_compressor;
    CChunkCache* const m_cache;
    std::unique_ptr<IChunkEncoder> m_ownEncoder; // the caller's, made for its first piece
    std::vector<ENCODEJOB> m_jobs;               // the ring
    std::size_t m_oldest = 0;                    // ring position of the oldest job in flight
    std::size_t m_inFlight = 0;                  // jobs submitted and not yet released

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_jobDone;
    std::deque<ENCODEJOB*> m_queue; // submitted, not yet taken by a worker
    bool m_stopping = false;
    std::vector<std::thread> m_workers; // last: started once everything else exists
};

} // namespace packager
