#pragma once
// Projects for the packager's tests, made one way: a folder of the test's
// own with the check folder (and the wrap folder when asked for), the sources
// below its "src" folder, each entry appended as it is given.

#include "model/Project.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

struct PackagerProject {
    std::filesystem::path root;
    model::CProject project;
    // The modification time of every source written while it is set: entries
    // that record their source's time then give the same package each run.
    std::optional<platform::FileTime> sourceTime;

    // Empties `folder` and starts the project there: "checked" (and "built"
    // with `wrapFolder`) made and named by BuildDir (and WrapDir), the name
    // and package file as given; every other field keeps its default.
    void Start(const std::filesystem::path& folder, bool wrapFolder, std::u16string_view name = u"Demo",
               std::u16string_view file = u"demo.pcg");

    std::filesystem::path SourceOf(const std::string& file) const { return root / "src" / file; }
    // Writes `content` as the source `file` and appends its entry as given
    // (an empty device folder stays empty); the device name is `file`.
    const model::FILELIST& AddFile(const std::string& file, std::string_view content, std::u16string_view destDir,
                                   std::uint8_t kind, std::uint32_t flags, std::u16string_view params = u"");
};

} // namespace testsupport
