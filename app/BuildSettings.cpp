#include "app/BuildSettings.h"

#include "app/BuildRunner.h"
#include "platform/Text.h"
#include "settings/Log.h"
#include "settings/SettingsStore.h"

namespace app {

void ReadBuildSettings(BuildRequest& request)
{
    request.scrambleKey = settings::GetScrambleKey();
    request.buildThreads = settings::GetBuildThreads();
    const std::u16string compressorName = settings::GetCompressor();
    const auto compressor = packager::ParseChunkCompressor(compressorName);
    if (!compressor)
        settings::LogError("The \"Compressor\" setting \"%s\" is none of default, smallest and zlib9; "
                           "the default is used",
                           platform::ToUtf8(compressorName).c_str());
    request.compressor = compressor.value_or(packager::ChunkCompressor::CHUNK_DEFAULT);
    request.cacheBytes = std::uint64_t{settings::GetCacheSizeMiB()} << 20;
    request.trustFileStatus = settings::GetTrustFileStatus();
}

} // namespace app
