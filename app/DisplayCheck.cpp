#include "app/DisplayCheck.h"

namespace app {

std::string MissingDisplayReason(const EnvironmentReader& variable)
{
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
