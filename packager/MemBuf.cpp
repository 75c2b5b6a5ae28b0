#include "packager/MemBuf.h"

#include "settings/Log.h"
#include "platform/Text.h"

#include <cstring>
#include <limits>
#include <new>

namespace packager {

namespace {

constexpr std::int32_t kDefaultIncrement = 1024;
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::int32_t CountWide(const char16_t* text)
{
    std::int64_t n = 0;
    while (text[n] != u'\0' && n < kMaxSize)
        ++n;
    return static_cast<std::int32_t>(n);
}

} // namespace

CMemBuf::CMemBuf(std::int32_t growIncrement) : m_growIncrement(growIncrement < 0 ? 0 : growIncrement) {}

CMemBuf::CMemBuf(const CMemBuf& other) : m_growIncrement(other.m_growIncrement)
{
    AppendBuffer(other);
}

CMemBuf& CMemBuf::operator=(const CMemBuf& other)
{
    if (this != &other) {
        Clear();
        m_growIncrement = other.m_growIncrement;
        AppendBuffer(other);
    }
    return *this;
}

CMemBuf::CMemBuf(CMemBuf&& other) noexcept
    : m_data(std::move(other.m_data)), m_capacity(other.m_capacity), m_length(other.m_length),
      m_readPos(other.m_readPos), m_savedReadPos(other.m_savedReadPos),
      m_growIncrement(other.m_growIncrement)
{
    other.Clear();
}

CMemBuf& CMemBuf::operator=(CMemBuf&& other) noexcept
{
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_capacity = other.m_capacity;
        m_length = other.m_length;
        m_readPos = other.m_readPos;
        m_savedReadPos = other.m_savedReadPos;
        m_growIncrement = other.m_growIncrement;
        other.Clear();
    }
    return *this;
}

void CMemBuf::Clear()
{
    m_data.reset();
    m_capacity = m_length = m_readPos = 0;
    m_savedReadPos = -1;
}

void CMemBuf::Reset()
{
    m_length = m_readPos = 0;
    m_savedReadPos = -1;
}

