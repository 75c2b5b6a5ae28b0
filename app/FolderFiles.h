#pragma once
// The files of a folder tree as Add Folder takes them, and the device folder
// each one lands in.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Every file below `root`: a folder's subfolders are visited before the
// folder's own files, `root` last; within a folder, files come in the order
// the file system lists them. Links to folders are not followed. Empty when
// `root` cannot be read.
std::vector<std::filesystem::path> FilesOfFolderTree(const std::filesystem::path& root);

// The device folder of `file` below the added folder `root`: `destination`,
// then the file's folder relative to `root`, with device separators and a
// trailing backslash.
std::u16string DeviceFolderOf(std::u16string_view destination, const std::filesystem::path& root,
                              const std::filesystem::path& file);

} // namespace app
