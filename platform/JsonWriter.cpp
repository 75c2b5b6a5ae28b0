/*
 * Writes indented JSON straight to a stream as the calls come in, with no tree of values held in
 * memory. The state is a stack with one flag per open container and a mark that a key awaits its
 * value. Keys, values and opening brackets first pass through BeforeValue, which places commas and
 * line breaks, so calls must come in document order with each container closed by its matching
 * end. Keys and strings go through Escape, which decodes the bytes first so that broken ones can
 * be told from text.
 */
#include "platform/JsonWriter.h"

#include "platform/Text.h"

#include <charconv>
#include <cstdio>

namespace platform {

namespace {

// A byte FromHostBytes could not read as UTF-8 comes back as one of these.
constexpr char16_t kFirstEscapedByte = 0xDC80;
constexpr char16_t kLastEscapedByte = 0xDCFF;

void AppendUnicodeEscape(std::string& out, unsigned code)
{
    // Six characters and the terminator need 7 of the 8 bytes, as long as the code is at most
    // 0xFFFF.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

void AppendEscapedAscii(std::string& out, char c)
{
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        if (static_cast<unsigned char>(c) < 0x20)
            AppendUnicodeEscape(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
}

} // namespace

std::string JsonWriter::Escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 2);
    const std::u16string units = FromHostBytes(text);
    std::size_t runStart = 0;
    const auto flushRun = [&](std::size_t runEnd) {
        for (const char c : ToUtf8(std::u16string_view(units).substr(runStart, runEnd - runStart)))
            AppendEscapedAscii(escaped, c);
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // The second half of a real pair can fall in the same range: U+1F480 is D83D DC80, and its
        // DC80 must stay with its partner.
        const bool pairedLow = i > 0 && units[i - 1] >= 0xD800 && units[i - 1] < 0xDC00;
        if (unit >= kFirstEscapedByte && unit <= kLastEscapedByte && !pairedLow) {
            flushRun(i);
            AppendUnicodeEscape(escaped, unit);
            runStart = i + 1;
        }
    }
    flushRun(units.size());
    return escaped;
}

void JsonWriter::Indent()
{
    m_out << '\n' << std::string(m_hasItems.size() * 2, ' ');
}

void JsonWriter::BeforeValue()
{
    // The comma and indentation were already written for the key, so its value follows on the same
    // line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_out << ',';
        m_hasItems.back() = true;
        Indent();
    }
}

void JsonWriter::Open(char bracket)
{
    BeforeValue();
    m_out << bracket;
    m_hasItems.push_back(false);
}

void JsonWriter::Close(char bracket)
{
    // Read before the pop, which makes Indent use the outer depth. An empty container closes on
    // its own line as {} or []. A container must be open here.
    const bool hadItems = m_hasItems.back();
    m_hasItems.pop_back();
    if (hadItems)
        Indent();
    m_out << bracket;
}

void JsonWriter::BeginObject()
{
    Open('{');
}

void JsonWriter::EndObject()
{
    Close('}');
}

void JsonWriter::BeginArray()
{
    Open('[');
}

void JsonWriter::EndArray()
{
    Close(']');
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    m_out << '"' << Escape(key) << "\": ";
    m_afterKey = true;
    return *this;
}

void JsonWriter::String(std::string_view value)
{
    BeforeValue();
    m_out << '"' << Escape(value) << '"';
}

void JsonWriter::Number(std::int64_t value)
{
    BeforeValue();
    m_out << value;
}

void JsonWriter::Unsigned(std::uint64_t value)
{
    BeforeValue();
    m_out << value;
}

void JsonWriter::Fixed(double value, int decimals)
{
    BeforeValue();
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    m_out << std::string_view(digits, result.ec == std::errc{} ? static_cast<std::size_t>(result.ptr - digits) : 0);
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out << (value ? "true" : "false");
}

void JsonWriter::Null()
{
    BeforeValue();
    m_out << "null";
}

void JsonWriter::Finish()
{
    m_out << '\n';
}

} // namespace platform
