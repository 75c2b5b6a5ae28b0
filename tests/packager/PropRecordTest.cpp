#include "packager/PropRecord.h"

#include <gtest/gtest.h>

#include <string>

using packager::CPropRecord;

TEST(PropRecordTest, SettersAppendAndMoveARepeatedKeyToTheEnd)
{
    CPropRecord record;
    record.SetString(u"packname", u"App", true);
    record.SetUInt(u"wrapver", 0);
    EXPECT_EQ(record.ToText(), u"packname=\"App\";wrapver=0");

    CPropRecord again = record;
    again.SetUInt(u"wrapver", 1);
    EXPECT_EQ(again.ToText(), u"packname=\"App\";wrapver=1");

    record.SetString(u"packname", u"App", true);
    EXPECT_EQ(record.ToText(), u"wrapver=0;packname=\"App\"");
    EXPECT_EQ(record.Count(), 2);
}

TEST(PropRecordTest, RemovingTheLastEntryLeavesOneSeparator)
{
    CPropRecord record;
    record.SetInt(u"a", 1);
    record.SetInt(u"b", 2);
    EXPECT_TRUE(record.Remove(u"B"));
    EXPECT_EQ(record.Text(), u"a=1;");
    record.SetInt(u"c", 3);
    EXPECT_EQ(record.Text(), u"a=1;c=3");
    EXPECT_TRUE(record.Remove(u"a"));
    EXPECT_EQ(record.Text(), u"c=3");
    EXPECT_FALSE(record.Remove(u"a"));
}

TEST(PropRecordTest, NumbersAreWrittenInDecimal)
{
    CPropRecord record;
    record.SetInt(u"neg", -5);
    record.SetUInt(u"u16", std::uint16_t{65535});
    record.SetInt64(u"time", -133000000000000000LL);
    record.SetUInt64(u"big", 18446744073709551615ULL);
    record.SetDouble(u"d", 1.5);
    record.SetFormatted(u"f", "%s-%03d", "x", 7);
    record.SetIndexedString(u"File", 3, u"v");
    record.SetIndexedInt(u"N", 1, -2);
    record.SetIndexedUInt(u"U", 2, 4000000000u);
    EXPECT_EQ(record.Text(), u"neg=-5;u16=65535;time=-133000000000000000;big=18446744073709551615;"
                             u"d=1.500000e+00;f=x-007;File3=\"v\";N1=-2;U2=4000000000");
}

