#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::JsonWriter;

TEST(JsonWriter, EscapesWhatJsonCannotCarryAndKeepsEveryByte)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {"plain \\A\\b.txt", "plain \\\\A\\\\b.txt"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
        {std::string("nul\0bell\x07", 9), "nul\\u0000bell\\u0007"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        // A character beyond the first plane whose low surrogate lies where
        // the escaped bytes do stays the character.
        {"\xF0\x90\x82\x80", "\xF0\x90\x82\x80"},
        // Bytes that are not UTF-8 (a Latin-1 name, an encoded surrogate) come
        // through as the escapes of their bytes.
        {"caf\xE9.txt", "caf\\udce9.txt"},
        {"\xED\xB2\x80", "\\udced\\udcb2\\udc80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonWriter::Escape(c.text), c.escaped) << c.text;
}

TEST(JsonWriter, WritesNestedValuesTwoBlanksALevel)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.BeginObject();
    json.Key("name").String("a");
    json.Key("seconds").Fixed(1.23456, 3);
    json.Key("none").Null();
    json.Key("empty").BeginArray();
    json.EndArray();
    json.Key("list").BeginArray();
    json.Number(-1);
    json.Unsigned(18446744073709551615u);
    json.Bool(true);
    json.EndArray();
    json.EndObject();
    json.Finish();
    EXPECT_EQ(out.str(), "{\n"
                         "  \"name\": \"a\",\n"
                         "  \"seconds\": 1.235,\n"
                         "  \"none\": null,\n"
                         "  \"empty\": [],\n"
                         "  \"list\": [\n"
                         "    -1,\n"
                         "    18446744073709551615,\n"
                         "    true\n"
                         "  ]\n"
                         "}\n");
}

} // namespace
