/*
 * Tries to open and lock a file a bounded number of times, keeps the descriptor for the object's
 * lifetime, and leaves it at -1 when no attempt succeeds.
 */
#include "LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace platform {

namespace {

int OpenAndLockOnce(const std::filesystem::path& path)
{
    // O_CLOEXEC matters because a descriptor inherited across exec would keep the lock held.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CLockedFile::CLockedFile(const std::filesystem::path& path, int attempts, int retryMs)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        m_fd = OpenAndLockOnce(path);
        // Returning here avoids a useless sleep after the last failure.
        if (m_fd >= 0 || attempt == attempts)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

CLockedFile::~CLockedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
