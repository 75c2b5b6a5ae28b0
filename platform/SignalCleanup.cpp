#include "SignalCleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSlots = 32;
constexpr int kFree = 0;
constexpr int kWriting = 1;
constexpr int kReady = 2;

// Plain storage the handler can read without locks or allocation.
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
Slot g_slots[kSlots];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveRegisteredFiles(int signal)
{
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kReady)
            ::unlink(slot.path); // async-signal-safe
    }
    errno = savedErrno;
    // SA_RESETHAND restored the default action; the signal, blocked while
    // this runs, ends the process as soon as the handler returns.
    ::raise(signal);
}

// Checked again on every call: a disposition set to the default since (a
// child process, a library) gets the handling back.
void Install()
{
    for (const int signal : kCleanedSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveRegisteredFiles;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanedSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

} // namespace

void PrepareSignalCleanup()
{
    // Serialised so that two threads never install a handler twice over.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    Install();
}

CRemoveOnSignal::CRemoveOnSignal(const std::filesystem::path& path)
{
    PrepareSignalCleanup();
    const std::string& text = path.native();
    if (text.empty() || text.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire))
            continue;
        std::memcpy(g_slots[i].path, text.c_str(), text.size() + 1);
        g_slots[i].state.store(kReady, std::memory_order_release);
        m_slot = i;
        return;
    }
}

CRemoveOnSignal::~CRemoveOnSignal()
{
    if (m_slot >= 0)
        g_slots[m_slot].state.store(kFree, std::memory_order_release);
}

} // namespace platform
