/*
 * Gathers text and clears from several threads until the user-interface thread takes them in one
 * piece. The mutex guards the pending text, its marks and the flag that a take has been requested.
 * The first change after a Take sets the flag and calls back; later ones just add to what is
 * pending.
 */
#include "views/output/OutputQueue.h"

#include <utility>

namespace views {

COutputQueue::COutputQueue(std::function<void()> requestTake) : m_requestTake(std::move(requestTake)) {}

void COutputQueue::Append(std::u16string_view text)
{
    if (text.empty())
        return;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.text += text;
        first = !std::exchange(m_takeRequested, true);
    }
    RequestTakeIfFirst(first);
}

void COutputQueue::AppendAbout(std::u16string_view text, int entry)
{
    if (text.empty())
        return;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        // The mark must be made before the text is added: with 3 characters pending, it begins at
        // 3.
        m_pending.marks.push_back(EntryMark{m_pending.text.size(), text.size(), entry});
        m_pending.text += text;
        first = !std::exchange(m_takeRequested, true);
    }
    RequestTakeIfFirst(first);
}

void COutputQueue::Clear()
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear = true;
        m_pending.text.clear();
        m_pending.marks.clear();
        first = !std::exchange(m_takeRequested, true);
    }
    RequestTakeIfFirst(first);
}

COutputQueue::Pending COutputQueue::Take()
{
    std::lock_guard lock(m_mutex);
    m_takeRequested = false;
    return std::exchange(m_pending, Pending{});
}

void COutputQueue::RequestTakeIfFirst(bool first)
{
    // Called after the lock is released, so a callback that reaches Take on this thread does not
    // deadlock.
    if (first)
        m_requestTake();
}

} // namespace views
