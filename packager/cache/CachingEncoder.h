#pragma once
// An encoder that takes a piece's chunk from the cache when it is there and
// keeps what `inner` compresses otherwise. Pieces the inner encoder stores as
// they are, and small ones, bypass the cache.

#include "packager/format/ChunkEncoder.h"

#include <memory>

namespace packager {

class CChunkCache;

// `inner` itself when there is no encoder or the cache is not enabled.
std::unique_ptr<IChunkEncoder> MakeCachingEncoder(std::unique_ptr<IChunkEncoder> inner, CChunkCache& cache);

} // namespace packager
