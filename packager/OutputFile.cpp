#include "packager/OutputFile.h"

#include "packager/PackageFormat.h"
#include "platform/FileTransfer.h"
#include "platform/Path.h"
#include "settings/Log.h"

#include <cerrno>
#include <filesystem>

namespace packager {

namespace fs = std::filesystem;

COutputFile::~COutputFile()
{
    if (m_committed || m_partial.empty())
        return;
    // Closed before the removal; the error_code form keeps a failed removal from throwing here.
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
    std::error_code ec;
    fs::rename(platform::ToFsPath(m_partial), platform::ToFsPath(m_target), ec);
    if (ec) {
        if (!m_file.Failure())
            m_failure = platform::FileFailure{platform::ToFsPath(m_target), ec.value()};
        return PKG_E_CREATE;
    }
    m_committed = true;
    m_onSignal.reset();
    return PKG_OK;
}

} // namespace packager
