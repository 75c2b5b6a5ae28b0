#pragma once
// Temporary files that must not outlive the process when it is told to end:
// while a CRemoveOnSignal lives, SIGINT, SIGTERM and SIGHUP remove its file
// before the signal ends the process as it would have without the handler.
//
// The handlers are installed on use (each time, where missing), and only for
// signals whose disposition is the default (a program or a test that handles them
// itself keeps its own handling; an ignored signal stays ignored). The same
// first use sets SIGXFSZ to be ignored when it has its default action, so
// that a write beyond the file-size limit (ulimit -f) fails with EFBIG and is
// reported like any other write failure instead of killing the process.

#include <filesystem>

namespace platform {

class CRemoveOnSignal final {
public:
    // Registers `path` (at most a fixed number of paths at a time; beyond
    // that, and for paths longer than the system's path limit, nothing is
    // registered and the file is only removed by its owner).
    explicit CRemoveOnSignal(const std::filesystem::path& path);
    // Unregisters the path; the file itself is left to its owner.
    ~CRemoveOnSignal();
    CRemoveOnSignal(const CRemoveOnSignal&) = delete;
    CRemoveOnSignal& operator=(const CRemoveOnSignal&) = delete;

    bool Registered() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

// Installs the handlers and ignores SIGXFSZ as described above; a few system
// calls, meant for the start of a build, not for every file.
void PrepareSignalCleanup();

} // namespace platform
