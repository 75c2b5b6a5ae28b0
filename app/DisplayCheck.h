#pragma once
// Whether the window has somewhere to go. Without a display the toolkit
// would abort the program; it is told before the toolkit starts, so the user
// reads why and how to build without one.

#include <functional>
#include <string>
#include <vector>

namespace app {

// Reads an environment variable: its value, or null when it is not set.
using EnvironmentReader = std::function<const char*(const char*)>;

// Why no window can be shown (one line, without the program's name), or ""
// when the environment names a display or a platform plug-in for the
// toolkit, or the command line chooses one ("-platform offscreen").
std::string MissingDisplayReason(const EnvironmentReader& variable, const std::vector<std::string>& arguments = {});

} // namespace app
