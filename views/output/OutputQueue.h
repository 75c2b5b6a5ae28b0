#pragma once
// The output pane's sink: text and clears from any thread, queued in order for
// the user-interface thread. Appends that arrive before the pane takes them
// are joined into one, and a clear drops the text queued before it, so a build
// that writes faster than the window can paint costs one paint per turn of
// the event loop, not one per dot.

#include "app/OutputSink.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace views {

class COutputQueue final : public app::IOutputSink {
public:
    // A stretch of the pending text that is about an entry.
    struct EntryMark {
        std::size_t begin = 0; // in `text`
        std::size_t length = 0;
        int entry = -1;
    };
    // What the pane has to do, in this order: clear first, then append.
    struct Pending {
        bool clear = false;
        std::u16string text;
        std::vector<EntryMark> marks; // in text order, none overlapping
    };

    // `requestTake` is called (on the appending thread, without the lock)
    // when the queue stops being empty; it must arrange for Take to be called
    // on the user-interface thread, without blocking.
    explicit COutputQueue(std::function<void()> requestTake);

    void Append(std::u16string_view text) override;
    void AppendAbout(std::u16string_view text, int entry) override;
    void Clear() override;
    // Everything queued so far; the queue is empty afterwards.
    Pending Take();

private:
    void RequestTakeIfFirst(bool first);

    std::function<void()> m_requestTake;
    std::mutex m_mutex;
    Pending m_pending;
    bool m_takeRequested = false;
};

} // namespace views
