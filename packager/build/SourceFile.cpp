/*
 * Opens one regular file and hands out its bytes in two ways: in sequence through Read, which
 * moves m_offset, and by explicit range through ReadAt, which touches neither that offset nor
 * m_failure. Open takes the size and the time from the status filled in while opening, and Read
 * later takes that size as the end. When Open or Read fails in a system call, the cause is logged,
 * kept in m_failure and put back into errno.
 */
#include "packager/build/SourceFile.h"

#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "settings/Log.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace packager {

CSourceFile::~CSourceFile()
{
    Close();
}

bool CSourceFile::Open(std::u16string_view path)
{
    // One object can open several files in turn, so the descriptor before this one is given up
    // first. If the open then fails, m_path and m_size still tell of the earlier file.
    Close();
    m_failure.reset();
    const std::filesystem::path fsPath = platform::ToFsPath(path);
    // Only a regular file is a source: a folder is refused, and a pipe or a
    // device, which could block the build or never end, is refused unopened.
    struct stat status {};
    const int fd = platform::RetryInterrupted([&] { return platform::OpenRegularFileForReading(fsPath, &status); });
    if (fd < 0) {
        // Taken at once, because the logging and conversions below may change errno.
        const int error = errno;
        settings::LogError("SF::Open: Error (%d) opening file \"%s\"", error, platform::ToUtf8(path).c_str());
        m_failure = platform::FileFailure{fsPath, error};
        errno = error;
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_offset = 0;
    m_size = static_cast<std::uint64_t>(status.st_size);
    // The same conversion as platform::GetModificationTime.
    const std::chrono::sys_time<std::chrono::nanoseconds> modified{std::chrono::seconds(status.st_mtim.tv_sec) +
                                                                   std::chrono::nanoseconds(status.st_mtim.tv_nsec)};
    m_time = platform::ToFileTime(std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
        std::chrono::file_clock::from_sys(modified)));
    return true;
}

void CSourceFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the object closed, so that a second Close, or the destructor after it, does not close
    // a number that may by then belong to another file. Path, size and failure stay readable.
    m_fd = -1;
    m_time.reset();
}

std::int64_t CSourceFile::Read(void* buffer, std::size_t n)
{
    if (m_fd < 0)
        return -1;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // Past the size it had when opened the file is at its end: no further
        // call needed to learn that.
        if (m_offset >= m_size)
            break;
        const ssize_t got = platform::ReadOnce(m_fd, bytes + done, n - done);
        if (got < 0) {
            const int error = errno;
            settings::LogError("SF::Read: Error (%d) reading file \"%s\"", error, platform::ToUtf8(m_path).c_str());
            m_failure = platform::FileFailure{platform::ToFsPath(m_path), error};
            errno = error;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
        m_offset += static_cast<std::uint64_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

int CSourceFile::ReadAt(void* buffer, std::size_t n, std::uint64_t offset) const
{
    if (m_fd < 0)
        return EBADF;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // pread takes its own offset and leaves the descriptor's position alone, so ranges read at
        // the same time do not disturb each other or Read. A short result is no error: the next
        // pass goes on at offset + done.
        const ssize_t got = ::pread(m_fd, bytes + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : ENODATA;
            settings::LogError("SF::Read: Error (%d) reading file \"%s\"", error, platform::ToUtf8(m_path).c_str());
            return error;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

} // namespace packager
