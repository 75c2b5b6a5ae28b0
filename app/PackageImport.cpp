/*
 * Unpacks a package into a folder as a project and returns what the packager wrote to its two
 * streams as text for the window. The streams are held in memory, so their text is available only
 * once the unpacking has ended.
 */
#include "app/PackageImport.h"

#include "packager/inspect/ProjectUnpack.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <sstream>
#include <string_view>

namespace app {

namespace {

// pcgtool's faults without the "pcgtool: " in front of each: here they are
// the window's.
std::string WithoutToolName(const std::string& faults)
{
    static constexpr std::string_view kToolName = "pcgtool: ";
    std::string text;
    std::size_t at = 0;
    while (at < faults.size()) {
        std::size_t end = faults.find('\n', at);
        // Here end lies past the line break, so each line keeps its own, and a last line without
        // one is taken whole: "pcgtool: a\nb" becomes "a\nb".
        end = end == std::string::npos ? faults.size() : end + 1;
        std::string_view line(faults.data() + at, end - at);
        if (line.starts_with(kToolName))
            line.remove_prefix(kToolName.size());
        text += line;
        at = end;
    }
    return text;
}

} // namespace

PackageImport ImportPackageAsProject(const std::filesystem::path& package, const std::filesystem::path& folder,
                                     std::uint8_t scrambleKey)
{
    const std::string packageName = platform::ToUtf8(platform::FromFsPath(package));
    std::ostringstream out;
    std::ostringstream err;
    const int status = packager::inspect::RunUnpack(packageName, platform::ToUtf8(platform::FromFsPath(folder)), true,
                                                    scrambleKey, out, err);
    PackageImport import;
    import.done = status == 0;
    // On failure project stays an empty path, while report and faults are filled either way.
    if (import.done)
        import.project = folder / packager::inspect::UnpackedProjectName(packageName);
    import.report = platform::FromUtf8(out.str());
    import.faults = platform::FromUtf8(WithoutToolName(err.str()));
    return import;
}

} // namespace app
