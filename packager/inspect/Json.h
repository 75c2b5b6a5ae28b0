#pragma once
// A minimal JSON writer for pcgtool's --json output: objects, arrays,
// strings (UTF-8, escaped), numbers and booleans, pretty-printed.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace packager::inspect {

class JsonWriter final {
public:
    explicit JsonWriter(std::ostream& out) : m_out(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value inside an object.
    JsonWriter& Key(std::string_view key);
    void String(std::string_view value);
    void Number(std::int64_t value);
    void Unsigned(std::uint64_t value);
    void Bool(bool value);
    void Null();
    // Ends the document with a line break.
    void Finish();

    static std::string Escape(std::string_view text);

private:
    void BeforeValue();
    void Indent();
    void Open(char bracket);
    void Close(char bracket);

    std::ostream& m_out;
    // One level per open container: whether it already holds an item.
    std::vector<bool> m_hasItems;
    bool m_afterKey = false;
};

} // namespace packager::inspect
