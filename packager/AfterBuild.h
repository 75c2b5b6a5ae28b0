#pragma once
// Work a build leaves for after its package is committed, such as trimming
// the chunk cache: it runs on a thread of its own, so that the build's outcome
// is reported without waiting for it. One job runs at a time; a new one waits
// for the one before, and the destructor waits for the last, so the work is
// always done before its owner goes. When no thread can be started, the job
// runs on the caller's thread at once.

#include <functional>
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
    // Returns once the last job handed in has ended.
    void Wait() noexcept;

private:
    std::thread m_thread;
};

} // namespace packager
