#include "app/DisplayCheck.h"

namespace app {

std::string MissingDisplayReason(const EnvironmentReader& variable, const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=") ||
            argument.starts_with("--platform="))
            return {};
    // A platform named outright (offscreen, xcb, wayland, ...) is the user's
    // choice; the toolkit says itself when it cannot be used.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = variable(name);
        if (value != nullptr && *value != '\0')
            return {};
    }
    return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "to build without one, use: crateloom -b PROJECT.vtp";
}

} // namespace app
