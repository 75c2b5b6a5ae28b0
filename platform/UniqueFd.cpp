/*
 * Passes a descriptor between owners so that one object at a time has to close it.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

namespace platform {

CUniqueFd& CUniqueFd::operator=(CUniqueFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int CUniqueFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void CUniqueFd::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool CUniqueFd::Close()
{
    // Release clears the member first, so the destructor cannot close the descriptor again.
    return m_fd < 0 || ::close(Release()) == 0;
}

} // namespace platform
