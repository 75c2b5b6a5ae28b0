#pragma once
// A source file of a build, read once from start to end in pieces: opened,
// measured and timed with one status call, and read with plain system calls
// (no stream buffer to fill and copy). Failures are logged like those of
// CSafeFile, with errno left at their cause.
//
// The pieces of a large source may also be read on other threads, each its
// own range (ReadAt), from the one descriptor opened here.

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace packager {

class CSourceFile final {
public:
    CSourceFile() = default;
    CSourceFile(const CSourceFile&) = delete;
    CSourceFile& operator=(const CSourceFile&) = delete;
    ~CSourceFile();

    bool Open(std::u16string_view path);
    void Close();
    // Up to `n` bytes (fewer only at the end of the file; 0 at the end), or
    // -1 on a read error. The end is known from the size the file had when
    // it was opened: a file that grows meanwhile is read to that size, one
    // that shrinks to its new end.
    std::int64_t Read(void* buffer, std::size_t n);
    // Exactly `n` bytes from `offset`, on any thread: 0 once they are read,
    // else the system's error number, or ENODATA when the file ends first
    // (it became shorter since it was opened). Changes nothing of this object.
    int ReadAt(void* buffer, std::size_t n, std::uint64_t offset) const;
    // The size the file had when it was opened.
    std::uint64_t SizeWhenOpened() const { return m_size; }
    // The last-write time the file had when it was opened, when known.
    std::optional<platform::FileTime> LastWriteTime() const { return m_time; }
    // The open or read that failed, with the system's error number.
    const std::optional<platform::FileFailure>& Failure() const { return m_failure; }
    // The path it was opened with.
    const std::u16string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::u16string m_path;
    std::uint64_t m_size = 0;
    std::uint64_t m_offset = 0;
    std::optional<platform::FileTime> m_time;
    std::optional<platform::FileFailure> m_failure;
};

} // namespace packager
