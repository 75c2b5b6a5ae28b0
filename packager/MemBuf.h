#pragma once
// Growable byte buffer with a write end and a read cursor. The packager
// assembles and takes apart every structure of a package with it.
//
// Integers travel big-endian; strings carry a big-endian u32 byte count in
// front. Wide strings keep their UTF-16 code units little-endian (the length
// prefix is big-endian, the characters are not swapped).
//
// No operation throws. Pops check the remaining byte count before they touch
// anything, so untrusted input can be popped safely: a failed pop returns
// false and leaves the read position where it was (a blob pop keeps its
// 4-byte count consumed).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

// A 16-byte identifier: u32, u16, u16 big-endian, then 8 bytes as they are.
struct GUID16 final {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    bool operator==(const GUID16&) const = default;
};

class CMemBuf final {
public:
    // growIncrement: extra bytes added on every growth; 0 stands for 1024.
    explicit CMemBuf(std::int32_t growIncrement = 0);
    CMemBuf(const CMemBuf& other);
    CMemBuf& operator=(const CMemBuf& other);
    CMemBuf(CMemBuf&& other) noexcept;
    CMemBuf& operator=(CMemBuf&& other) noexcept;
    ~CMemBuf() = default;

    // Frees the block; capacity, length and read position become 0.
    void Clear();
    // Forgets the bytes but keeps the block for reuse.
    void Reset();

    // Makes room for n more bytes after the write end.
    bool Reserve(std::int32_t n);
    bool Append(const void* bytes, std::int32_t n);
    // Appends the other buffer from offset 0, whatever its read position.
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
    bool PushString(const char* text, std::int32_t count = -1);
    // Converts `count` UTF-16 units to UTF-8 (count < 0: up to and including
    // the NUL). Fails when the conversion yields no byte.
    bool PushUtf8(const char16_t* text, std::int32_t count = -1);
    bool PushVarUInt(std::uint32_t value);
    bool PushGuid(const GUID16& guid);

    bool PopByte(std::uint8_t& value);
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
    bool PopString(std::string& text);
    // Converts the UTF-8 blob to UTF-16 into buffer (characters + NUL). When it
    // does not fit, the read position is restored, *needed gets the capacity
    // required and false is returned.
    bool PopUtf8(char16_t* buffer, std::int32_t capacity, std::int32_t* needed = nullptr);
    bool PopUtf8(std::u16string& text);
    bool PopVarUInt(std::uint32_t& value);
    bool PopGuid(GUID16& guid);
    // Copies n bytes into a caller block of `capacity` bytes; a block that is too
    // small fails and logs.
    bool PopData(std::int32_t n, void* destination, std::int32_t capacity);
    // Copies n bytes into a vector, which grows as needed.
    bool PopData(std::int32_t n, std::vector<std::uint8_t>& destination);

    // Frames: a u32 big-endian total length (counting its own 4 bytes) at offset 0.
    // True when a whole frame is present. A length of 0 is no frame and keeps
    // the bytes; a length that cannot be a frame (negative, or 1 to 3, shorter
    // than its own prefix) empties the buffer.
    bool HasFrame();
    // Moves the first frame into `destination` (with or without its 4-byte
    // prefix) and the remaining bytes to the front. *size gets the bytes copied.
    bool PopFrame(void* destination, std::int32_t capacity, bool withPrefix,
                  std::int32_t* size = nullptr);
    // Overwrites a u32 big-endian at `offset` (only inside the written bytes).
    bool PokeLong(std::int32_t offset, std::uint32_t value);
    // Drops the bytes before the read position.
    void DiscardRead();

private:
    bool Take(std::int32_t n, const std::uint8_t*& bytes);

    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_capacity = 0;
    std::int32_t m_length = 0;
    std::int32_t m_readPos = 0;
    std::int32_t m_savedReadPos = -1;
    std::int32_t m_growIncrement = 0;
};

} // namespace packager
