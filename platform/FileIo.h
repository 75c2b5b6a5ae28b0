#pragma once
// Reads and writes that go on until they are done: after a call a signal
// interrupted (EINTR) and after a short read or write. Every loop of that
// kind in the program is one of these.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// A system call made again for as long as a signal interrupts it before it
// did anything (-1, errno EINTR): what the last call gave.
template <typename Call>
auto RetryInterrupted(const Call& call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

// open(2), again when a signal interrupts it: -1 with errno set.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);
// One read(2) of up to `size` bytes, again when a signal interrupts it
// before it read anything: what read(2) gives.
ssize_t ReadOnce(int fd, void* buffer, std::size_t size);

// Reads up to `size` bytes at the file position: the bytes read, fewer only
// at the end of the file or on a failure. `error`, when given, gets errno
// for a failure and 0 otherwise.
std::size_t ReadAll(int fd, void* buffer, std::size_t size, int* error = nullptr);
// The same from `offset`, the file position neither used nor moved.
std::size_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, int* error = nullptr);

// Writes every byte at the file position; false (errno set, EIO for a write
// that took nothing) when a write fails.
bool WriteAll(int fd, const void* data, std::size_t size);
// `head` then `tail`, gathered into as few calls as the system takes.
bool WriteAll(int fd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail);
// The same at `offset`, the file position neither used nor moved.
bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

} // namespace platform
