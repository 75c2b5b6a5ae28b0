#pragma once
// How far a build has come, in bytes of its sources. The build thread counts
// and anyone may read at any time without a lock, so a window can show the
// share done by looking now and then, and the build never waits for it.

#include <atomic>
#include <cstdint>

namespace packager {

struct BuildProgressSnapshot {
    bool totalKnown = false;     // false until the pre-scan has measured every source
    std::uint64_t doneBytes = 0; // never more than totalBytes
    std::uint64_t totalBytes = 0;
};

class CBuildProgress final {
public:
    // Before a build starts: nothing done, nothing known.
    void Reset();
    // After the pre-scan: the sources' bytes, none of them packed yet.
    void Begin(std::uint64_t totalBytes);
    // A piece of a source is in the package. Never decreases the count.
    void Add(std::uint64_t bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }
    BuildProgressSnapshot Snapshot() const;

private:
    std::atomic<bool> m_totalKnown{false};
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
};

} // namespace packager
