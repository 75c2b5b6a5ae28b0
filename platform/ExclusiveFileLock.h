#pragma once
// An exclusive lock that another process can see: a lock file held with an
// advisory lock for as long as this object lives. A lock file left behind by a
// process that died holds no lock any more, so it never blocks anyone (a stale
// lock is recognised by the kernel, not by guessing from times or process ids).
// The file is removed when the lock is released.

#include <filesystem>

namespace platform {

class CExclusiveFileLock final {
public:
    CExclusiveFileLock() = default;
    ~CExclusiveFileLock();
    CExclusiveFileLock(CExclusiveFileLock&& other) noexcept;
    CExclusiveFileLock& operator=(CExclusiveFileLock&& other) noexcept;
    CExclusiveFileLock(const CExclusiveFileLock&) = delete;
    CExclusiveFileLock& operator=(const CExclusiveFileLock&) = delete;

    // Takes the lock without waiting; false (errno set) when another holder
    // has it or the file cannot be made.
    bool TryAcquire(const std::filesystem::path& lockFile);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

} // namespace platform
