/*
 * Lists the files of a folder tree and works out the device folder for each. The folders are
 * collected first, deepest first, and only then read for files.
 */
#include "FolderFiles.h"

#include "platform/Path.h"

#include <algorithm>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kDeviceSeparator = u'\\';

// Every folder below `root`, each listed after its own subfolders, and `root`
// itself last: the order in which a folder's files are added.
void CollectFoldersDepthFirst(const fs::path& root, std::vector<fs::path>& folders)
{
    std::error_code ec;
    std::vector<fs::path> children;
    // The increment sets ec afresh, so a failed type query on one child does not end the walk; a
    // failed read does, keeping the children found so far.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            children.push_back(it->path());
    for (const auto& child : children)
        CollectFoldersDepthFirst(child, folders);
    folders.push_back(root);
}

} // namespace

std::vector<fs::path> FilesOfFolderTree(const fs::path& root)
{
    std::vector<fs::path> folders;
    CollectFoldersDepthFirst(root, folders);
    std::vector<fs::path> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        // The type query follows links, so a link to a folder is neither entered nor listed as a
        // file.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (!it->is_directory(ec))
                files.push_back(it->path());
    }
    return files;
}

std::u16string DeviceFolderOf(std::u16string_view destination, const fs::path& root, const fs::path& file)
{
    std::u16string device(destination);
    if (device.empty() || device.back() != kDeviceSeparator)
        device += kDeviceSeparator;
    // Worked out from the path text alone: "\temp" with root "/a" and file "/a/b/c.txt" gives
    // "\temp\b/c.txt", then "\temp\b\c.txt", and the cut after the last backslash leaves
    // "\temp\b\".
    device += platform::FromFsPath(file.lexically_relative(root));
    std::replace(device.begin(), device.end(), u'/', kDeviceSeparator);
    return device.substr(0, device.rfind(kDeviceSeparator) + 1);
}

} // namespace app
