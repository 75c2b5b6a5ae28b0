#include "packager/build/ChunkEncodePool.h"

#include "packager/build/SourceFile.h"
#include "packager/cache/ChunkCache.h"
#include "packager/format/PackageFormat.h"

#include <exception>
#include <new>

namespace packager {

namespace {

// A batch that is not full yet always has room for one more whole piece.
constexpr std::size_t kBatchInputRoom = CChunkEncodePool::kBatchBytes + pcg::PIECE_SIZE;

} // namespace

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
    // Sized only now, from the workers that really run; no batch is shared
    // with them before the first hand-over.
    m_batches.resize(m_workers.empty() ? 1 : m_workers.size() * kBatchesPerThread);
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

std::uint8_t* CChunkEncodePool::NextPiece()
{
    ENCODEBATCH& batch = m_lastOpen ? Filling() : m_batches[(m_oldest + m_used) % m_batches.size()];
    if (!m_lastOpen) {
        // A free batch: no worker holds it any more.
        batch.inputUsed = 0;
        batch.parts.clear();
        batch.done = false;
    }
    // Buffers are made on first use, so a small project never pays for a
    // ring it does not fill.
    if (batch.input.size() < kBatchInputRoom)
        batch.input.resize(kBatchInputRoom);
    return batch.input.data() + batch.inputUsed;
}

void CChunkEncodePool::Submit(std::size_t size)
{
    ENCODEBATCH::PART part;
    part.size = size;
    SubmitPart(std::move(part));
}

void CChunkEncodePool::SubmitRead(std::size_t size, std::shared_ptr<const CSourceFile> source, std::uint64_t offset)
{
    ENCODEBATCH::PART part;
    part.size = size;
    part.source = std::move(source);
    part.sourceOffset = offset;
    SubmitPart(std::move(part));
}

void CChunkEncodePool::SubmitPart(ENCODEBATCH::PART part)
{
    if (!m_lastOpen) {
        ++m_used;
        m_lastOpen = true;
    }
    ENCODEBATCH& batch = Filling();
    part.offset = batch.inputUsed;
    batch.inputUsed += part.size;
    batch.parts.push_back(std::move(part));
    ++m_pieces;
    if (m_workers.empty()) {
        // No worker ever sees this batch: its flag is the caller's alone.
        if (!m_ownEncoder)
            m_ownEncoder = MakeEncoder();
        Encode(batch, m_ownEncoder.get(), m_ownScratch);
        batch.done = true;
        m_lastOpen = false;
        return;
    }
    if (batch.inputUsed >= kBatchBytes || batch.parts.size() >= kMaxBatchPieces)
        HandOver();
}

void CChunkEncodePool::HandOver()
{
    ENCODEBATCH& batch = Filling();
    m_lastOpen = false;
    {
        const std::lock_guard lock(m_mutex);
        batch.done = false;
        m_queue.push_back(&batch);
    }
    m_workAvailable.notify_one();
}

ENCODEDPIECE CChunkEncodePool::WaitOldest()
{
    ENCODEBATCH& batch = Oldest();
    // The oldest piece may sit in the batch still being filled: nothing
    // after it can be taken back before it, so it goes now.
    if (m_lastOpen && m_used == 1)
        HandOver();
    if (!m_workers.empty()) {
        std::unique_lock lock(m_mutex);
        m_batchDone.wait(lock, [&batch] { return batch.done; });
    }
    const ENCODEBATCH::PART& part = batch.parts[m_oldestPart];
    return ENCODEDPIECE{part.size, std::span(batch.stored).subspan(part.storedOffset, part.storedSize), part.result,
                        part.readError, part.fingerprint};
}

bool CChunkEncodePool::OldestReady()
{
    const ENCODEBATCH& batch = Oldest();
    if (m_lastOpen && m_used == 1)
        return false; // still being filled
    if (m_workers.empty())
        return batch.done;
    const std::lock_guard lock(m_mutex);
    return batch.done;
}

void CChunkEncodePool::ReleaseOldest()
{
    --m_pieces;
    if (++m_oldestPart < Oldest().parts.size())
        return;
    m_oldestPart = 0;
    m_oldest = (m_oldest + 1) % m_batches.size();
    --m_used;
}

void CChunkEncodePool::Work()
{
    // Each worker's encoder is its own: encoders keep working memory.
    const std::unique_ptr<IChunkEncoder> encoder = MakeEncoder();
    std::vector<std::uint8_t> scratch;
    for (;;) {
        ENCODEBATCH* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workAvailable.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            batch = m_queue.front();
            m_queue.pop_front();
        }
        Encode(*batch, encoder.get(), scratch);
        {
            const std::lock_guard lock(m_mutex);
            batch->done = true;
        }
        // Only the pool's owner waits for finished batches.
        m_batchDone.notify_one();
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

// The batch's small pieces, for the cache to keep them together.
std::vector<std::span<const std::uint8_t>> CChunkEncodePool::SmallPieces(const ENCODEBATCH& batch) const
{
    std::vector<std::span<const std::uint8_t>> pieces;
    if (m_cache == nullptr || !m_cache->Enabled() || (m_options & pcg::OPT_COMPRESS) == 0)
        return pieces;
    for (const ENCODEBATCH::PART& part : batch.parts) {
        if (part.size < CChunkCache::kMinPiece && part.readError == 0)
            pieces.emplace_back(batch.input.data() + part.offset, part.size);
    }
    if (!CChunkCache::WorthGrouping(pieces))
        pieces.clear();
    return pieces;
}

// The chunks of the batch's small pieces, not yet scrambled, back to back:
// from the cache, or compressed and then kept there. False leaves each piece
// to be encoded on its own.
bool CChunkEncodePool::EncodeSmallTogether(const std::vector<std::span<const std::uint8_t>>& pieces,
                                           IChunkEncoder* encoder, SMALLCHUNKS& small) const
{
    if (pieces.empty() || encoder == nullptr)
        return false;
    const CHUNKKEY key = m_cache->KeyOfGroup(pieces);
    if (m_cache->LoadGroup(key, pieces, small.chunks, small.lengths))
        return true;
    small.chunks.clear();
    small.lengths.clear();
    const std::uint8_t unscrambled = m_options & static_cast<std::uint8_t>(~pcg::OPT_SCRAMBLE);
    std::vector<std::uint8_t> chunk;
    for (const std::span<const std::uint8_t> piece : pieces) {
        if (pcg::EncodeChunk(encoder, piece.data(), piece.size(), unscrambled, m_scrambleKey, chunk) != PKG_OK)
            return false;
        small.chunks.insert(small.chunks.end(), chunk.begin(), chunk.end());
        small.lengths.push_back(static_cast<std::uint32_t>(chunk.size()));
    }
    m_cache->StoreGroup(key, pieces, small.chunks, small.lengths);
    return true;
}

// Each piece to be read is read into its place; the source is let go at once,
// so that its descriptor closes as soon as its last piece is read.
void CChunkEncodePool::ReadParts(ENCODEBATCH& batch) const
{
    for (ENCODEBATCH::PART& part : batch.parts) {
        std::uint8_t* const bytes = batch.input.data() + part.offset;
        if (part.source) {
            part.readError = part.source->ReadAt(bytes, part.size, part.sourceOffset);
            part.source.reset();
        }
        if (m_fingerprints && part.readError == 0)
            part.fingerprint = platform::FingerprintOf(bytes, part.size);
    }
}

// Each piece is encoded into `scratch` and its chunk appended to the batch's
// stored bytes; a piece that fails fails alone, in its place.
void CChunkEncodePool::Encode(ENCODEBATCH& batch, IChunkEncoder* encoder, std::vector<std::uint8_t>& scratch) const
{
    ReadParts(batch);
    batch.stored.clear();
    SMALLCHUNKS small;
    bool together = false;
    try {
        together = EncodeSmallTogether(SmallPieces(batch), encoder, small);
    } catch (const std::bad_alloc&) {
        together = false; // each piece on its own, failing alone if memory stays short
    }
    std::size_t nextSmall = 0;
    std::size_t smallOffset = 0;
    for (ENCODEBATCH::PART& part : batch.parts) {
        part.storedOffset = batch.stored.size();
        part.storedSize = 0;
        if (part.readError != 0) {
            part.result = PKG_E_READ;
            continue;
        }
        if ((m_options & pcg::OPT_COMPRESS) != 0 && encoder == nullptr) {
            part.result = PKG_E_MEMORY; // the encoder's state could not be allocated
            continue;
        }
        try {
            if (together && part.size < CChunkCache::kMinPiece) {
                const std::size_t length = small.lengths[nextSmall++];
                scratch.assign(small.chunks.begin() + static_cast<std::ptrdiff_t>(smallOffset),
                               small.chunks.begin() + static_cast<std::ptrdiff_t>(smallOffset + length));
                smallOffset += length;
                if ((m_options & pcg::OPT_SCRAMBLE) != 0)
                    pcg::Scramble(scratch.data(), scratch.size(), m_scrambleKey);
                part.result = PKG_OK;
            } else {
                part.result = pcg::EncodeChunk(encoder, batch.input.data() + part.offset, part.size, m_options,
                                               m_scrambleKey, scratch);
            }
            if (part.result != PKG_OK)
                continue;
            batch.stored.insert(batch.stored.end(), scratch.begin(), scratch.end());
            part.storedSize = scratch.size();
        } catch (const std::bad_alloc&) {
            part.result = PKG_E_MEMORY;
        }
    }
}

} // namespace packager
