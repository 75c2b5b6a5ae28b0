#pragma once
// Whether a lock key is on, where the platform can tell.

#include <optional>

namespace views {

// `indicatorName` is the keyboard extension's name ("Caps Lock", "Num Lock",
// "Scroll Lock"); nothing where the platform cannot tell.
std::optional<bool> LockKeyState(const char* indicatorName);

} // namespace views
