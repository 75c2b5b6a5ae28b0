#pragma once
// Text from a package on its way to a terminal.

#include <string>
#include <string_view>

namespace packager::inspect {

// Control characters (C0, DEL and the C1 range, which some terminals obey)
// become '?', so a crafted name cannot move the cursor, retitle the window
// or hide a line.
std::string Printable(std::string_view text);

} // namespace packager::inspect
