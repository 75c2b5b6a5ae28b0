#pragma once
// Creating output files without following planted links, and moving bytes
// from one open file into another inside the kernel where the system can.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// Creates `path` as a new, empty file open for writing: never over an existing
// file and never through a symbolic link (O_CREAT | O_EXCL | O_NOFOLLOW).
// Permissions 0666 less the umask, as fopen gives. The descriptor, or -1 with
// errno set (EEXIST when anything, a link included, has that name). With
// `readable` the file is open for reading too; `mode` replaces 0666 (a
// private temporary file takes 0600).
int CreateNewFile(const std::filesystem::path& path, bool readable = false, unsigned mode = 0666);

// Creates a new file named `stem` + six random characters + `suffix` in the
// same way, trying other names while one exists. The descriptor and the path,
// or nullopt with errno set.
std::optional<std::pair<int, std::filesystem::path>> CreateUniqueFile(const std::filesystem::path& stem,
                                                                      const std::string& suffix, bool readable = false,
                                                                      unsigned mode = 0666);

enum class CopyResult { COPY_OK, COPY_READ_FAILED, COPY_WRITE_FAILED };

// Copies `count` bytes of `in` from `offset` (its file position is not used)
// to `out` at its file position, which then stands after them. The kernel
// copies where it can (copy_file_range, which file systems with shared
// extents or server-side copy do without moving the bytes, then sendfile);
// otherwise, or after any failure there, the rest goes through a buffer, so a
// failure is named by the side that caused it, errno set. A source shorter
// than `count` is a read failure.
CopyResult CopyFileRange(int in, std::uint64_t offset, int out, std::uint64_t count);

} // namespace platform
