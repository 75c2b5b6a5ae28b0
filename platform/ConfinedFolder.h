#pragma once
// Files and folders below one folder, reached without following symbolic
// links: every step opens the next name relative to the folder before it with
// O_NOFOLLOW, so a link already lying below the folder can lead a write
// neither out of it nor into the file the link points to, and a link swapped
// in between two steps is caught as well.

#include "platform/UniqueFd.h"

#include <sys/types.h>

#include <filesystem>

namespace platform {

class CConfinedFolder final {
public:
    enum class Step { Done, Missing, ThroughLink, NotAFolder, Failed };
    enum class Kind { Missing, File, Folder, Link, Other, Unknown };

    // Opens `folder` itself; links in its own path are followed, as the caller
    // chose it. False with errno set.
    bool Open(const std::filesystem::path& folder);
    bool IsOpen() const { return m_fd.IsOpen(); }
    // The host path of the folder this object stands in (for messages).
    const std::filesystem::path& Path() const { return m_path; }
    int Fd() const { return m_fd.Get(); }

    // Moves into the folder `name` (one component) below. A missing folder is
    // made when `create` is set (*created then tells so), else gives Missing.
    // ThroughLink when `name` is a symbolic link, NotAFolder when it is
    // something else; Failed (errno set) otherwise. The object stays where it
    // was unless Done.
    Step Descend(const std::filesystem::path& name, bool create, bool* created = nullptr);
    // The same, but `child` is opened there and this object stays where it is.
    Step OpenChild(const std::filesystem::path& name, bool create, CConfinedFolder& child,
                   bool* created = nullptr) const;

    // What `name` is in this folder, a link not followed.
    Kind KindOf(const std::filesystem::path& name) const;
    // Opens the regular file `name` in this folder (flags of open(2);
    // O_NOFOLLOW and O_CLOEXEC are added) without ever waiting. -1 with errno
    // set: ELOOP when `name` is a symbolic link, EISDIR for a folder, ENXIO or
    // EINVAL for a pipe or another file that is not regular.
    int OpenFile(const std::filesystem::path& name, int flags, mode_t mode = 0666) const;
    // Creates the file `name`, which must not exist yet, not even as a
    // link, and opens it for writing. Being new, it is a regular file, so
    // nothing more is checked. -1 with errno set (EEXIST when it exists).
    int CreateFile(const std::filesystem::path& name, mode_t mode = 0666) const;

private:
    CUniqueFd m_fd;
    std::filesystem::path m_path;
};

} // namespace platform
