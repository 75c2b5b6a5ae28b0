/*
 * Wraps the POSIX open, read and write calls so that callers see neither EINTR nor an unexplained
 * partial transfer. The reading loops return a byte count and put the cause of a failure in an
 * optional slot, while the writing loops return true or false and leave the cause in errno. ReadAt
 * and WriteAt work out each position from the given offset, so they leave the descriptor's file
 * position alone.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// A call that moved nothing where something was asked for has no errno of
// its own.
bool Failed(ssize_t moved)
{
    // A negative result keeps the errno its call set. The answer is false either way, so a writer
    // can return it directly.
    if (moved == 0)
        errno = EIO;
    return false;
}

} // namespace

int OpenRetrying(const char* path, int flags, mode_t mode)
{
    return RetryInterrupted([&] { return ::open(path, flags, mode); });
}

ssize_t ReadOnce(int fd, void* buffer, std::size_t size)
{
    return RetryInterrupted([&] { return ::read(fd, buffer, size); });
}

std::size_t ReadAll(int fd, void* buffer, std::size_t size, int* error)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    int failure = 0;
    while (done < size) {
        const ssize_t got = ReadOnce(fd, bytes + done, size - done);
        // Zero means end of file and leaves failure at 0. Bytes read before a failure still count
        // in the result, so only the error slot tells a short file from a failed read.
        if (got <= 0) {
            failure = got < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (error != nullptr)
        *error = failure;
    return done;
}

std::size_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, int* error)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    int failure = 0;
    while (done < size) {
        // The offset advances with done: if 300 of 1000 bytes arrive from offset 50, the next call
        // asks for 700 at 350.
        const ssize_t got =
            RetryInterrupted([&] { return ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done)); });
        if (got <= 0) {
            failure = got < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (error != nullptr)
        *error = failure;
    return done;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = RetryInterrupted([&] { return ::write(fd, bytes, size); });
        // The loop runs only while bytes remain, so a zero here means no progress and would
        // otherwise repeat forever.
        if (written <= 0)
            return Failed(written);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail)
{
    while (!head.empty() || !tail.empty()) {
        iovec parts[2];
        int count = 0;
        // writev never writes through these; it takes them without const.
        if (!head.empty())
            parts[count++] = iovec{const_cast<std::uint8_t*>(head.data()), head.size()};
        if (!tail.empty())
            parts[count++] = iovec{const_cast<std::uint8_t*>(tail.data()), tail.size()};
        const ssize_t written = RetryInterrupted([&] { return ::writev(fd, parts, count); });
        if (written <= 0)
            return Failed(written);
        auto done = static_cast<std::size_t>(written);
        // A short write can stop in either span. With 10 bytes of head and 20 of tail, 14 written
        // drops the whole head and 4 bytes of tail, while 4 written leaves 6 of head and all the
        // tail.
        const std::size_t fromHead = done < head.size() ? done : head.size();
        head = head.subspan(fromHead);
        tail = tail.subspan(done - fromHead);
    }
    return true;
}

bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = RetryInterrupted(
            [&] { return ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done)); });
        if (written <= 0)
            return Failed(written);
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace platform
