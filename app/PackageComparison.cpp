/*
 * Reads two packages one after the other, compares their contents and turns the result into text
 * for display. The first package that can't be read ends the work, and its path and the reason are
 * then the whole answer. Paths go to the packager code as UTF-8, and its text comes back as
 * UTF-16.
 */
#include "app/PackageComparison.h"

#include "packager/inspect/PackageDiff.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <sstream>

namespace app {

namespace {

std::string Utf8Path(const std::filesystem::path& path)
{
    return platform::ToUtf8(platform::FromFsPath(path));
}

} // namespace

PackageComparison ComparePackages(const std::filesystem::path& before, const std::filesystem::path& after,
                                  std::uint8_t scrambleKey)
{
    PackageComparison comparison;
    packager::inspect::PackageContents a;
    packager::inspect::PackageContents b;
    // The pairs hold pointers so that the loop fills a and b themselves, not copies. When neither
    // package can be read, only before is reported.
    for (const auto& [path, contents] : {std::pair{&before, &a}, std::pair{&after, &b}}) {
        std::string fault;
        if (!packager::inspect::ReadContents(Utf8Path(*path), scrambleKey, *contents, fault)) {
            comparison.unreadable = platform::FromFsPath(*path) + u": " + platform::FromUtf8(fault);
            return comparison;
        }
    }
    // The scripts' diffs name the packages by their file names.
    const packager::inspect::PackageDifference difference =
        packager::inspect::Compare(a, b, Utf8Path(before.filename()), Utf8Path(after.filename()));
    std::ostringstream text;
    packager::inspect::WriteDifferenceText(difference, text);
    comparison.read = true;
    comparison.differences = difference.Count();
    comparison.findings = platform::FromUtf8(text.str());
    return comparison;
}

} // namespace app
