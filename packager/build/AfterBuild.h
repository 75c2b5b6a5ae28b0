#pragma once
// Work a build leaves for after its package is committed, such as trimming
// the chunk cache or letting go of the package it replaced: it runs on a
// thread of its own, so that the build's outcome is reported without waiting
// for it. The jobs run one at a time, in the order they were handed in; the
// destructor waits for the last, so the work is always done before its owner
// goes. When no thread can be started, a job runs on the caller's thread at
// once.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace packager {

class CAfterBuild final {
public:
    CAfterBuild() = default;
    CAfterBuild(const CAfterBuild&) = delete;
    CAfterBuild& operator=(const CAfterBuild&) = delete;
    ~CAfterBuild();

    // Never throws: the job runs here when it cannot run elsewhere.
    void Run(std::function<void()> job) noexcept;
    // Returns once every job handed in has ended.
    void Wait() noexcept;

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread; // started with the first job
};

} // namespace packager
