/*
 * Keeps one heap block with a write end and a read cursor. Pushes turn values into bytes and
 * append them after making room with Reserve, the one place where the block is replaced by a
 * larger one; pops compare the request with Remaining before they move the cursor. The order 0 <=
 * m_readPos <= m_length <= m_capacity holds between calls, and the pointer arithmetic relies on
 * it. Replacing the block frees the old one, so an address taken from the buffer must not be used
 * after a push that may grow it.
 */
#include "packager/format/MemBuf.h"

#include "platform/ByteOrder.h"
#include "settings/Log.h"

#include <cstring>
#include <limits>
#include <new>

namespace packager {

namespace {

constexpr std::int32_t kDefaultIncrement = 1024;
// Lengths and positions are std::int32_t, so sums are formed in 64 bits and held against this
// limit before they are narrowed.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

std::int32_t CountWide(const char16_t* text)
{
    std::int64_t n = 0;
    while (text[n] != u'\0' && n < kMaxSize)
        ++n;
    return static_cast<std::int32_t>(n);
}

} // namespace

CMemBuf::CMemBuf(std::int32_t growIncrement) : m_growIncrement(growIncrement < 0 ? 0 : growIncrement) {}

void CMemBuf::Reset()
{
    // The cursor has to go back with the length; left behind, it would make Remaining negative.
    m_length = m_readPos = 0;
}

bool CMemBuf::Reserve(std::int32_t n)
{
    if (n < 0)
        return false;
    // Subtracting cannot overflow, while m_length + n could. A request for 0 succeeds even without
    // a block, so m_data may still be null afterwards.
    if (m_capacity - m_length >= n)
        return true;
    const std::int64_t increment = m_growIncrement == 0 ? kDefaultIncrement : m_growIncrement;
    // With length 1000, capacity 1024, increment 1024 and n = 100, the 24 free bytes are too few
    // and the new block gets 2124.
    std::int64_t wanted = std::int64_t{m_length} + increment + n;
    // The limit is tested without the increment: close to it the increment is cut down below, and
    // the call fails only when the bytes asked for do not fit.
    if (std::int64_t{m_length} + n > kMaxSize) {
        settings::LogError("MB::MakeRoom:Error resizing (%d %d %d)", m_capacity, m_length, n);
        return false;
    }
    if (wanted > kMaxSize)
        wanted = kMaxSize;
    // The old block stays in place until the new one exists, so a failed growth changes neither
    // contents nor positions.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(wanted)]);
    if (!block) {
        settings::LogError("MB::MakeRoom:Error resizing (%d %d %d)", m_capacity, m_length, n);
        return false;
    }
    if (m_length > 0)
        std::memcpy(block.get(), m_data.get(), static_cast<std::size_t>(m_length));
    m_data = std::move(block);
    m_capacity = static_cast<std::int32_t>(wanted);
    return true;
}

bool CMemBuf::Append(const void* bytes, std::int32_t n)
{
    // The arguments are checked before Reserve so that a bad call grows nothing. The bytes must
    // not lie in this buffer, because growing would free them before the copy.
    if (n < 0 || (n > 0 && bytes == nullptr) || !Reserve(n))
        return false;
    if (n > 0)
        std::memcpy(m_data.get() + m_length, bytes, static_cast<std::size_t>(n));
    m_length += n;
    return true;
}

bool CMemBuf::AppendBuffer(const CMemBuf& other)
{
    // Room is made before the other's bytes are read: when the other is this
    // buffer, growing moves the very block they are read from.
    const std::int32_t n = other.Length();
    if (!Reserve(n))
        return false;
    // When other is this buffer, the source is the first n bytes and the target starts at n, so
    // the two ranges do not overlap.
    if (n > 0)
        std::memcpy(m_data.get() + m_length, other.Data(), static_cast<std::size_t>(n));
    m_length += n;
    return true;
}

bool CMemBuf::SetReadPosition(std::int32_t position)
{
    // A position equal to the length is valid: it is where the cursor stands once everything has
    // been popped.
    if (position < 0 || position > m_length)
        return false;
    m_readPos = position;
    return true;
}

const std::uint8_t* CMemBuf::ReadPointer() const
{
    return m_data ? m_data.get() + m_readPos : nullptr;
}

std::int32_t CMemBuf::Remaining() const
{
    return m_data ? m_length - m_readPos : 0;
}

bool CMemBuf::PushByte(std::uint8_t value)
{
    return Append(&value, 1);
}

bool CMemBuf::PushShort(std::uint16_t value)
{
    // Both bytes go out in one Append, so a failure never leaves half a value: 0x1234 is stored as
    // 12 34 or not at all.
    std::uint8_t bytes[2];
    platform::StoreBe16(bytes, value);
    return Append(bytes, 2);
}

bool CMemBuf::PushLong(std::uint32_t value)
{
    std::uint8_t bytes[4];
    platform::StoreBe32(bytes, value);
    return Append(bytes, 4);
}

bool CMemBuf::PushWideString(const char16_t* text, std::int32_t count)
{
    if (text == nullptr)
        return false;
    if (count < 0)
        count = CountWide(text) + 1;
    if (count > (kMaxSize - 4) / 2 || count < 0)
        return false;
    if (count == 0)
        return PushLong(0); // a length and no text at all
    // A count given by the caller includes the last character, whatever it is, and no NUL is
    // forced: count 3 over "abc" writes 6 bytes ending in 'c'.
    return PushWide(std::u16string_view(text, static_cast<std::size_t>(count - 1)), text[count - 1]);
}

bool CMemBuf::PushWideString(std::u16string_view text)
{
    return PushWide(text, u'\0');
}

bool CMemBuf::PushWideString(std::span<const std::u16string_view> parts)
{
    return PushWide(parts, u'\0');
}

bool CMemBuf::PushWide(std::u16string_view text, char16_t last)
{
    return PushWide(std::span<const std::u16string_view>(&text, 1), last);
}

// Written straight from the parts: a header's property text runs to
// megabytes, not worth a copy joined and with its last character added.
bool CMemBuf::PushWide(std::span<const std::u16string_view> parts, char16_t last)
{
    std::size_t size = 0;
    for (const std::u16string_view part : parts)
        size += part.size();
    if (size + 1 > static_cast<std::size_t>((kMaxSize - 4) / 2))
        return false;
    const auto count = static_cast<std::int32_t>(size + 1);
    const std::int32_t bytes = count * 2;
    // Count and text are reserved together, so the PushLong below cannot run out of room and its
    // result needs no check.
    if (!Reserve(4 + bytes))
        return false;
    PushLong(static_cast<std::uint32_t>(bytes));
    // Taken after PushLong, which has moved m_length past the 4-byte count.
    std::uint8_t* out = m_data.get() + m_length;
    for (const std::u16string_view part : parts) {
        for (const char16_t c : part) {
            platform::StoreLe16(out, c);
            out += 2;
        }
    }
    out = m_data.get() + m_length;
    // For the text "ab", bytes is 6 and the last unit goes to offset 4.
    platform::StoreLe16(out + bytes - 2, last);
    m_length += bytes;
    return true;
}

bool CMemBuf::Take(std::int32_t n, const std::uint8_t*& bytes)
{
    if (n < 0 || Remaining() < n)
        return false;
    bytes = m_data.get() + m_readPos;
    m_readPos += n;
    return true;
}

bool CMemBuf::PopShort(std::uint16_t& value)
{
    const std::uint8_t* p = nullptr;
    if (!Take(2, p))
        return false;
    value = platform::LoadBe16(p);
    return true;
}

bool CMemBuf::PopLong(std::uint32_t& value)
{
    const std::uint8_t* p = nullptr;
    if (!Take(4, p))
        return false;
    value = platform::LoadBe32(p);
    return true;
}

bool CMemBuf::PopBlob(const std::uint8_t*& bytes, std::uint32_t& size)
{
    std::uint32_t n = 0;
    if (!PopLong(n))
        return false;
    // The count stays consumed when the blob itself is not there.
    if (n > static_cast<std::uint32_t>(Remaining()))
        return false;
    // The unsigned comparison above has refused any count beyond Remaining, so n fits the signed
    // cursor.
    bytes = m_data.get() + m_readPos;
    size = n;
    m_readPos += static_cast<std::int32_t>(n);
    return true;
}

bool CMemBuf::PopWideString(std::u16string& text)
{
    text.clear();
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (!PopBlob(bytes, size))
        return false;
    // The bound i + 1 < size ignores an odd last byte: a blob of 5 bytes gives the units at 0 and
    // 2. The cursor is already behind the whole blob, so stopping at a NUL does not leave it
    // inside.
    for (std::uint32_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(platform::LoadLe16(bytes + i));
        if (unit == u'\0')
            break;
        text.push_back(unit);
    }
    return true;
}

bool CMemBuf::PopWideString(char16_t* buffer, std::int32_t capacity, bool strict)
{
    if (buffer == nullptr || capacity <= 0)
        return false;
    const std::int32_t start = m_readPos;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (!PopBlob(bytes, size))
        return false;
    const std::uint64_t room = 2 * static_cast<std::uint64_t>(capacity);
    // The NUL counts too: capacity 4 gives room for 8 bytes, so "abc" with its NUL fits and "abcd"
    // with its NUL, 10 bytes, fails.
    if (strict && room < size) {
        // Puts the cursor just behind the count, as a failed PopBlob does.
        m_readPos = start + 4;
        return false;
    }
    const auto units = static_cast<std::int32_t>(std::min<std::uint64_t>(size, room) / 2);
    for (std::int32_t i = 0; i < units; ++i)
        buffer[i] = static_cast<char16_t>(platform::LoadLe16(bytes + 2 * i));
    // Always terminated, also when the blob held no NUL of its own.
    if (units < capacity)
        buffer[units] = u'\0';
    // Matters when the text was cut: "abcde" into capacity 4 copies four units, and the last
    // becomes NUL, leaving "abc".
    buffer[capacity - 1] = u'\0';
    return true;
}

} // namespace packager
