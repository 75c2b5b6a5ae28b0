/*
 * Compress looks a piece up by a hash of its bytes and, on a miss, runs the wrapped encoder and
 * stores its output under the same key.
 */
#include "packager/cache/CachingEncoder.h"

#include "packager/cache/ChunkCache.h"

#include <utility>
#include <vector>

namespace packager {

namespace {

class CCachingEncoder final : public IChunkEncoder {
public:
    CCachingEncoder(std::unique_ptr<IChunkEncoder> inner, CChunkCache& cache)
        : m_inner(std::move(inner)), m_cache(cache)
    {}

    bool StoresAsIs(const std::uint8_t* piece, std::size_t size) const override
    {
        return m_inner->StoresAsIs(piece, size);
    }

    bool Compress(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                  std::vector<std::uint8_t>& out) override
    {
        // 4095 bytes go straight to the inner encoder; 4096 are looked up.
        if (size < CChunkCache::kMinPiece)
            return m_inner->Compress(piece, size, limit, out);
        const CHUNKKEY key = m_cache.KeyOf(piece, size);
        // A kept chunk longer than `limit` is a miss too.
        if (m_cache.Load(key, limit, out))
            return true;
        if (!m_inner->Compress(piece, size, limit, out))
            return false;
        m_cache.Store(key, out);
        return true;
    }

private:
    std::unique_ptr<IChunkEncoder> m_inner;
    // Not owned: the cache must outlive this encoder.
    CChunkCache& m_cache;
};

} // namespace

std::unique_ptr<IChunkEncoder> MakeCachingEncoder(std::unique_ptr<IChunkEncoder> inner, CChunkCache& cache)
{
    // Asking once is enough: only the cache's constructor sets this.
    if (!inner || !cache.Enabled())
        return inner;
    return std::make_unique<CCachingEncoder>(std::move(inner), cache);
}

} // namespace packager
