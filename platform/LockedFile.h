#pragma once
// A file opened for reading and writing while this process holds an exclusive
// advisory lock on it, so appends and trims from other processes wait their
// turn. Closing the file drops the lock. The stand-in for opening a file
// shared for reading only.

#include <filesystem>

namespace platform {

class CLockedFile final {
public:
    // Opens (creating when missing) and locks `path` without waiting; tries up
    // to `attempts` times, `retryMs` apart. IsOpen() tells whether it worked.
    CLockedFile(const std::filesystem::path& path, int attempts, int retryMs);
    ~CLockedFile();
    CLockedFile(const CLockedFile&) = delete;
    CLockedFile& operator=(const CLockedFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace platform
