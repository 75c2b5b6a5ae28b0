#pragma once
// The one JSON writer: objects, arrays, strings, numbers and booleans,
// pretty-printed with two blanks per level and "key": value. pcgtool's --json
// output and the batch build's report both write through it.
//
// Strings are bytes, as names are: valid UTF-8 is written as it stands (with
// the quote, the backslash and control characters escaped), and each byte
// that is not part of a valid sequence becomes "\udcXX", the escape that
// readers which keep such bytes (Python's surrogateescape) turn back into it.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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
    // A number with `decimals` digits after the point, whatever the locale.
    void Fixed(double value, int decimals);
    void Bool(bool value);
    void Null();
    // Ends the document with a line break.
    void Finish();

    // The text between the quotes of a JSON string holding `text`.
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

} // namespace platform
