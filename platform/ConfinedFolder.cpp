#include "ConfinedFolder.h"

#include "FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A single name: no separator, not empty, not "." or "..", which would step
// sideways or out instead of down.
bool IsOneComponent(const fs::path& name)
{
    const std::string text = name.string();
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

} // namespace

bool CConfinedFolder::Open(const fs::path& folder)
{
    m_fd.Reset(::open(folder.c_str(), kFolderFlags));
    m_path = m_fd.IsOpen() ? folder : fs::path();
    return m_fd.IsOpen();
}

CConfinedFolder::Step CConfinedFolder::Descend(const fs::path& name, bool create, bool* created)
{
    CConfinedFolder child;
    const Step step = OpenChild(name, create, child, created);
    if (step == Step::Done)
        *this = std::move(child);
    return step;
}

CConfinedFolder::Step CConfinedFolder::OpenChild(const fs::path& name, bool create, CConfinedFolder& child,
                                                 bool* created) const
{
    if (created != nullptr)
        *created = false;
    if (!IsOneComponent(name)) {
        errno = EINVAL;
        return Step::Failed;
    }
    int fd = ::openat(m_fd.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && !create)
        return Step::Missing;
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(m_fd.Get(), name.c_str(), 0777) == 0) {
            if (created != nullptr)
                *created = true;
        } else if (errno != EEXIST) {
            return Step::Failed;
        }
        // Whatever stands there now (made by us, or by someone in between) is
        // opened under the same rules.
        fd = ::openat(m_fd.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) {
            const Kind kind = KindOf(name);
            errno = error;
            if (kind == Kind::Link)
                return Step::ThroughLink;
            if (kind != Kind::Folder)
                return Step::NotAFolder;
        }
        return Step::Failed;
    }
    child.m_fd.Reset(fd);
    child.m_path = m_path / name;
    return Step::Done;
}

CConfinedFolder::Kind CConfinedFolder::KindOf(const fs::path& name) const
{
    struct stat status {};
    if (::fstatat(m_fd.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    if (S_ISLNK(status.st_mode))
        return Kind::Link;
    if (S_ISDIR(status.st_mode))
        return Kind::Folder;
    if (S_ISREG(status.st_mode))
        return Kind::File;
    return Kind::Other;
}

int CConfinedFolder::OpenFile(const fs::path& name, int flags, mode_t mode) const
{
    if (!IsOneComponent(name)) {
        errno = EINVAL;
        return -1;
    }
    // Never waits: a pipe without a reader fails the open for writing, and
    // one with a reader, like every other file that is not regular, is
    // refused once open.
    return KeepOnlyRegularFile(::openat(m_fd.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode));
}

int CConfinedFolder::CreateFile(const fs::path& name, mode_t mode) const
{
    if (!IsOneComponent(name)) {
        errno = EINVAL;
        return -1;
    }
    return ::openat(m_fd.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

} // namespace platform
