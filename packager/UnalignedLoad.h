#pragma once
// Numbers read from bytes at any address, in the machine's own byte order:
// the encoders compare and hash strings a word at a time.

#include <cstdint>
#include <cstring>

namespace packager {

inline std::uint32_t Load32(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline std::uint64_t Load64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace packager
