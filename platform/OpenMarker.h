#pragma once
// An advisory mark that a program has a file open: a shared lock (flock) on
// a marker file beside it, held for as long as the file is open. Every holder
// holds it shared, so a newcomer can tell whether anyone else has the file
// open; the kernel drops the lock with its process, so the marker of a killed
// program never counts. The last holder to let go removes the marker file.

#include <filesystem>

namespace platform {

class COpenMarker final {
public:
    enum class Others { None, Present, Unknown };

    COpenMarker() = default;
    ~COpenMarker();
    COpenMarker(const COpenMarker&) = delete;
    COpenMarker& operator=(const COpenMarker&) = delete;

    // Marks `markerFile` as held by this program (a held mark is released
    // first). Present when another holder has the same mark; Unknown when
    // the mark could not be made (a read-only folder), which blocks nothing.
    Others Acquire(const std::filesystem::path& markerFile);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

} // namespace platform
