/*
 * Hashes bytes with unseeded XXH3, in one call for a buffer in memory or piece by piece for a
 * file. Both ways give the same fingerprint for the same bytes, so a result from one can be
 * compared with a result from the other.
 */
#include "platform/Fingerprint.h"

#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <memory>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

namespace platform {

namespace {

ContentFingerprint FromHash(XXH128_hash_t hash)
{
    return ContentFingerprint{hash.high64, hash.low64};
}

} // namespace

ContentFingerprint FingerprintOf(std::string_view bytes)
{
    return FromHash(XXH3_128bits(bytes.data(), bytes.size()));
}

ContentFingerprint FingerprintOf(const std::uint8_t* bytes, std::size_t size)
{
    return FromHash(XXH3_128bits(bytes, size));
}

std::optional<ContentFingerprint> FingerprintOfFile(const std::filesystem::path& path)
{
    const CUniqueFd fd(OpenRegularFileForReading(path));
    if (!fd.IsOpen())
        return std::nullopt;
    // Freed on every return; a failed allocation leaves it null, which is tested before the reset.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    bool ok = state != nullptr && XXH3_128bits_reset(state.get()) == XXH_OK;
    std::vector<char> piece(std::size_t{1} << 16);
    // A file of 100000 bytes takes reads of 65536 and 34464; one of exactly 65536 needs a second,
    // empty read to find its end.
    for (std::uint64_t offset = 0; ok; offset += piece.size()) {
        int error = 0;
        const std::size_t got = ReadAt(fd.Get(), piece.data(), piece.size(), offset, &error);
        // Fewer bytes than asked: the end of the file, or a failure that says so.
        ok = (got == piece.size() || error == 0) && XXH3_128bits_update(state.get(), piece.data(), got) == XXH_OK;
        if (got < piece.size())
            break;
    }
    if (!ok)
        return std::nullopt;
    return FromHash(XXH3_128bits_digest(state.get()));
}

} // namespace platform
