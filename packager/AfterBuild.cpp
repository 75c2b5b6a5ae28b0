#include "packager/AfterBuild.h"

#include <exception>
#include <memory>
#include <utility>

namespace packager {

CAfterBuild::~CAfterBuild()
{
    Wait();
}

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

void CAfterBuild::Run(std::function<void()> job) noexcept
{
    Wait();
    std::shared_ptr<std::function<void()>> shared;
    try {
        shared = std::make_shared<std::function<void()>>(std::move(job));
        m_thread = std::thread([shared] { RunQuietly(*shared); });
        return;
    } catch (const std::exception&) {
        // No thread to spare, or no memory for one: the job is done here.
    }
    RunQuietly(shared ? *shared : job);
}

void CAfterBuild::Wait() noexcept
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace packager
