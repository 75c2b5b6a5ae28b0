#pragma once
// The text file of a project's optional script: made once, as UTF-16 with a
// byte order mark and a header naming the script and the day it was made, and
// never rewritten afterwards.

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The six header lines of a new script of `kind`, dated `date` (the user's
// long date); the name is empty for a kind that is no optional script.
std::u16string ScriptHeader(std::uint8_t kind, std::u16string_view date);

// Makes sure the script file at `path` exists. A readable file is kept exactly
// as it is. A missing one is written whole (byte order mark and header)
// through a temporary file and a rename, so no half-written script is left.
// False, with a log line, when there is no file and none can be made, or when
// the path names something that cannot be read as a script (a folder, an
// unreadable file, which is never overwritten); the caller shows the message.
bool CreateScriptFile(std::u16string_view path, std::uint8_t kind, std::u16string_view date);

} // namespace app
