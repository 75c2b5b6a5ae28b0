#pragma once
// What a project must hold before it is built, checked the same way for the
// window and for batch mode: a package reader refuses a package without a
// version string, and the properties the properties grid requires may have
// been emptied or hand-edited in the project file.

#include "model/Project.h"

#include <optional>
#include <string>

namespace app {

// Why the project cannot be built as it stands (a text for the output, with
// its leading line break, naming the field), or nothing.
std::optional<std::u16string> BuildRefusal(const model::CProject& project);

} // namespace app
