#include "packager/build/BuildProgress.h"

#include <algorithm>

namespace packager {

void CBuildProgress::Reset()
{
    m_totalKnown.store(false, std::memory_order_release);
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(0, std::memory_order_relaxed);
}

void CBuildProgress::Begin(std::uint64_t totalBytes)
{
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(totalBytes, std::memory_order_relaxed);
    m_totalKnown.store(true, std::memory_order_release);
}

BuildProgressSnapshot CBuildProgress::Snapshot() const
{
    BuildProgressSnapshot snapshot;
    snapshot.totalKnown = m_totalKnown.load(std::memory_order_acquire);
    if (!snapshot.totalKnown)
        return snapshot;
    snapshot.totalBytes = m_total.load(std::memory_order_relaxed);
    // A source that grew since the pre-scan may pass the total for a moment
    // before the build fails on it; the share done stays at most all.
    snapshot.doneBytes = std::min(m_done.load(std::memory_order_relaxed), snapshot.totalBytes);
    return snapshot;
}

} // namespace packager
