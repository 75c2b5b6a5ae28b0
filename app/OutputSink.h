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
};

} // namespace app
