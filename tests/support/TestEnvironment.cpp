#include "TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

const fs::path& SandboxRoot()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "crateloom-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the test sandbox");
        return fs::path(pattern);
    }();
    return root;
}

fs::path MakeTempFolder(const std::string& hint)
{
    static int counter = 0;
    const fs::path folder = SandboxRoot() / "cases" / (hint + "-" + std::to_string(++counter));
    fs::create_directories(folder);
    return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
