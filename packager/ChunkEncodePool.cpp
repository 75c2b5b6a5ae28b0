#include "packager/ChunkEncodePool.h"

#include "packager/ChunkCache.h"
#include "packager/PackageFormat.h"

#include <exception>

namespace packager {

CChunkEncodePool::CChunkEncodePool(unsigned threads, std::uint8_t options, std::uint8_t scrambleKey,
                                   ChunkCompressor compressor, CChunkCache* cache)
    : m_options(options), m_scrambleKey(scrambleKey), m_compressor(compressor), m_cache(cache)
{
    try {
        m_workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
        // Go on with the workers that started (none: the caller's thread encodes).
    }
    // Sized only now, from the workers that really run; no job is shared
    // with them before the first Submit.
    m_jobs.resize(m_workers.empty() ? 1 : m_workers.size() * kJobsPerThread);
}

CChunkEncodePool::~CChunkEncodePool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_workAvailable.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

ENCODEJOB& CChunkEncodePool::Next()
{
    ENCODEJOB& job = m_jobs[(m_oldest + m_inFlight) % m_jobs.size()];
    // Buffers are made on first use, so a small project never pays for a
    // ring it does not fill.
    if (job.piece.size() < pcg::PIECE_SIZE)
        job.piece.resize(pcg::PIECE_SIZE);
    return job;
}

void CChunkEncodePool::Submit()
{
    ENCODEJOB& job = Next();
    ++m_inFlight;
    if (m_workers.empty() || job.size <= kInlinePieceSize) {
        // No worker ever sees this job: its flag is the caller's alone.
        if (!m_ownEncoder)
            m_ownEncoder = MakeEncoder();
        Encode(job, m_ownEncoder.get());
        job.done = true;
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        job.done = false;
        m_queue.push_back(&job);
    }
    m_workAvailable.notify_one();
}

ENCODEJOB& CChunkEncodePool::WaitOldest()
{
    ENCODEJOB& job = m_jobs[m_oldest];
    if (!m_workers.empty()) {
        std::unique_lock lock(m_mutex);
        m_jobDone.wait(lock, [&job] { return job.done; });
    }
    return job;
}

bool CChunkEncodePool::OldestReady()
{
    const ENCODEJOB& job = m_jobs[m_oldest];
    if (m_workers.empty())
        return job.done;
    const std::lock_guard lock(m_mutex);
    return job.done;
}

void CChunkEncodePool::ReleaseOldest()
{
    m_oldest = (m_oldest + 1) % m_jobs.size();
    --m_inFlight;
}

void CChunkEncodePool::Work()
{
    // Each worker's encoder is its own: encoders keep working memory.
    const std::unique_ptr<IChunkEncoder> encoder = MakeEncoder();
    for (;;) {
        ENCODEJOB* job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workAvailable.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        Encode(*job, encoder.get());
        {
            const std::lock_guard lock(m_mutex);
            job->done = true;
        }
        // Only the pool's owner waits for finished jobs.
        m_jobDone.notify_one();
    }
}

std::unique_ptr<IChunkEncoder> CChunkEncodePool::MakeEncoder() const
{
    if ((m_options & pcg::OPT_COMPRESS) == 0)
        return nullptr;
    std::unique_ptr<IChunkEncoder> encoder = MakeChunkEncoder(m_compressor);
    if (m_cache != nullptr)
        return MakeCachingEncoder(std::move(encoder), *m_cache);
    return encoder;
}

void CChunkEncodePool::Encode(ENCODEJOB& job, IChunkEncoder* encoder) const
{
    if ((m_options & pcg::OPT_COMPRESS) != 0 && encoder == nullptr) {
        job.result = PKG_E_MEMORY; // the encoder's state could not be allocated
        return;
    }
    job.result = pcg::EncodeChunk(encoder, job.piece.data(), job.size, m_options, m_scrambleKey, job.stored);
}

} // namespace packager
