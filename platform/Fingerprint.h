#pragma once
// A strong fingerprint of a file's bytes (128 bits of XXH3): two equal
// fingerprints mean the same bytes, so a file read once can later be told
// unchanged by reading it again, where its status cannot tell.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

struct ContentFingerprint {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const ContentFingerprint&) const = default;
};

ContentFingerprint FingerprintOf(std::string_view bytes);
ContentFingerprint FingerprintOf(const std::uint8_t* bytes, std::size_t size);
// Of the regular file `path` (links followed) as it is now, read a piece at
// a time; nothing when it cannot be read.
std::optional<ContentFingerprint> FingerprintOfFile(const std::filesystem::path& path);

} // namespace platform
