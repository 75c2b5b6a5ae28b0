#include "ExclusiveFileLock.h"
#include "FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Opening and locking races with a holder that removes the file; after
// this many tries the file is taken as held.
constexpr int kAttempts = 8;

} // namespace

CExclusiveFileLock::~CExclusiveFileLock()
{
    Release();
}

CExclusiveFileLock::CExclusiveFileLock(CExclusiveFileLock&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

CExclusiveFileLock& CExclusiveFileLock::operator=(CExclusiveFileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

bool CExclusiveFileLock::TryAcquire(const std::filesystem::path& lockFile)
{
    Release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (StillNamedBy(fd, lockFile)) {
            m_fd = fd;
            m_path = lockFile;
            return true;
        }
        ::close(fd); // locked a file its holder just removed; take the new one
    }
    errno = EAGAIN;
    return false;
}

void CExclusiveFileLock::Release()
{
    if (m_fd < 0)
        return;
    // Unlink while still holding the lock, so nobody can lock the old file
    // after we let go and believe they hold the project.
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace platform
