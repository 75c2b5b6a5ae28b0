#pragma once
// Small file-system services: file times in the 100 ns units since 1601 that
// the package stores, the read-only attribute, temporary files, the XDG
// folders and the executable's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// 100 ns intervals since 1601-01-01 UTC.
using FileTime = std::uint64_t;

FileTime ToFileTime(std::filesystem::file_time_type time);
std::filesystem::file_time_type FromFileTime(FileTime time);
FileTime CurrentFileTime();

std::optional<FileTime> GetModificationTime(const std::filesystem::path& path);
bool SetModificationTime(const std::filesystem::path& path, FileTime time);

// The same through an open file descriptor, which names the file itself
// whatever happens to its path meanwhile.
std::optional<FileTime> GetModificationTime(int fd);
bool SetModificationTime(int fd, FileTime time);

// Read-only means the owner may not write.
bool IsReadOnly(const std::filesystem::path& path);
bool SetReadOnly(const std::filesystem::path& path, bool readOnly);
bool SetReadOnly(int fd, bool readOnly);

std::filesystem::path TempDirectory();
// Creates a new empty file "tmpXXXXXX" in `folder` and returns its path, or
// nullopt with errno set.
std::optional<std::filesystem::path> CreateTempFile(const std::filesystem::path& folder,
                                                    const char* prefix = "tmp");

std::filesystem::path HomeDirectory();
std::filesystem::path ConfigHome(); // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path StateHome();  // $XDG_STATE_HOME or ~/.local/state
std::filesystem::path DataHome();   // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path DocumentsDirectory(); // $XDG_DOCUMENTS_DIR or ~/Documents
std::filesystem::path ExecutableDirectory();
std::string CurrentUserName();

// Writes `data` to `path` through a temporary file in the same folder and a
// rename, so the old file stays whole when anything fails. A symbolic link
// stays a link: the file it leads to is the one replaced (or made).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data);

} // namespace platform
