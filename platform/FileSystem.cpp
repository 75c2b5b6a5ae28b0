#include "FileSystem.h"
#include "FileFailure.h"
#include "FileIo.h"

#include "Text.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifferenceSeconds = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

fs::path EnvFolder(const char* variable, const fs::path& fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value && fs::path(value).is_absolute())
        return fs::path(value);
    return fallback;
}

} // namespace

FileTime ToFileTime(fs::file_time_type time)
{
    const auto system = fs::file_time_type::clock::to_sys(time);
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(
                           system.time_since_epoch())
                           .count();
    const std::int64_t since1601 = ticks + kEpochDifferenceSeconds * kTicksPerSecond;
    return since1601 < 0 ? 0 : static_cast<FileTime>(since1601);
}

fs::file_time_type FromFileTime(FileTime time)
{
    // A nanosecond file clock spans only about 1884 to 2261 once its own epoch
    // is taken into account; a time outside that (a damaged package can carry
    // any number) saturates instead of overflowing.
    constexpr std::int64_t kEarliestTicks = -27000000000000000LL; // 1970 minus about 85 years
    constexpr std::int64_t kLatestTicks = 92000000000000000LL;    // 1970 plus about 291 years
    const std::int64_t since1970 = time > static_cast<FileTime>(std::numeric_limits<std::int64_t>::max())
                                       ? kLatestTicks
                                       : static_cast<std::int64_t>(time) - kEpochDifferenceSeconds * kTicksPerSecond;
    const std::int64_t ticks = std::clamp(since1970, kEarliestTicks, kLatestTicks);
    const auto system =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>(ticks)));
    return fs::file_time_type::clock::from_sys(system);
}

FileTime CurrentFileTime()
{
    return ToFileTime(fs::file_time_type::clock::now());
}

std::optional<FileTime> GetModificationTime(const fs::path& path)
{
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    return ToFileTime(time);
}

bool SetModificationTime(const fs::path& path, FileTime time)
{
    std::error_code ec;
    fs::last_write_time(path, FromFileTime(time), ec);
    return !ec;
}

std::optional<FileTime> GetModificationTime(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    const auto since1970 =
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    const auto system = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
    return ToFileTime(fs::file_time_type::clock::from_sys(system));
}

bool SetModificationTime(int fd, FileTime time)
{
    const auto system = fs::file_time_type::clock::to_sys(FromFileTime(time));
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since1970);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = static_cast<time_t>(seconds.count());
    times[1].tv_nsec = static_cast<long>((since1970 - seconds).count());
    return ::futimens(fd, times) == 0;
}

bool SetReadOnly(int fd, bool readOnly)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    const mode_t mode = readOnly ? (status.st_mode & ~mode_t{S_IWUSR}) : (status.st_mode | S_IWUSR);
    return ::fchmod(fd, mode & 07777) == 0;
}

bool IsReadOnly(const fs::path& path)
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec)
        return false;
    return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool SetReadOnly(const fs::path& path, bool readOnly)
{
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_write, readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
    return !ec;
}

fs::path TempDirectory()
{
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec)
        dir = "/tmp";
    return dir;
}

std::optional<fs::path> CreateTempFile(const fs::path& folder, const char* prefix)
{
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return fs::path(buffer.data());
}

bool StillNamedBy(int fd, const fs::path& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

fs::path HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return fs::path(pw->pw_dir);
    return TempDirectory();
}

fs::path ConfigHome()
{
    return EnvFolder("XDG_CONFIG_HOME", HomeDirectory() / ".config");
}

std::vector<fs::path> ConfigDirs()
{
    std::vector<fs::path> folders;
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = value != nullptr ? value : "";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const fs::path folder(list.substr(0, colon));
        if (folder.is_absolute())
            folders.push_back(folder);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (folders.empty())
        folders.emplace_back("/etc/xdg");
    return folders;
}

fs::path StateHome()
{
    return EnvFolder("XDG_STATE_HOME", HomeDirectory() / ".local" / "state");
}

fs::path DataHome()
{
    return EnvFolder("XDG_DATA_HOME", HomeDirectory() / ".local" / "share");
}

fs::path CacheHome()
{
    return EnvFolder("XDG_CACHE_HOME", HomeDirectory() / ".cache");
}

namespace {

std::optional<fs::path> UserDirFromLine(std::string_view line, std::string_view name, const fs::path& home)
{
    // XDG_DOCUMENTS_DIR="$HOME/Documents": a quoted path, absolute or under $HOME.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    if (!line.starts_with(name) || line.substr(name.size(), 2) != "=\"")
        return std::nullopt;
    line.remove_prefix(name.size() + 2);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size() && !closed; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            value += line[++i]; // an escaped character stands for itself
        else if (line[i] == '"')
            closed = true;
        else
            value += line[i];
    }
    if (!closed)
        return std::nullopt;
    constexpr std::string_view kHome = "$HOME";
    if (value == kHome)
        return home;
    if (value.starts_with(kHome) && value[kHome.size()] == '/')
        return home / fs::path(value.substr(kHome.size())).relative_path();
    if (!value.empty() && value.front() == '/')
        return fs::path(value);
    return std::nullopt;
}

} // namespace

