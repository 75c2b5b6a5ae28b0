#include "app/PackageImport.h"

#include "packager/inspect/ProjectUnpack.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <sstream>

namespace app {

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
    if (import.done)
        import.project = folder / packager::inspect::UnpackedProjectName(packageName);
    import.report = platform::FromUtf8(out.str());
    import.faults = platform::FromUtf8(err.str());
    return import;
}

} // namespace app
