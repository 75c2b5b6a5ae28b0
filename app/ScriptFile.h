#pragma once
// A project's script files (prei.cmd, posti.cmd, ...): UTF-16 little-endian
// text with a byte order mark, starting with a header that names the script
// and the day it was made.

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

enum class ScriptFileResult {
    Existing, // a readable file was there and is left exactly as it is
    Created,  // a new file with the header
    Failed,   // nothing usable: the caller shows "Error opening file %s."
};

// The bytes of a new script file of `kind`: byte order mark and header, the
// header dated `date` (the user's long date format).
std::string NewScriptFileContent(std::uint8_t kind, std::u16string_view date);

// Makes sure a script file exists at `path`. An existing file is never
// rewritten, even when it cannot be read (then the result is Failed); a new
// one is written whole through a temporary file, so a failure leaves nothing
// half made.
ScriptFileResult CreateScriptFile(std::u16string_view path, std::uint8_t kind, std::u16string_view date);

} // namespace app
