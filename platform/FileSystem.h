#pragma once
// Small file-system services: file times in the 100 ns units since 1601 that
// the package stores, the read-only attribute, temporary files, the XDG
// folders and the executable's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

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
std::optional<std::filesystem::path> CreateTempFile(const std::filesystem::path& folder, const char* prefix = "tmp");

// What an errno value means, in words ("No space left on device").
std::u16string ErrorText(int error);

// True when the open `fd` is still the file that `path` names (not a link):
// a lock file's holder may remove it between another's open and its lock.
bool StillNamedBy(int fd, const std::filesystem::path& path);

std::filesystem::path HomeDirectory();
std::filesystem::path ConfigHome(); // $XDG_CONFIG_HOME or ~/.config
// The machine-wide configuration folders, most important first: the absolute
// folders of $XDG_CONFIG_DIRS (":" between them), or /etc/xdg.
std::vector<std::filesystem::path> ConfigDirs();
std::filesystem::path StateHome(); // $XDG_STATE_HOME or ~/.local/state
std::filesystem::path DataHome();  // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path CacheHome(); // $XDG_CACHE_HOME or ~/.cache
// $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of the XDG user folders
// ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Documents
std::filesystem::path DocumentsDirectory();
// The folder `name` ("XDG_DOCUMENTS_DIR") of an XDG user folders file, its
// "$HOME" taken as `home`; nothing when the file does not name it.
std::optional<std::filesystem::path> UserDir(const std::filesystem::path& userDirsFile, std::string_view name,
                                             const std::filesystem::path& home);
std::filesystem::path ExecutableDirectory();
std::string CurrentUserName();

// What a path names on disk, without following a final symbolic link: two
// equal identities are the same file or folder, whatever the paths say. The
// birth time (where the file system keeps one) tells a new object apart from
// a removed one whose node number was reused.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    std::int64_t bornSeconds = 0; // 0 when unknown
    std::uint32_t bornNanoseconds = 0;
    bool folder = false; // a real folder, not a link to one
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// What a file's status says of its contents: the same file (device, node)
// with the same size and times. Changing the contents changes the change
// time, which no program can set.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStatus&) const = default;

    static FileStatus Of(const struct stat& status);
};
// The status of the regular file `path` (links followed); nothing for
// anything else.
std::optional<FileStatus> StatusOf(const std::filesystem::path& path);
// The same for the file open on `descriptor`.
std::optional<FileStatus> StatusOf(int descriptor);
// The time of the clock file times are taken from, in nanoseconds.
std::int64_t WallClockNs();

// A file's status (size, times) shows every change to it only once its last
// change is this much older than the moment the status was taken: some file
// systems keep whole seconds, and the others take their times from a clock
// that moves in ticks of up to 10 ms. A change in the same second (or tick)
// as a read of the file would not show.
inline constexpr std::int64_t kStatusSettledNs = 1'000'000'000;

// Opens a regular file for reading and never waits doing so: a pipe, a
// device or a folder is refused (errno EISDIR for a folder, EINVAL for the
// others), where a plain open of a pipe would block until someone writes.
// The descriptor, or -1 with errno set; `status`, when given, gets the
// file's status as it was opened.
int OpenRegularFileForReading(const std::filesystem::path& path, struct stat* status = nullptr);
// Takes a descriptor opened with O_NONBLOCK: keeps it (blocking again) when it
// is a regular file, else closes it and gives -1 with errno EISDIR for a
// folder and EINVAL for anything else. -1 stays -1.
int KeepOnlyRegularFile(int fd);

// Writes `data` to `path` through a temporary file in the same folder and a
// rename, so the old file stays whole when anything fails (false, errno set). A symbolic link
// stays a link: the file it leads to is the one replaced (or made). A file
// that already holds `data`, in a folder that could take the new one, is
// left as it is.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data);

// Writes `data` as a shell's ">" would to a target that exists and is not a
// regular file or a folder (a device, a FIFO): opened for writing and written
// in place, so that it stays what it is. Anything else goes through
// WriteFileAtomically. False (errno set) when it fails.
bool WriteFileOrDevice(const std::filesystem::path& path, std::string_view data);

} // namespace platform
