/*
 * Creates files under names not yet taken and moves byte ranges between open descriptors. A range
 * copy starts with copy_file_range, drops to sendfile and then to a user-space buffer, each taking
 * over at the offset the one before reached. The source is read at explicit offsets, so its own
 * position stays put, while output goes to the target's current position, which the caller must
 * set first. Failed creations and copies leave their cause in errno.
 */
#include "FileTransfer.h"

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

// O_EXCL fails with EEXIST when the name is taken, even by a dangling link, so an existing file is
// never opened or changed. The umask still trims `mode`.
int CreateNewFile(const fs::path& path, bool readable, unsigned mode)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<std::pair<int, fs::path>> CreateUniqueFile(const fs::path& stem, const std::string& suffix, bool readable,
                                                         unsigned mode)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::mt19937_64 random((std::uint64_t{entropy()} << 32) ^ entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem.string();
        // sizeof counts the closing null, so the index runs from 0 to 61; six letters give 62^6,
        // about 57 billion names.
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        name += suffix;
        const int fd = CreateNewFile(name, readable, mode);
        if (fd >= 0)
            return std::make_pair(fd, fs::path(name));
        // Only a taken name is worth another draw; a missing folder, say, would fail for the next
        // name too.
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
        const ssize_t got = ::pread(in, buffer.data(), want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // the source ended early
            return CopyResult::COPY_READ_FAILED;
        }
        const char* p = buffer.data();
        std::size_t left = static_cast<std::size_t>(got);
        while (left > 0) {
            const ssize_t put = ::write(out, p, left);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = EIO;
                return CopyResult::COPY_WRITE_FAILED;
            }
            p += put;
            left -= static_cast<std::size_t>(put);
        }
        // `offset` and `count` move only once the whole piece is written, so the next read starts
        // right behind it.
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::uint64_t>(got);
    }
    return CopyResult::COPY_OK;
}

} // namespace

// Retries short reads until `size` bytes are in. A smaller result means end of file or an error,
// which the count alone does not tell apart.
std::size_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

CopyResult CopyFileRange(int in, std::uint64_t offset, int out, std::uint64_t count)
{
    bool useCopyRange = true;
    bool useSendfile = true;
    while (count > 0) {
        // Asks for at most 1 GiB a call: 2.5 GiB takes at least three rounds, more when the kernel
        // moves less than asked.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, 1u << 30));
        ssize_t moved = -1;
        if (useCopyRange) {
            off_t from = static_cast<off_t>(offset);
            moved = ::copy_file_range(in, &from, out, nullptr, want, 0);
            if (moved < 0 && errno == EINTR)
                continue;
            // Zero counts as failure too: a source that ends early gives 0 here and from sendfile,
            // and the buffer copy then reports it as EIO.
            if (moved <= 0) {
                useCopyRange = false; // unsupported, or failed: let the others say why
                continue;
            }
        } else if (useSendfile) {
            off_t from = static_cast<off_t>(offset);
            moved = ::sendfile(out, in, &from, want);
            if (moved < 0 && errno == EINTR)
                continue;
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
