// Kept apart from the widgets: the X11 headers define macros (KeyRelease,
// None, ...) that clash with Qt's names.

#include "views/window/LockKeyState.h"

#include <QGuiApplication>

#ifdef CRATELOOM_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#endif

namespace views {

std::optional<bool> LockKeyState([[maybe_unused]] const char* indicatorName)
{
#ifdef CRATELOOM_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    const Atom name = XInternAtom(display, indicatorName, True);
    Bool on = False;
    if (name == None || !XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on == True;
#else
    return std::nullopt;
#endif
}

} // namespace views
