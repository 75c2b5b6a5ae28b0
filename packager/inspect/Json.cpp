#include "packager/inspect/Json.h"

#include <cstdio>

namespace packager::inspect {

std::string JsonWriter::Escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (const char c : text) {
        switch (c) {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                escaped += code;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

void JsonWriter::Indent()
{
    m_out << '\n' << std::string(m_hasItems.size() * 2, ' ');
}

void JsonWriter::BeforeValue()
{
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

} // namespace packager::inspect
