/*
 * Creates files that must not exist yet, and copies a byte range between descriptors by trying
 * copy_file_range, then sendfile, then a user-space buffer. The offset and count carry the
 * progress over when one method gives way to the next. The source is read at explicit offsets, but
 * output lands at the current position of out, which the caller must set beforehand.
 */
#include "FileTransfer.h"

#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

// O_EXCL makes the existence check and the creation one step, so an existing file is never opened
// or truncated; it gives EEXIST instead. The process umask still applies to mode.
int CreateNewFile(const fs::path& path, bool readable, unsigned mode)
{
    return OpenRetrying(path.c_str(), (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
}

std::optional<std::pair<int, fs::path>> CreateUniqueFile(const fs::path& stem, const std::string& suffix, bool readable,
                                                         unsigned mode)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::mt19937_64 random((std::uint64_t{entropy()} << 32) ^ entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem.string();
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        name += suffix;
        const int fd = CreateNewFile(name, readable, mode);
        if (fd >= 0)
            return std::make_pair(fd, fs::path(name));
        // Only a taken name is worth another draw; an error such as a missing folder would come
        // back for each name.
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

namespace {

CopyResult CopyThroughBuffer(int in, std::uint64_t offset, int out, std::uint64_t count)
{
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1u << 16)));
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        int error = 0;
        const std::size_t got = ReadAt(in, buffer.data(), want, offset, &error);
        // ReadAt may return some bytes and an error together. Those bytes are written first, and a
        // lasting failure then shows up in the next round, where nothing is read.
        if (got == 0) {
            errno = error != 0 ? error : EIO; // EIO: the source ended early
            return CopyResult::COPY_READ_FAILED;
        }
        if (!WriteAll(out, buffer.data(), got))
            return CopyResult::COPY_WRITE_FAILED;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::uint64_t>(got);
    }
    return CopyResult::COPY_OK;
}

} // namespace

CopyResult CopyFileRange(int in, std::uint64_t offset, int out, std::uint64_t count)
{
    bool useCopyRange = true;
    bool useSendfile = true;
    while (count > 0) {
        // Each call asks for at most 1 GiB, so a range of 2.5 GiB takes three calls or more.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, 1u << 30));
        ssize_t moved = -1;
        if (useCopyRange) {
            // The kernel advances this copy, while offset moves only by what was reported as
            // moved, so a failed attempt leaves the remaining range intact for the next method.
            off_t from = static_cast<off_t>(offset);
            moved = RetryInterrupted([&] { return ::copy_file_range(in, &from, out, nullptr, want, 0); });
            if (moved <= 0) {
                useCopyRange = false; // unsupported, or failed: let the others say why
                continue;
            }
        } else if (useSendfile) {
            off_t from = static_cast<off_t>(offset);
            moved = RetryInterrupted([&] { return ::sendfile(out, in, &from, want); });
            if (moved <= 0) {
                useSendfile = false;
                continue;
            }
        } else {
            return CopyThroughBuffer(in, offset, out, count);
        }
        offset += static_cast<std::uint64_t>(moved);
        count -= static_cast<std::uint64_t>(moved);
    }
    return CopyResult::COPY_OK;
}

} // namespace platform
