#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, Utf8RoundTripKeepsAccentsCjkAndSurrogatePairs)
{
    const std::u16string text = u"Caf\u00e9 \u65e5\u672c \U0001F600 end";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"\u00e9"), "\xC3\xA9");
}

TEST(Text, InvalidUtf8BecomesReplacementCharacter)
{
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\uFFFDb");
    EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");         // truncated sequence
    EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD");       // overlong form
    EXPECT_EQ(FromUtf8("\xED\xA0\x80x"), u"\uFFFDx"); // encoded surrogate
}

// The check reads words at a time: one unit at or above 0x80 is found at
// every place, in the words and in the tail after them.
TEST(Text, HostBytesSurviveTheTripThroughUtf16)
{
    // Every byte outside a valid UTF-8 sequence stands for itself, one unit each.
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00e9 \U0001F600"}, // valid UTF-8 as it reads
        {"caf\xE9.vtp", u"caf\xDCE9.vtp"},                         // a Latin-1 byte
        {"\xE9\xE9", u"\xDCE9\xDCE9"},
        {"a\xC3", u"a\xDCC3"},                   // a sequence cut short
        {"\xC3(", u"\xDCC3("},                   // a lead byte without its continuation
        {"\xC0\xAF", u"\xDCC0\xDCAF"},           // an overlong form
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"}, // an encoded surrogate
        {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"}, // four bytes cut to three
        {"\x80\xFF", u"\xDC80\xDCFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromHostBytes(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(ToHostBytes(c.text), c.bytes) << c.bytes;
    }
    // Shown, such a byte is a replacement character, never the byte.
    EXPECT_EQ(ToUtf8(FromHostBytes("caf\xE9")), "caf\xEF\xBF\xBD");
    // Only a lone unit stands for a byte: in a pair it is part of a character,
    // and a lone unit outside the bytes' range cannot be a name's byte.
    EXPECT_EQ(ToHostBytes(u"\U000100E9"), "\xF0\x90\x83\xA9");
    EXPECT_EQ(ToHostBytes(std::u16string(1, char16_t(0xDC41))), "\xEF\xBF\xBD");
    EXPECT_EQ(ToHostBytes(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, IsAsciiFindsOneHighUnitAnywhere)
{
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string bytes(length, 'a');
        const std::u16string units(length, u'a');
        EXPECT_TRUE(IsAscii(bytes)) << length;
        EXPECT_TRUE(IsAscii(units)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char high : {'\x80', '\xFF'}) {
                std::string marked = bytes;
                marked[at] = high;
                EXPECT_FALSE(IsAscii(marked)) << length << " " << at;
            }
            for (const char16_t high : {u'\u0080', u'\u0100', u'\uFFFF'}) {
                std::u16string marked = units;
                marked[at] = high;
                EXPECT_FALSE(IsAscii(marked)) << length << " " << at;
            }
        }
    }
    EXPECT_TRUE(IsAscii(std::string_view("\x7F\x01 ~")));
    EXPECT_TRUE(IsAscii(std::string_view()));
}

TEST(Text, AnsiCodePage1252)
{
    SetAnsiCodePage(1252);
    EXPECT_EQ(ToAnsi(u"Caf\u00e9 \u20ac"), "Caf\xE9 \x80");
    EXPECT_EQ(FromAnsi("Caf\xE9 \x80"), u"Caf\u00e9 \u20ac");
    bool lossy = false;
    EXPECT_EQ(ToAnsi(u"a\u65e5b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    EXPECT_TRUE(FitsAnsi(u"\u00e9t\u00e9"));
    EXPECT_FALSE(FitsAnsi(u"\u65e5"));
    EXPECT_FALSE(FitsAnsi(u"?\U0001F600"));
}

TEST(Text, OtherCodePageFromSetting)
{
    SetAnsiCodePage(1251);
    EXPECT_EQ(ToAnsi(u"\u0416"), "\xC6");
    EXPECT_EQ(FromAnsi("\xC6"), u"\u0416");
    SetAnsiCodePage(1252);
}

TEST(Text, CaseInsensitiveComparison)
{
    EXPECT_TRUE(EqualsNoCase(u"ITCSSConfig.XML", u"itcssconfig.xml"));
    EXPECT_TRUE(EqualsNoCase(u"\u00c9T\u00c9", u"\u00e9t\u00e9"));
    EXPECT_FALSE(EqualsNoCase(u"abc", u"abd"));
    EXPECT_FALSE(EqualsNoCase(u"abc", u"ab"));
}

TEST(Text, OnlyAsciiCompatibleCodePagesAreTaken)
{
    // Device scripts keep their ASCII as it is; a code page that moves ASCII
    // elsewhere (EBCDIC, UTF-16) or that the converter does not know would
    // give the device bytes it reads as something else.
    struct Case {
        unsigned codePage;
        bool taken;
    };
    const Case cases[] = {{1252, true}, {1251, true}, {932, true},   {65001, true}, {901, true},
                          {500, false}, {37, false},  {1047, false}, {1200, false}, {7, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsAsciiCompatibleCodePage(c.codePage), c.taken) << c.codePage;

    ASSERT_TRUE(SetAnsiCodePage(1251));
    EXPECT_FALSE(SetAnsiCodePage(500));
    EXPECT_FALSE(SetAnsiCodePage(7));
    EXPECT_EQ(AnsiCodePage(), 1251u);
    EXPECT_EQ(ToAnsi(u"\u008E"), "?"); // 1251 has no such character
    ASSERT_TRUE(SetAnsiCodePage(1252));
}

TEST(Text, ParseDecimalFollowsTheCLibrary)
{
    struct Case {
        const char16_t* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"  42", 42},
        {u"-17x", -17},
        {u"+8", 8},
        {u"12 34", 12},
        {u"\t\n 7", 7},
        {u"- 5", 0},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
        {u"4294967295", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.value) << ToUtf8(c.text);
}

TEST(Text, ParseDecimal32SaturatesLikeA32BitLong)
{
    // The C library of the original platform has a 32-bit long: a value out of
    // its range saturates to 2147483647 or -2147483648 before it is stored in
    // the field, whatever the field's signedness.
    struct Case {
        const char16_t* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {u"4294967295", 2147483647U},
        {u"3000000000", 2147483647U},
        {u"2147483648", 2147483647U},
        {u"2147483647", 2147483647U},
        {u"-1", 0xFFFFFFFFU},
        {u"-2147483648", 0x80000000U},
        {u"-2147483649", 0x80000000U},
        {u"99999999999", 2147483647U},
        {u"-99999999999999999999", 0x80000000U},
        {u" 12x", 12U},
        {u"", 0U},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimal32(c.text), c.value) << ToUtf8(c.text);
}
