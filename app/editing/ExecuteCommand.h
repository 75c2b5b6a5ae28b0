#pragma once
// The auto-execute command of a file entry as its properties view edits it:
// the preview of the command, the command each category of file accepts, and
// which controls a category does without. The device path is the model's
// (model::JoinDevicePath).

#include <string>
#include <string_view>

namespace app {

// `format` with every "%file%" (exact case) replaced by the device path.
std::u16string CommandPreview(std::u16string_view format, std::u16string_view devicePath);
// Whether the preview (already trimmed) is a command the category can run.
bool IsAcceptedCommand(int executionType, std::u16string_view preview, std::u16string_view devicePath);

struct CategoryControls {
    bool command = true; // Format, Preview, Reset and Refresh
    bool wait = true;
    bool uninstall = true;
};
CategoryControls ControlsOf(int executionType);
// The help topic of the view for the category.
std::u16string_view HelpTopicOf(int executionType);

} // namespace app
