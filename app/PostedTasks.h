#pragma once
// A queue of work for the user-interface thread when there is no GUI event
// loop: any thread posts, the owning thread runs the tasks in order.

#include <deque>
#include <functional>
#include <mutex>

namespace app {

class CPostedTasks final {
public:
    void Post(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }

    // Runs every task posted so far, and those they post in turn.
    void RunAll()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace app
