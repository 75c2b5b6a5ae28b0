#include "OpenMarker.h"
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

COpenMarker::~COpenMarker()
{
    Release();
}

COpenMarker::Others COpenMarker::Acquire(const std::filesystem::path& markerFile)
{
    Release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(markerFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return Others::Unknown;
        // Nobody else holds it when it can be had alone for a moment.
        const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Never waits: a holder keeps it exclusive only for that moment, and
        // a program that kept it longer must not stop this one.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (!StillNamedBy(fd, markerFile)) {
            ::close(fd); // marked a file the last holder just removed
            continue;
        }
        m_fd = fd;
        m_path = markerFile;
        return alone ? Others::None : Others::Present;
    }
    return Others::Unknown;
}

void COpenMarker::Release()
{
    if (m_fd < 0)
        return;
    // The last holder removes the marker, still holding it alone, so nobody
    // marks the removed file and believes they are alone.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && StillNamedBy(m_fd, m_path))
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace platform
