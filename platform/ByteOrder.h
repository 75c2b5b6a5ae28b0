#pragma once
// Numbers to and from bytes at any address: little-endian and big-endian
// loads and stores of 16, 32 and 64 bits, and loads in the machine's own
// order for code that compares or hashes bytes a word at a time. The files
// this program writes fix their byte order; these are the one place that
// order is spelled out. Written byte by byte, which compilers turn into a
// single load or store (and a swap where the order differs).

#include <cstdint>
#include <cstring>

namespace platform {

inline std::uint16_t LoadLe16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t LoadLe32(const std::uint8_t* in)
{
    return std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) |
           (std::uint32_t{in[3]} << 24);
}

inline std::uint64_t LoadLe64(const std::uint8_t* in)
{
    return std::uint64_t{LoadLe32(in)} | (std::uint64_t{LoadLe32(in + 4)} << 32);
}

inline void StoreLe16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void StoreLe64(std::uint8_t* out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint16_t LoadBe16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

inline std::uint32_t LoadBe32(const std::uint8_t* in)
{
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
           std::uint32_t{in[3]};
}

inline void StoreBe16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

inline void StoreBe32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}

// In the machine's own order: for comparing and hashing, never for a file.
inline std::uint32_t LoadNative32(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    std::memcpy(&value, in, sizeof value);
    return value;
}

inline std::uint64_t LoadNative64(const std::uint8_t* in)
{
    std::uint64_t value = 0;
    std::memcpy(&value, in, sizeof value);
    return value;
}

} // namespace platform