TEST(PropRecordTest, KeysCompareWithoutCaseAndWholeWords)
{
    CPropRecord record;
    record.SetUInt(u"wrapver", 7);
    std::int32_t value = 0;
    EXPECT_TRUE(record.GetInt(u"WRAPVER", value));
    EXPECT_EQ(value, 7);
    value = 42;
    EXPECT_FALSE(record.GetInt(u"wrap", value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(record.Find(u"wrapversion"), -1);
}

TEST(PropRecordTest, NumericGettersFollowTheDecimalRule)
{
    CPropRecord record;
    record.Parse(u"a= 12x;b=-3;c=abc;d=70000;e=4294967295;f=99999999999;g=  +8;h=-1;i=2.5e3;j=");
    struct IntCase {
        const char16_t* key;
        std::int32_t expected;
    };
    for (const IntCase& c : {IntCase{u"a", 12}, IntCase{u"b", -3}, IntCase{u"c", 0}, IntCase{u"d", 70000},
                             IntCase{u"f", 2147483647}, IntCase{u"g", 8}, IntCase{u"j", 0}}) {
        std::int32_t value = -99;
        EXPECT_TRUE(record.GetInt(c.key, value));
        EXPECT_EQ(value, c.expected) << std::string(c.key, c.key + 1);
    }
    std::uint16_t narrow = 0;
    EXPECT_TRUE(record.GetInt16(u"d", narrow));
    EXPECT_EQ(narrow, 70000 & 0xFFFF);
    std::uint8_t tiny = 0;
    EXPECT_TRUE(record.GetInt8(u"h", tiny));
    EXPECT_EQ(tiny, 0xFF);
    std::uint32_t wide = 0;
    EXPECT_TRUE(record.GetUInt(u"e", wide));
    EXPECT_EQ(wide, 4294967295u);
    std::int64_t big = 0;
    EXPECT_TRUE(record.GetInt64(u"f", big));
    EXPECT_EQ(big, 99999999999LL);
    std::uint64_t unsignedBig = 5;
    EXPECT_FALSE(record.GetUInt64(u"c", unsignedBig));
    EXPECT_EQ(unsignedBig, 5u);
    EXPECT_TRUE(record.GetUInt64(u"f", unsignedBig));
    EXPECT_EQ(unsignedBig, 99999999999ULL);
    double d = 0;
    EXPECT_TRUE(record.GetDouble(u"i", d));
    EXPECT_DOUBLE_EQ(d, 2500.0);
    bool flag = false;
    EXPECT_TRUE(record.GetBool(u"b", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(record.StartsWithMinus(u"b"));
    EXPECT_FALSE(record.StartsWithMinus(u"a"));
}

TEST(PropRecordTest, TextGetterIntoABufferNeedsRoomForTheTerminator)
{
    CPropRecord record;
    record.SetString(u"k", std::u16string(16, u'x'), true);
    char16_t buffer[17];
    std::size_t length = 0;
    EXPECT_FALSE(record.GetString(u"k", buffer, 16, &length));
    EXPECT_EQ(length, 16u);
    EXPECT_TRUE(record.GetString(u"k", buffer, 17, &length));
    EXPECT_EQ(std::u16string(buffer), std::u16string(16, u'x'));
    std::u16string text = u"old";
    EXPECT_FALSE(record.GetString(u"missing", text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(record.GetString(u"missing", buffer, 17, &length));
    EXPECT_EQ(length, 0u);
}

TEST(PropRecordTest, ParseSplitsAnOptionalNameAndKeepsQuotedSeparators)
{
    CPropRecord named;
    named.Parse(u" \"Header\" ;a=\"x;y\";b=2");
    EXPECT_EQ(named.Name(), u"Header");
    EXPECT_EQ(named.Count(), 2);
    std::u16string value;
    EXPECT_TRUE(named.GetString(u"a", value));
    EXPECT_EQ(value, u"x;y");
    EXPECT_EQ(named.ToText(), u"Header;a=\"x;y\";b=2");

    CPropRecord unnamed;
    unnamed.Parse(u"a=1;;  b=\"two\" ; c=3");
    EXPECT_TRUE(unnamed.Name().empty());
    EXPECT_EQ(unnamed.Count(), 3);
    std::u16string key;
    ASSERT_TRUE(unnamed.GetEntry(1, key, value));
    EXPECT_EQ(key, u"b");
    EXPECT_EQ(value, u"\"two\" "); // a trailing blank keeps the quotes
    EXPECT_TRUE(unnamed.IsQuoted(1));
    EXPECT_FALSE(unnamed.IsQuoted(0));

    CPropRecord even;
    even.Parse(u"q=\"say \"hi\"\"");
    EXPECT_TRUE(even.GetString(u"q", value));
    EXPECT_EQ(value, u"say \"hi\"");

    CPropRecord junk;
    junk.Parse(u"a=1;junk");
    EXPECT_EQ(junk.Count(), 1);
}

TEST(PropRecordTest, ValuesThatWouldSpillIntoOtherEntriesAreStoredSafely)
{
    using namespace std::string_literals;
    struct Case {
        std::u16string value;
        bool quoted;
        std::u16string readBack;
    };
    const Case cases[] = {
        {u"plain", true, u"plain"},
        {u"say \"hi\"", true, u"say \"hi\""},
        {u"a;b", false, u"a;b"},                          // stored quoted instead
        {u"odd\"quote", true, u"oddquote"},               // the quotes would stay open
        {u"\";wrapver=99;x=\"", true, u";wrapver=99;x="}, // the quotes would expose ';'
        {u"nul\0in"s, true, u"nulin"},                   // a NUL would end the header text
    };
    for (const Case& c : cases) {
        CPropRecord record;
        record.SetString(u"before", u"1", false);
        ASSERT_TRUE(record.SetString(u"v", c.value, c.quoted));
        record.SetUInt(u"wrapver", 3);

        CPropRecord reread;
        reread.Parse(record.ToText());
        EXPECT_EQ(reread.Count(), 3);
        std::u16string value;
        EXPECT_TRUE(reread.GetString(u"v", value));
        EXPECT_EQ(value, c.readBack);
        std::uint32_t wrap = 0;
        EXPECT_TRUE(reread.GetUInt(u"wrapver", wrap));
        EXPECT_EQ(wrap, 3u);
    }
}

TEST(PropRecordTest, KeysThatCannotBeStoredAreRefused)
{
    CPropRecord record;
    for (const char16_t* key : {u"", u"a=b", u"a;b", u" a", u"a\"b"})
        EXPECT_FALSE(record.SetInt(key, 1));
    EXPECT_EQ(record.Count(), 0);
}

TEST(PropRecordTest, MergeAndEquals)
{
    CPropRecord mine;
    mine.SetString(u"name", u"A", true);
    mine.SetInt(u"n", 1);
    CPropRecord theirs;
    theirs.SetString(u"NAME", u"B", true);
    theirs.SetInt(u"extra", 2);

    CPropRecord skipExisting = mine;
    EXPECT_TRUE(skipExisting.Merge(theirs, CPropRecord::MERGE_SKIP_EXISTING));
    EXPECT_EQ(skipExisting.Text(), u"name=\"A\";n=1;extra=2");

    CPropRecord all = mine;
    EXPECT_TRUE(all.Merge(theirs, CPropRecord::MERGE_ALL));
    EXPECT_EQ(all.Text(), u"n=1;NAME=\"B\";extra=2");

    CPropRecord same = mine;
    EXPECT_FALSE(same.Merge(mine, CPropRecord::MERGE_SKIP_EQUAL));
    EXPECT_EQ(same.Text(), mine.Text());

    CPropRecord upper;
    upper.SetInt(u"N", 1);
    upper.SetString(u"NAME", u"a", true);
    EXPECT_TRUE(mine.Equals(upper, false));
    EXPECT_FALSE(mine.Equals(upper, true));
    EXPECT_FALSE(mine.Equals(theirs, false));
}
