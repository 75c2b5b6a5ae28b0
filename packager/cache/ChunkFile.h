#pragma once
// The files of the chunk cache (ChunkCache.h) and how each is put in place.
//
// A chunk file: the magic, the key it was written for, the length of the
// compressed bytes and their checksum (XXH3-64), all little-endian, then the
// bytes. A new chunk file is made under its own name (a reader that meets
// it half-written finds it shorter than its header says, which counts as
// absent); every other file of the cache, and a chunk file that replaces a
// damaged one, is written under a temporary name beside its place and renamed
// there once whole, so builds running at once may share the cache.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace packager {

struct CHUNKKEY final {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const CHUNKKEY&) const = default;
};

namespace chunkfile {

inline constexpr std::array<std::uint8_t, 4> kMagic = {'C', 'L', 'C', 'K'};
inline constexpr std::size_t kKeyHighAt = 4;
inline constexpr std::size_t kKeyLowAt = 12;
inline constexpr std::size_t kLengthAt = 20; // u32
inline constexpr std::size_t kChecksumAt = 24;
inline constexpr std::size_t kHeaderSize = 32;

} // namespace chunkfile

// Writes the chunk file of `key` holding `stored` to `fd`; false (errno set)
// when a write fails.
bool WriteChunkFile(int fd, const CHUNKKEY& key, std::span<const std::uint8_t> stored);
// The bytes of the chunk file of `key` open in `fd` into `stored` when the
// file is sound and holds at most `limit` of them; false (`stored`
// unspecified) for a damaged, cut, grown or foreign file.
bool ReadChunkFile(int fd, const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored);

// Marks the temporary files of the cache: "<name>.tmp-PID-N".
inline constexpr std::string_view kTemporaryMark = ".tmp-";

// A file name with the writer's process and a number of its own: builds
// running at once never write the same temporary file.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target, std::uint64_t number);
// True for a temporary file whose writing process is gone: a build killed
// before it renamed the file into place. Nobody will finish it.
bool LeftByEndedProcess(std::string_view name);
// Removes the temporary files in `folder` (not below it) that processes
// which ended left behind.
void RemoveEndedTemporaries(const std::filesystem::path& folder);
// Puts a finished temporary file in the place of a cache file.
bool ReplaceCacheFile(const std::filesystem::path& temporary, const std::filesystem::path& target);

} // namespace packager
