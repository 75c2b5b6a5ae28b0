#pragma once
// Keeping the chunk cache to its size: the files used least recently go
// first, a file that is used having its time set again now and then. A
// figure of the cache's bytes ("usage") beside the chunk files tells a build
// whether it may have taken the cache past its size, so that the files are
// counted only then.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace packager {

// The usage figure of the chunk folder `chunks`; nothing when there is none
// (a new or foreign cache) or it is not a regular file holding a number.
std::optional<std::uint64_t> ReadUsage(const std::filesystem::path& chunks);
// Leaves `value` as the figure; `number` names the temporary file.
void WriteUsage(const std::filesystem::path& chunks, std::uint64_t value, std::uint64_t number);

// Renews the time of a file used again when it is old enough for that to
// matter to the trim; `status` is the file's, as it was opened.
void TouchIfOld(int fd, const struct stat& status);
void TouchIfOld(int fd);

// Counts every chunk file below `chunks` and, when they come to more than
// `limit` bytes, removes the least recently used until the cache is an
// eighth below its size, then leaves the figure. Temporary files left over
// from builds that ended go too. The folders are counted, and the files
// removed, on up to `threads` threads.
void TrimCache(const std::filesystem::path& chunks, std::uint64_t limit, unsigned threads, std::uint64_t number);

} // namespace packager
