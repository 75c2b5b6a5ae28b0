#pragma once
// Growable byte buffer with a write end and a read cursor. The packager
// assembles and takes apart every structure of a package with it.
//
// Integers travel big-endian. A wide string carries a big-endian u32 byte
// count in front and keeps its UTF-16 code units little-endian (the length
// prefix is big-endian, the characters are not swapped).
//
// No operation throws. Pops check the remaining byte count before they touch
// anything, so untrusted input can be popped safely: a failed pop returns
// false and leaves the read position where it was (a blob pop keeps its
// 4-byte count consumed).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace packager {

class CMemBuf final {
public:
    // growIncrement: extra bytes added on every growth; 0 stands for 1024.
    explicit CMemBuf(std::int32_t growIncrement = 0);
    // A buffer is filled and read where it stands; nothing copies one.
    CMemBuf(const CMemBuf&) = delete;
    CMemBuf& operator=(const CMemBuf&) = delete;

    // Forgets the bytes but keeps the block for reuse.
    void Reset();

    // Makes room for n more bytes after the write end.
    bool Reserve(std::int32_t n);
    bool Append(const void* bytes, std::int32_t n);
    // Appends the other buffer (it may be this one) from offset 0, whatever
    // its read position.
    bool AppendBuffer(const CMemBuf& other);

    const std::uint8_t* Data() const { return m_data.get(); }
    std::int32_t Length() const { return m_length; }
    std::int32_t Capacity() const { return m_capacity; }
    std::int32_t ReadPosition() const { return m_readPos; }
    // Moves the cursor; false (and unchanged) outside 0..Length.
    bool SetReadPosition(std::int32_t position);
    // Address of the next unread byte (nullptr without a block) and how many remain.
    const std::uint8_t* ReadPointer() const;
    std::int32_t Remaining() const;

    bool PushByte(std::uint8_t value);
    bool PushShort(std::uint16_t value);
    bool PushLong(std::uint32_t value);
    // count < 0: the characters up to the NUL plus the NUL itself.
    bool PushWideString(const char16_t* text, std::int32_t count = -1);
    // The whole view followed by a NUL code unit.
    bool PushWideString(std::u16string_view text);
    // The parts one after another as one string, followed by a NUL code unit.
    bool PushWideString(std::span<const std::u16string_view> parts);

    bool PopShort(std::uint16_t& value);
    bool PopLong(std::uint32_t& value);
    // A u32 byte count and that many bytes; `bytes` points into the buffer and
    // stays valid until the buffer is changed.
    bool PopBlob(const std::uint8_t*& bytes, std::uint32_t& size);
    // The code units of the blob up to the first NUL or the blob's end.
    bool PopWideString(std::u16string& text);
    // Copies at most `capacity` - 1 characters and a NUL. When strict, a blob
    // longer than the buffer fails instead of being cut.
    bool PopWideString(char16_t* buffer, std::int32_t capacity, bool strict);

private:
    // The length in bytes, then `text` and `last` as little-endian UTF-16.
    bool PushWide(std::u16string_view text, char16_t last);
    bool PushWide(std::span<const std::u16string_view> parts, char16_t last);
    bool Take(std::int32_t n, const std::uint8_t*& bytes);

    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_capacity = 0;
    std::int32_t m_length = 0;
    std::int32_t m_readPos = 0;
    std::int32_t m_growIncrement = 0;
};

} // namespace packager
