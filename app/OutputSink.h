#pragma once
// Where build messages go: the output pane in the GUI, standard output in
// batch mode. Appends come from the build thread and must reach the sink
// before the call returns.

#include <string_view>

namespace app {

class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    virtual void Append(std::u16string_view text) = 0;
    virtual void Clear() = 0;
};

} // namespace app
