/*
 * Carries one output from creation to its final name. Open creates the partial file and arms its
 * removal on a signal, the caller writes through File(), and Commit closes it, renames it and
 * disarms that removal. The destructor undoes whatever was not committed, going by m_partial and
 * m_committed.
 */
#include "packager/build/OutputFile.h"

#include "packager/format/PackageFormat.h"
#include "platform/FileTransfer.h"
#include "platform/Path.h"
#include "settings/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace packager {

namespace fs = std::filesystem;

COutputFile::~COutputFile()
{
    if (m_replaced >= 0)
        ::close(m_replaced);
    // m_partial is set only once Open has created a file, so a failed Open removes nothing here.
    if (m_committed || m_partial.empty())
        return;
    m_file.Close();
    std::error_code ec;
    fs::remove(platform::ToFsPath(m_partial), ec);
}

bool COutputFile::Open(std::u16string_view target)
{
    m_target = target;
    m_partial.clear();
    m_committed = false;
    m_onSignal.reset();
    m_failure.reset();
    const fs::path targetPath = platform::ToFsPath(target);
    fs::path partial = targetPath;
    partial += ".part";
    int fd = platform::CreateNewFile(partial);
    if (fd < 0 && errno == EEXIST) {
        // Left by a build that was killed, or planted: not ours to touch.
        fs::path stem = targetPath;
        stem += ".";
        if (const auto unique = platform::CreateUniqueFile(stem, ".part")) {
            fd = unique->first;
            partial = unique->second;
        }
    }
    if (fd < 0) {
        // Saved before logging, which may change errno, and put back for the caller.
        const int error = errno;
        settings::LogError("SF::Open: Error (%d) opening file \"%s\"", error, partial.string().c_str());
        m_failure = platform::FileFailure{partial, error};
        errno = error;
        return false;
    }
    m_partial = platform::FromFsPath(partial);
    m_onSignal = std::make_unique<platform::CRemoveOnSignal>(partial);
    return m_file.Adopt(fd, m_partial);
}

int COutputFile::Commit()
{
    if (!m_file.IsOpen())
        return PKG_E_WRITE;
    if (!m_file.Close())
        return PKG_E_WRITE;
    // The package this one replaces is held open across the rename, so that
    // freeing its blocks need not happen in the rename itself.
    const fs::path target = platform::ToFsPath(m_target);
    // O_NONBLOCK keeps a pipe under the target's name from stalling the open; a symbolic link
    // fails it and counts as nothing replaced.
    int replaced = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (struct stat status{}; replaced >= 0 && (::fstat(replaced, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(replaced);
        replaced = -1;
    }
    std::error_code ec;
    fs::rename(platform::ToFsPath(m_partial), target, ec);
    if (ec) {
        if (replaced >= 0)
            ::close(replaced);
        // Failure() prefers m_failure, so setting it here would hide an earlier failure of the
        // file itself.
        if (!m_file.Failure())
            m_failure = platform::FileFailure{target, ec.value()};
        return PKG_E_CREATE;
    }
    m_replaced = replaced;
    m_committed = true;
    m_onSignal.reset();
    return PKG_OK;
}

int COutputFile::TakeReplaced()
{
    // Clearing the member hands the descriptor to the caller: the destructor no longer closes it,
    // and a second call gives -1.
    const int fd = m_replaced;
    m_replaced = -1;
    return fd;
}

} // namespace packager
