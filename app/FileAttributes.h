#pragma once
// What the user chose for files being added: destination folder, copy rule
// and flags, and whether they run automatically. Given by the attributes
// dialog, or fixed for scanners and printers.

#include "model/Project.h"

#include <cstdint>
#include <string>

namespace app {

struct FileAttributes {
    std::u16string destination; // device folder
    std::uint32_t flags = model::FL_FORCE_COPY;
    bool autoExecute = false;

    bool operator==(const FileAttributes&) const = default;
};

// Scanner and printer projects add files without asking: "\temp\", always
// copied, never run.
inline FileAttributes DefaultFileAttributes()
{
    return FileAttributes{u"\\temp\\", model::FL_FORCE_COPY, false};
}

} // namespace app
