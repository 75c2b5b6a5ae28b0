#include "platform/Fingerprint.h"

#include "platform/FileSystem.h"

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

std::optional<ContentFingerprint> FingerprintOfFile(const std::filesystem::path& path)
{
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0)
        return std::nullopt;
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    bool ok = state != nullptr && XXH3_128bits_reset(state.get()) == XXH_OK;
    std::vector<char> piece(std::size_t{1} << 16);
    while (ok) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        ok = got >= 0;
        if (got <= 0)
            break;
        ok = XXH3_128bits_update(state.get(), piece.data(), static_cast<std::size_t>(got)) == XXH_OK;
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return FromHash(XXH3_128bits_digest(state.get()));
}

} // namespace platform
