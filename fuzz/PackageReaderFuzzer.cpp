// Feeds arbitrary bytes to the package reader, the extractor and pcgtool's
// info, list and verify.
//
// Besides the sanitizers' own checks it holds the extractor to its promise:
// nothing is ever written outside the folder it extracts into. Every run
// extracts below a work folder; a file or folder that appears next to it
// aborts the run.

#include "PackageView.h"
#include "PcgTool.h"
#include "packager/read/PackageReader.h"
#include "platform/Path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace packager;

namespace {

// root/input.pcg and root/1/2/3/4/work: a name that climbs up to five
// levels out of the work folder lands somewhere the check below looks.
struct Sandbox {
    fs::path root;
    fs::path package;
    fs::path work;   // the current directory while extracting
    fs::path target; // the target folder, inside work

    Sandbox()
    {
        std::string pattern = (fs::temp_directory_path() / "crateloom-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        package = root / "input.pcg";
        work = root / "1" / "2" / "3" / "4" / "work";
        target = work / "target";
    }
};

Sandbox& Box()
{
    static Sandbox box;
    static const bool cleanupRegistered = [] {
        // libFuzzer ends with exit(): leave no folder behind in TMPDIR.
        std::atexit([] {
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(Box().root, ignored);
        });
        return true;
    }();
    (void)cleanupRegistered;
    return box;
}

void CheckNothingEscaped(const Sandbox& box)
{
    for (auto item = fs::recursive_directory_iterator(box.root); item != fs::recursive_directory_iterator(); ++item) {
        const fs::path& path = item->path();
        if (path == box.work) {
            item.disable_recursion_pending();
            continue;
        }
        const bool onTheWay =
            path == box.package || (item->is_directory() && box.work.native().starts_with(path.native() + "/"));
        if (!onTheWay) {
            std::fprintf(stderr, "extraction wrote outside its folder: %s\n", path.c_str());
            std::abort();
        }
    }
}

void ReadEverything(const Sandbox& box)
{
    CPackageReader reader;
    if (reader.Open(platform::FromFsPath(box.package)) != PKG_OK)
        return;
    std::vector<pcg::INDEXENTRY> entries;
    if (reader.ReadIndex(entries) != PKG_OK)
        return;
    std::vector<std::uint8_t> piece;
    for (std::size_t i = 0; i < entries.size(); ++i)
        reader.ReadChunk(i, entries[i].Chunk, piece);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sandbox& box = Box();
    {
        std::ofstream out(box.package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code error;
    fs::remove_all(box.work, error);
    fs::create_directories(box.work);
    fs::current_path(box.work);

    ReadEverything(box);
    pcgtool::Verify(platform::FromFsPath(box.package), pcg::DEFAULT_SCRAMBLE_KEY, 2);
    for (const char* command : {"info", "list"}) {
        std::ostringstream out, err;
        pcgtool::Run({command, box.package.string(), "--json", "--key", "165"}, out, err);
        pcgtool::Run({command, box.package.string(), "--key", "165"}, out, err);
    }
    std::ostringstream out, err;
    pcgtool::Run({"list", box.package.string(), "--chunks", "--key", "165"}, out, err);

    CPackageExtractor extractor;
    ExtractList list;
    const std::u16string package = platform::FromFsPath(box.package);
    const std::u16string target = platform::FromFsPath(box.target);
    extractor.Extract(package, target, u"", u"", &list);
    extractor.Extract(package, target, u"|\\", u"", &list);
    CheckNothingEscaped(box);
    return 0;
}