// Makes room for n bytes beyond the present length, not for n in total. A negative n is refused.
bool CMemBuf::Reserve(std::int32_t n)
{
    if (n < 0)
        return false;
    if (m_capacity - m_length >= n)
        return true;
    const std::int64_t increment = m_growIncrement == 0 ? kDefaultIncrement : m_growIncrement;
    // The increment comes on top of the request: length 100, n 50 and an increment of 1024 give a
    // block of 1174 bytes.
    std::int64_t wanted = std::int64_t{m_length} + increment + n;
    // Only the bytes really needed can fail the limit; the extra increment is merely cut to fit
    // below.
    if (std::int64_t{m_length} + n > kMaxSize) {
        settings::LogError("MB::MakeRoom:Error resizing (%d %d %d)", m_capacity, m_length, n);
        return false;
    }
    if (wanted > kMaxSize)
        wanted = kMaxSize;
    // The old block stays in place until the new one is filled, so a failed allocation leaves
    // contents and capacity as they were.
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

// The bytes must not lie in this buffer: Reserve may free the block they are in before they are
// copied. AppendBuffer handles that case.
bool CMemBuf::Append(const void* bytes, std::int32_t n)
{
    if (n < 0 || (n > 0 && bytes == nullptr) || !Reserve(n))
        return false;
    if (n > 0)
        std::memcpy(m_data.get() + m_length, bytes, static_cast<std::size_t>(n));
    m_length += n;
    return true;
}

bool CMemBuf::AppendBuffer(const CMemBuf& other)
{
    if (&other == this) {
        const CMemBuf copy(other);
        return Append(copy.Data(), copy.Length());
    }
    return Append(other.Data(), other.Length());
}

bool CMemBuf::SetReadPosition(std::int32_t position)
{
    // The length itself is allowed and means that nothing is left to read.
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
    // High byte first: 0x1234 is written as 12 34.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return Append(bytes, 2);
}

bool CMemBuf::PushLong(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return Append(bytes, 4);
}

bool CMemBuf::PushWideString(const char16_t* text, std::int32_t count)
{
    if (text == nullptr)
        return false;
    if (count < 0)
        count = CountWide(text) + 1;
    if (count > (kMaxSize - 4) / 2)
        return false;
    const std::int32_t bytes = count * 2;
    if (!Reserve(4 + bytes))
        return false;
    PushLong(static_cast<std::uint32_t>(bytes));
    std::uint8_t* out = m_data.get() + m_length;
    for (std::int32_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    m_length += bytes;
    return true;
}

bool CMemBuf::PushWideString(std::u16string_view text)
{
    const std::u16string terminated = std::u16string(text) + u'\0';
    if (terminated.size() > static_cast<std::size_t>((kMaxSize - 4) / 2))
        return false;
    return PushWideString(terminated.data(), static_cast<std::int32_t>(terminated.size()));
}

bool CMemBuf::PushString(const char* text, std::int32_t count)
{
    if (text == nullptr)
        return false;
    if (count < 0) {
        const std::size_t n = std::strlen(text) + 1;
        if (n > static_cast<std::size_t>(kMaxSize - 4))
            return false;
        count = static_cast<std::int32_t>(n);
    }
    if (count > kMaxSize - 4 || !Reserve(4 + count))
        return false;
    PushLong(static_cast<std::uint32_t>(count));
    return Append(text, count);
}

bool CMemBuf::PushUtf8(const char16_t* text, std::int32_t count)
{
    if (text == nullptr)
        return false;
    if (count < 0)
        count = CountWide(text) + 1;
    const std::string utf8 = platform::ToUtf8(std::u16string_view(text, static_cast<std::size_t>(count)));
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(kMaxSize - 4))
        return false;
    const auto n = static_cast<std::int32_t>(utf8.size());
    if (!Reserve(4 + n))
        return false;
    PushLong(static_cast<std::uint32_t>(n));
    return Append(utf8.data(), n);
}

bool CMemBuf::PushVarUInt(std::uint32_t value)
{
    std::uint8_t bytes[5];
    std::int32_t n = 0;
    while (value >= 0x80) {
        bytes[n++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    bytes[n++] = static_cast<std::uint8_t>(value);
    return Append(bytes, n);
}

bool CMemBuf::PushGuid(const GUID16& guid)
{
    return Reserve(16) && PushLong(guid.Data1) && PushShort(guid.Data2) && PushShort(guid.Data3) &&
           Append(guid.Data4, 8);
}

bool CMemBuf::Take(std::int32_t n, const std::uint8_t*& bytes)
{
    // On failure neither the position nor the caller's pointer changes.
    if (n < 0 || Remaining() < n)
        return false;
    bytes = m_data.get() + m_readPos;
    m_readPos += n;
    return true;
}

bool CMemBuf::PopByte(std::uint8_t& value)
{
    const std::uint8_t* p = nullptr;
    if (!Take(1, p))
        return false;
    value = p[0];
    return true;
}

bool CMemBuf::PopShort(std::uint16_t& value)
{
    const std::uint8_t* p = nullptr;
    if (!Take(2, p))
        return false;
    value = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    return true;
}

bool CMemBuf::PopLong(std::uint32_t& value)
{
    const std::uint8_t* p = nullptr;
    if (!Take(4, p))
        return false;
    value = ReadBigEndian32(p);
    return true;
}

// Hands out a pointer into the buffer, not a copy; it holds only until the buffer grows or is
// destroyed.
bool CMemBuf::PopBlob(const std::uint8_t*& bytes, std::uint32_t& size)
{
    std::uint32_t n = 0;
    if (!PopLong(n))
        return false;
    // The count stays consumed when the blob itself is not there.
    if (n > static_cast<std::uint32_t>(Remaining()))
        return false;
    // The unsigned comparison above also refuses counts beyond the signed range, so n fits the
    // cast below.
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
    // An odd last byte is ignored: 5 bytes give at most two units. Text ends at the first NUL, but
    // PopBlob has already consumed the whole blob.
    for (std::uint32_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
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
    if (strict && room < size) {
        // Leaves the position just behind the count, where PopBlob also leaves it when the blob is
        // cut short.
        m_readPos = start + 4;
        return false;
    }
    // Without strict, a 10-byte blob read into 4 units copies four, and the last is then
    // overwritten by the NUL, so three remain. Units after an inner NUL are copied as well.
    const auto units = static_cast<std::int32_t>(std::min<std::uint64_t>(size, room) / 2);
    for (std::int32_t i = 0; i < units; ++i)
        buffer[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Always terminated, also when the blob held no NUL of its own.
    if (units < capacity)
        buffer[units] = u'\0';
    buffer[capacity - 1] = u'\0';
    return true;
}

bool CMemBuf::PopString(std::string& text)
{
    text.clear();
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (!PopBlob(bytes, size))
        return false;
    std::uint32_t n = 0;
    while (n < size && bytes[n] != 0)
        ++n;
    text.assign(reinterpret_cast<const char*>(bytes), n);
    return true;
}

bool CMemBuf::PopUtf8(char16_t* buffer, std::int32_t capacity, std::int32_t* needed)
{
    m_savedReadPos = m_readPos;
    std::u16string text;
    if (!PopUtf8(text)) {
        m_readPos = m_savedReadPos;
        return false;
    }
    // A counted terminator comes back as a NUL character; the caller's NUL covers it.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    const auto required = static_cast<std::int64_t>(text.size()) + 1;
    if (buffer == nullptr || required > capacity) {
        if (needed != nullptr)
            *needed = static_cast<std::int32_t>(std::min<std::int64_t>(required, kMaxSize));
        m_readPos = m_savedReadPos;
        return false;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    if (needed != nullptr)
        *needed = static_cast<std::int32_t>(required);
    return true;
}

bool CMemBuf::PopUtf8(std::u16string& text)
{
    text.clear();
    const std::int32_t start = m_readPos;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (!PopBlob(bytes, size)) {
        m_readPos = start;
        return false;
    }
    text = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    return true;
}

bool CMemBuf::PopVarUInt(std::uint32_t& value)
{
    // Writers may pad a value with continuation bytes; every group up to the
    // last byte is taken, and groups beyond the value's 32 bits add nothing.
    std::uint32_t result = 0;
    for (std::int32_t position = m_readPos, shift = 0; position < m_length; ++position, shift += 7) {
        const std::uint8_t byte = m_data[position];
        if (shift < 32)
            result |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            value = result;
            m_readPos = position + 1;
            return true;
        }
        if (shift >= 32)
            shift = 32; // keeps the counter from overflowing on a long run
    }
    return false;
}

bool CMemBuf::PopGuid(GUID16& guid)
{
    if (Remaining() < 16)
        return false;
    GUID16 out;
    PopLong(out.Data1);
    PopShort(out.Data2);
    PopShort(out.Data3);
    const std::uint8_t* p = nullptr;
    Take(8, p);
    std::memcpy(out.Data4, p, 8);
    guid = out;
    return true;
}

bool CMemBuf::PopData(std::int32_t n, void* destination, std::int32_t capacity)
{
    if (n < 0 || Remaining() < n)
        return false;
    if (destination == nullptr || capacity < n) {
        settings::LogError("MB::PopData: No enough space (%d < %d)", capacity, n);
        return false;
    }
    const std::uint8_t* p = nullptr;
    Take(n, p);
    if (n > 0)
        std::memcpy(destination, p, static_cast<std::size_t>(n));
    return true;
}

bool CMemBuf::PopData(std::int32_t n, std::vector<std::uint8_t>& destination)
{
    if (n < 0 || Remaining() < n)
        return false;
    const std::uint8_t* p = nullptr;
    Take(n, p);
    destination.assign(p, p + n);
    return true;
}

bool CMemBuf::HasFrame()
{
    if (m_length <= 3)
        return false;
    const std::uint32_t prefix = ReadBigEndian32(m_data.get());
    // A length of 0 holds no frame yet; it is no sign of a stream out of
    // step, so the bytes stay for the caller.
    if (prefix == 0)
        return false;
    if (prefix > static_cast<std::uint32_t>(kMaxSize) || prefix < 4) {
        // Not a frame length: the stream is out of step and cannot recover.
        Reset();
        return false;
    }
    return static_cast<std::uint32_t>(m_length) >= prefix;
}

bool CMemBuf::PopFrame(void* destination, std::int32_t capacity, bool withPrefix, std::int32_t* size)
{
    if (!HasFrame())
        return false;
    const auto frame = static_cast<std::int32_t>(ReadBigEndian32(m_data.get()));
    const std::int32_t skip = withPrefix ? 0 : 4;
    const std::int32_t copied = frame - skip;
    if (destination == nullptr || capacity < copied)
        return false;
    std::memcpy(destination, m_data.get() + skip, static_cast<std::size_t>(copied));
    std::memmove(m_data.get(), m_data.get() + frame, static_cast<std::size_t>(m_length - frame));
    m_length -= frame;
    m_readPos = m_readPos > frame ? m_readPos - frame : 0;
    if (size != nullptr)
        *size = copied;
    return true;
}

bool CMemBuf::PokeLong(std::int32_t offset, std::uint32_t value)
{
    if (offset < 0 || std::int64_t{offset} + 4 > m_length)
        return false;
    std::uint8_t* p = m_data.get() + offset;
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
    return true;
}

void CMemBuf::DiscardRead()
{
    if (m_readPos == 0)
        return;
    std::memmove(m_data.get(), m_data.get() + m_readPos, static_cast<std::size_t>(m_length - m_readPos));
    m_length -= m_readPos;
    m_readPos = 0;
    m_savedReadPos = -1;
}

} // namespace packager
