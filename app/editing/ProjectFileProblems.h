#pragma once
// What the user is told about a project file as it was read: why it cannot
// be opened, and which entry numbers it skips. Both front ends say the same.

#include "model/Project.h"
#include "model/ProjectFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

// Why the project read from `path` cannot be opened ("FILE is not opened:
// the reason."), or nothing when it can: the file could not be read, passes
// the bounds of a project file, holds a value longer than its field (named
// with its entry and limit) or lacks a key every project has. `fileRead`
// tells whether there were bytes to read at all.
std::optional<std::u16string> ProjectOpenRefusal(std::u16string_view path, const model::CProject& read,
                                                 const model::ProjectReadReport& report, bool fileRead);

// The note on the numbers a project file skips (a text for the output, with
// its leading line break), or an empty text when it skips none.
std::u16string MissingEntriesNote(std::u16string_view path, const model::ProjectReadReport& report);

// A count with its thousands grouped by commas, the same on every machine.
std::u16string GroupedCount(std::uint64_t count);

} // namespace app
