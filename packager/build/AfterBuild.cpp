#include "packager/build/AfterBuild.h"

#include <exception>
#include <utility>

namespace packager {

namespace {

void RunQuietly(const std::function<void()>& job) noexcept
{
    try {
        if (job)
            job();
    } catch (const std::exception&) {
        // The work after a build is housekeeping: it never fails the build.
    }
}

} // namespace

CAfterBuild::~CAfterBuild()
{
    Wait();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CAfterBuild::Run(std::function<void()> job) noexcept
{
    try {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Work(); });
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_all();
        return;
    } catch (const std::exception&) {
        // No thread to spare, or no memory to queue the job: done here, after
        // those before it.
    }
    Wait();
    RunQuietly(job);
}

void CAfterBuild::Wait() noexcept
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return;
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void CAfterBuild::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, with nothing left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        RunQuietly(job);
        job = nullptr;
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace packager
