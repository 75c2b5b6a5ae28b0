#include "packager/OutputFile.h"

#include "packager/PackageFormat.h"
#include "platform/Path.h"

#include <filesystem>

namespace packager {

COutputFile::~COutputFile()
{
    if (m_committed || m_partial.empty())
        return;
    m_file.Close();
    std::error_code ec;
    std::filesystem::remove(platform::ToFsPath(m_partial), ec);
}

bool COutputFile::Open(std::u16string_view target)
{
    m_target = target;
    m_partial = m_target + u".part";
    m_committed = false;
    return m_file.Open(m_partial, "wb");
}

int COutputFile::Commit()
{
    if (!m_file.IsOpen())
        return PKG_E_WRITE;
    if (!m_file.Close())
        return PKG_E_WRITE;
    std::error_code ec;
    std::filesystem::rename(platform::ToFsPath(m_partial), platform::ToFsPath(m_target), ec);
    if (ec)
        return PKG_E_CREATE;
    m_committed = true;
    return PKG_OK;
}

} // namespace packager
