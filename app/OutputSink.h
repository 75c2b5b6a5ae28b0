#pragma once
// Where build messages go: the output pane in the GUI, standard output in
// batch mode.
//
// The contract that keeps builds from deadlocking: Append and Clear may be
// called from any thread, never block on the user-interface thread, and keep
// the order of the calls. A GUI sink queues the text to its pane; every wait
// for the build thread also processes the user interface's posted work.

#include <string_view>

namespace app {

class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    virtual void Append(std::u16string_view text) = 0;
    virtual void Clear() = 0;
    // Text about one entry of the project built (its position in the entry
    // list), so that a pane can lead from the line to the entry; a sink that
    // has no use for that just appends the text. Same contract as Append.
    virtual void AppendAbout(std::u16string_view text, int entry)
    {
        static_cast<void>(entry);
        Append(text);
    }
};

} // namespace app
