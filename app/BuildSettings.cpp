/*
 * Copies the build's settings into a request; a compressor name that cannot be parsed is logged
 * and replaced by the default encoder, so a misspelt setting stops no build.
 */
#include "app/BuildSettings.h"

#include "app/BuildRunner.h"
#include "platform/Text.h"
#include "settings/Log.h"
#include "settings/SettingsStore.h"

namespace app {

std::string CompressorSettingProblem()
{
    const std::u16string compressorName = settings::Get<settings::Key::Compressor>();
    if (packager::ParseChunkCompressor(compressorName))
        return {};
    return "The \"Compressor\" setting \"" + platform::ToUtf8(compressorName) +
           "\" is none of default, smallest and zlib9; the default is used";
}

void ReadBuildSettings(BuildRequest& request)
{
    request.scrambleKey = settings::Get<settings::Key::ScrambleKey>();
    request.buildThreads = settings::GetBuildThreads();
    const auto compressor = packager::ParseChunkCompressor(settings::Get<settings::Key::Compressor>());
    if (!compressor)
        settings::LogError("%s", CompressorSettingProblem().c_str());
    request.compressor = compressor.value_or(packager::ChunkCompressor::CHUNK_DEFAULT);
    // The shift multiplies by 1048576, so 3 becomes 3145728 bytes; widening to 64 bits first
    // matters because 4096 already gives a product beyond 32 bits.
    request.cacheBytes = std::uint64_t{settings::Get<settings::Key::CacheSize>()} << 20;
    request.trustFileStatus = settings::Get<settings::Key::TrustFileStatus>();
}

} // namespace app
