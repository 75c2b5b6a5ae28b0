#pragma once
// A file descriptor owned by one object and closed with it.

namespace platform {

class CUniqueFd final {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_fd(fd) {}
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept;
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    ~CUniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor over; this object no longer closes it.
    int Release();
    void Reset(int fd = -1);
    // Closes the descriptor now, for a caller that must know how the close
    // went (a full disk may show only there): false with errno set.
    bool Close();

private:
    int m_fd = -1;
};

} // namespace platform