std::optional<fs::path> UserDir(const fs::path& userDirsFile, std::string_view name, const fs::path& home)
{
    const CUniqueFd fd(OpenRegularFileForReading(userDirsFile));
    if (!fd.IsOpen())
        return std::nullopt;
    // The file is a few lines; anything beyond 64 KiB is not one of them.
    std::string text(65536, '\0');
    text.resize(ReadAll(fd.Get(), text.data(), text.size()));
    std::optional<fs::path> found;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (const auto dir = UserDirFromLine(rest.substr(0, end), name, home))
            found = dir; // the last line of a name counts, as a shell's would
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return found;
}

fs::path DocumentsDirectory()
{
    const fs::path home = HomeDirectory();
    return EnvFolder("XDG_DOCUMENTS_DIR",
                     UserDir(ConfigHome() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR", home).value_or(home / "Documents"));
}

fs::path ExecutableDirectory()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

std::string CurrentUserName()
{
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::u16string ErrorText(int error)
{
    return FromUtf8(SystemReason(error));
}

std::optional<FileIdentity> IdentityOf(const fs::path& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    identity.node = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    identity.folder = S_ISDIR(info.stx_mode);
    return identity;
}

namespace {

// Keeps `fd` (opened with O_NONBLOCK) when it is a regular file, blocking
// again; closes it otherwise. `flags`: the status flags it was opened with,
// when known, which spares asking for them (a source is opened so for each
// file of a project); -1 when not known.
int KeepRegularFile(int fd, struct stat* status, int flags)
{
    if (fd < 0)
        return -1;
    struct stat own {};
    struct stat& seen = status != nullptr ? *status : own;
    int error = 0;
    if (::fstat(fd, &seen) != 0)
        error = errno;
    else if (!S_ISREG(seen.st_mode))
        error = S_ISDIR(seen.st_mode) ? EISDIR : EINVAL;
    else {
        // A regular file never makes a read or write wait anyway; the flag
        // goes so that nothing downstream sees EAGAIN.
        if (flags < 0)
            flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

FileStatus FileStatus::Of(const struct stat& status)
{
    return FileStatus{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::uint64_t>(status.st_size),
                      std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
                      std::int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec};
}

std::optional<FileStatus> StatusOf(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStatus::Of(status);
}

std::optional<FileStatus> StatusOf(int descriptor)
{
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStatus::Of(status);
}

std::int64_t WallClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int OpenRegularFileForReading(const fs::path& path, struct stat* status)
{
    // Of the flags a descriptor's status can change, only O_NONBLOCK is set.
    return KeepRegularFile(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), status, O_NONBLOCK);
}

int KeepOnlyRegularFile(int fd)
{
    return KeepRegularFile(fd, nullptr, -1);
}

namespace {

// The file `path` names once symbolic links in its last component are
// followed; a link to a file not made yet gives the path it points to.
// Nothing when the links go round in a circle or cannot be read.
std::optional<fs::path> FollowLinks(const fs::path& path)
{
    constexpr int kMaxHops = 40; // the kernel's own limit on a chain of links
    fs::path current = path;
    for (int hop = 0; hop <= kMaxHops; ++hop) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (ec || !fs::is_symlink(status))
            return current;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec)
            return std::nullopt;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

} // namespace

namespace {

// True when the file holds these very bytes and a write to it would succeed
// (its folder takes new files): saving it again would only cost a flush to
// the disk. A file that could not be written is still reported by the write.
bool HoldsAlready(const fs::path& path, const fs::path& folder, std::string_view data)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != data.size() || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    const CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen())
        return false;
    // Compared a piece at a time: a large file is never held twice.
    std::vector<char> piece(std::min<std::size_t>(data.size(), std::size_t{1} << 16));
    std::size_t done = 0;
    bool same = true;
    while (same && done < data.size()) {
        const std::size_t got = ReadAll(fd.Get(), piece.data(), std::min(piece.size(), data.size() - done));
        same = got > 0 && std::memcmp(piece.data(), data.data() + done, got) == 0;
        done += same ? got : 0;
    }
    return same && done == data.size();
}

} // namespace

bool WriteFileAtomically(const fs::path& linkOrFile, std::string_view data)
{
    // A link is kept: the rename replaces the file it leads to, as an editor's
    // save does, and the temporary file is made beside that file.
    const std::optional<fs::path> resolved = FollowLinks(linkOrFile);
    if (!resolved) {
        errno = ELOOP;
        return false;
    }
    const fs::path& path = *resolved;
    std::error_code ec;
    if (fs::exists(path, ec) && (fs::is_directory(path, ec) || IsReadOnly(path))) {
        errno = fs::is_directory(path, ec) ? EISDIR : EACCES;
        return false;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (HoldsAlready(path, folder, data))
        return true;
    const std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, data.data(), data.size());
    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones (mkstemp makes it private).
    struct stat existing {};
    if (ok && ::stat(path.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    else if (ok) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(name.data());
        errno = error;
    }
    return ok;
}

bool WriteFileOrDevice(const fs::path& path, std::string_view data)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return WriteFileAtomically(path, data);
    // A device or a FIFO is something else's, never to be replaced by a file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, data.data(), data.size());
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = error;
    return written && closed;
}

} // namespace platform
