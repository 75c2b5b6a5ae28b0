#include "app/ProjectFileState.h"

#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

std::optional<CProjectFileState::HELD>
CProjectFileState::HeldOf(const std::u16string& path, const std::optional<platform::ContentFingerprint>& bytes)
{
    const std::int64_t taken = platform::WallClockNs();
    const std::optional<platform::FileStatus> status = platform::StatusOf(platform::ToFsPath(path));
    if (!status || !bytes)
        return std::nullopt;
    return HELD{*status, taken, *bytes};
}

void CProjectFileState::Take(const std::u16string& path, const std::optional<platform::ContentFingerprint>& bytes)
{
    if (path != m_path) {
        m_openMarker.Release();
        m_markedPath.clear();
    }
    m_path = path;
    m_held = HeldOf(m_path, bytes);
    m_diskBytes = bytes;
    m_error = 0;
}

void CProjectFileState::Forget()
{
    m_path.clear();
    m_held.reset();
    m_diskBytes.reset();
    m_openMarker.Release();
    m_markedPath.clear();
}

bool CProjectFileState::Write(const model::CProject& project)
{
    platform::ContentFingerprint written;
    const bool saved = model::WriteProjectFile(platform::ToFsPath(m_path), project, &written);
    m_error = saved ? 0 : errno;
    m_held = saved ? HeldOf(m_path, written) : std::nullopt;
    if (saved)
        m_diskBytes = written;
    return saved;
}

// Unsaved changes stay unsaved, waiting for the user's own save: then only
// the counters go into the file as it is. So do they into a file another
// program changed meanwhile, which keeps that change for the next save to
// ask about.
bool CProjectFileState::WriteCounters(const model::CProject& project, bool whole)
{
    const bool changedBehind = Behind().has_value();
    if (whole && !changedBehind)
        return Write(project);
    const fs::path path = platform::ToFsPath(m_path);
    bool saved = false;
    platform::ContentFingerprint written;
    model::CProject onDisk;
    model::ProjectReadReport report;
    model::ReadProjectFile(path, onDisk, nullptr, &report);
    errno = EINVAL;
    // A file that no longer reads whole would lose what it holds beyond the record.
    if (onDisk.IsComplete() && report.IsWhole()) {
        onDisk.Build = project.Build;
        onDisk.Wrap = project.Wrap;
        onDisk.TotalFileSize = project.TotalFileSize;
        onDisk.TotalPackageSize = project.TotalPackageSize;
        saved = model::WriteProjectFile(path, onDisk, &written);
        m_held.reset(); // the file is behind the project held here
        if (saved && !changedBehind)
            m_diskBytes = written; // only our own counters differ from what was known
    }
    m_error = saved ? 0 : errno;
    return saved;
}

std::u16string CProjectFileState::ErrorText() const
{
    std::u16string text = res::FormatString(res::IDS_ERROR_SAVING_PROJECT, m_path);
    if (m_error != 0)
        text += u" " + platform::ErrorText(m_error) + u".";
    return text;
}

// A project of many entries takes a while to write.
bool CProjectFileState::CouldBeLeftAsItIs() const
{
    if (!IsAsHeld())
        return false;
    const fs::path path = platform::ToFsPath(m_path);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The file is still the one this document last read or wrote.
bool CProjectFileState::IsAsHeld() const
{
    if (!m_held)
        return false;
    const fs::path path = platform::ToFsPath(m_path);
    if (platform::StatusOf(path) != m_held->status)
        return false;
    // A file changed just before its status was taken could have changed
    // again since without its status showing it: then only its bytes tell
    // (reading them costs far less than writing the project to compare).
    const bool settled = m_held->status.changedNs <= m_held->takenNs - platform::kStatusSettledNs;
    return settled || platform::FingerprintOfFile(path) == m_held->bytes;
}

bool CProjectFileState::Vanished() const
{
    std::error_code ec;
    return m_diskBytes && fs::symlink_status(platform::ToFsPath(m_path), ec).type() == fs::file_type::not_found;
}

std::optional<FileBehind> CProjectFileState::Behind() const
{
    if (!m_diskBytes)
        return std::nullopt; // never read or written here: nobody else's
    if (Vanished())
        return FileBehind::Vanished;
    if (IsAsHeld())
        return std::nullopt;
    const auto now = platform::FingerprintOfFile(platform::ToFsPath(m_path));
    if (now && *now != *m_diskBytes)
        return FileBehind::Changed;
    return std::nullopt;
}

bool CProjectFileState::MarkOpen()
{
    if (!m_marksOpenProjects || m_path == m_markedPath)
        return false;
    m_markedPath = m_path;
    return m_openMarker.Acquire(platform::ToFsPath(m_path + u".open")) == platform::COpenMarker::Others::Present;
}

} // namespace app
