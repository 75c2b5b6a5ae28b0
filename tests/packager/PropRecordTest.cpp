#include "packager/format/PropRecord.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using packager::CPropRecord;

TEST(PropRecordTest, SettersAppendAndMoveARepeatedKeyToTheEnd)
{
    CPropRecord record;
    record.SetString(u"packname", u"App", true);
    record.SetUInt(u"wrapver", 0);
    EXPECT_EQ(record.ToText(), u"packname=\"App\";wrapver=0");

    // In the copy wrapver is already last, so replacing it leaves the order as it was.
    CPropRecord again = record;
    again.SetUInt(u"wrapver", 1);
    EXPECT_EQ(again.ToText(), u"packname=\"App\";wrapver=1");

    // Setting even the same value again takes the old entry out and appends a new one, so packname
    // goes from first to last while the count stays 2.
    record.SetString(u"packname", u"App", true);
    EXPECT_EQ(record.ToText(), u"wrapver=0;packname=\"App\"");
    EXPECT_EQ(record.Count(), 2);
}

TEST(PropRecordTest, RemovingTheLastEntryLeavesOneSeparator)
{
    CPropRecord record;
    record.SetInt(u"a", 1);
    record.SetInt(u"b", 2);
    // Removing the last entry leaves the ";" before it in place: "a=1;b=2" becomes "a=1;".
    EXPECT_TRUE(record.Remove(u"B"));
    EXPECT_EQ(record.Text(), u"a=1;");
    // The separator left behind is reused, so the result is "a=1;c=3" and not "a=1;;c=3".
    record.SetInt(u"c", 3);
    EXPECT_EQ(record.Text(), u"a=1;c=3");
    // An entry that is not the last takes its own ";" with it, so no separator is left at the
    // front.
    EXPECT_TRUE(record.Remove(u"a"));
    EXPECT_EQ(record.Text(), u"c=3");
    EXPECT_FALSE(record.Remove(u"a"));
}

TEST(PropRecordTest, NumbersAreWrittenInDecimal)
{
    CPropRecord record;
    record.SetInt(u"neg", -5);
    record.SetUInt(u"u16", std::uint16_t{65535});
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so a detour through a signed
    // 32-bit type would show up as a negative number.
    record.SetUInt(u"u32", 4000000000u);
    record.SetInt64(u"time", -133000000000000000LL);
    EXPECT_EQ(record.Text(), u"neg=-5;u16=65535;u32=4000000000;time=-133000000000000000");
}

TEST(PropRecordTest, KeysCompareWithoutCaseAndWholeWords)
{
    CPropRecord record;
    record.SetUInt(u"wrapver", 7);
    std::int32_t value = 0;
    EXPECT_TRUE(record.GetInt(u"WRAPVER", value));
    EXPECT_EQ(value, 7);
    // A failed numeric lookup leaves the output as it was. "wrap" is just a prefix of the stored
    // key, and that is not a match.
    value = 42;
    EXPECT_FALSE(record.GetInt(u"wrap", value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(record.Find(u"wrapversion"), -1);
}

// The signed 32-bit getter skips leading blanks, takes an optional sign and reads digits up to the
// first other character, so " 12x" gives 12 and "  +8" gives 8. A value without digits gives 0 and
// still counts as found. A number that is too large stops at the maximum: 99999999999 becomes
// 2147483647.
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
        // -99 is none of the expected results, so a getter that returns true without writing is
        // caught.
        std::int32_t value = -99;
        EXPECT_TRUE(record.GetInt(c.key, value));
        EXPECT_EQ(value, c.expected) << std::string(c.key, c.key + 1);
    }
    std::uint16_t narrow = 0;
    EXPECT_TRUE(record.GetInt16(u"d", narrow));
    // The narrow getters keep the low bits instead of stopping at their maximum: 70000 - 65536 =
    // 4464, and -1 becomes 0xFF in eight bits.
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
    // Unlike the signed 32-bit getter, this one reports text without digits as a failure and
    // leaves the 5 in place.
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
    // Sixteen characters need seventeen places. The failed call still reports the length 16, from
    // which a caller can work out the size it has to provide.
    EXPECT_FALSE(record.GetString(u"k", buffer, 16, &length));
    EXPECT_EQ(length, 16u);
    EXPECT_TRUE(record.GetString(u"k", buffer, 17, &length));
    EXPECT_EQ(std::u16string(buffer), std::u16string(16, u'x'));
    std::u16string text = u"old";
    // The text getters clear their output when the key is missing, where GetInt keeps the old
    // value.
    EXPECT_FALSE(record.GetString(u"missing", text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(record.GetString(u"missing", buffer, 17, &length));
    EXPECT_EQ(length, 0u);
}

TEST(PropRecordTest, ParseSplitsAnOptionalNameAndKeepsQuotedSeparators)
{
    CPropRecord named;
    // The first token holds no "=", so it becomes the name, without its blanks and quotes, and is
    // not counted as an entry. The ";" inside the quotes belongs to the value of a and does not
    // split it.
    named.Parse(u" \"Header\" ;a=\"x;y\";b=2");
    EXPECT_EQ(named.Text(), u"a=\"x;y\";b=2");
    EXPECT_EQ(named.Count(), 2);
    std::u16string value;
    EXPECT_TRUE(named.GetString(u"a", value));
    EXPECT_EQ(value, u"x;y");
    EXPECT_EQ(named.ToText(), u"Header;a=\"x;y\";b=2");

    CPropRecord unnamed;
    // The text is kept as given, blanks included. The empty stretch between the two ";" is not
    // counted, so b is entry 1, and the blanks before its key are dropped on reading.
    unnamed.Parse(u"a=1;;  b=\"two\" ; c=3");
    EXPECT_EQ(unnamed.Text(), u"a=1;;  b=\"two\" ; c=3");
    EXPECT_EQ(unnamed.ToText(), unnamed.Text());
    EXPECT_EQ(unnamed.Count(), 3);
    std::u16string key;
    ASSERT_TRUE(unnamed.GetEntry(1, key, value));
    EXPECT_EQ(key, u"b");
    EXPECT_EQ(value, u"\"two\" "); // a trailing blank keeps the quotes
    EXPECT_TRUE(unnamed.IsQuoted(1));
    EXPECT_FALSE(unnamed.IsQuoted(0));

    CPropRecord even;
    // Just the outer pair of quotes is taken off on reading; the inner pair is part of the value.
    even.Parse(u"q=\"say \"hi\"\"");
    EXPECT_TRUE(even.GetString(u"q", value));
    EXPECT_EQ(value, u"say \"hi\"");

    CPropRecord junk;
    junk.Parse(u"a=1;junk");
    EXPECT_EQ(junk.Count(), 1);
}

// Each value is written between two other entries and the text is parsed again. Put into quotes as
// it stands, the value with wrapver=99 would close its own quotes at once, and the reader would
// see five entries. With its inner quotes dropped there are three, and wrapver is 3.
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
        {u"nul\0in"s, true, u"nulin"},                    // a NUL would end the header text
    };
    for (const Case& c : cases) {
        CPropRecord record;
        record.SetString(u"before", u"1", false);
        ASSERT_TRUE(record.SetString(u"v", c.value, c.quoted));
        // This entry comes after v, so a wrapver that spilled out of the value would stand before
        // it and win the lookup.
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
    // These keys would not read back as written: "a=b" would give the key a, " a" would lose its
    // blank, and an empty key in the first entry would be taken for a name.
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
    // Keys match without case, so NAME counts as existing and is skipped, and extra is the one
    // entry added.
    EXPECT_TRUE(skipExisting.Merge(theirs, CPropRecord::MERGE_SKIP_EXISTING));
    EXPECT_EQ(skipExisting.Text(), u"name=\"A\";n=1;extra=2");

    CPropRecord all = mine;
    // The old name entry goes, and the new one is appended in the other record's spelling.
    EXPECT_TRUE(all.Merge(theirs, CPropRecord::MERGE_ALL));
    EXPECT_EQ(all.Text(), u"n=1;NAME=\"B\";extra=2");

    CPropRecord same = mine;
    // False tells the caller that the merge changed nothing.
    EXPECT_FALSE(same.Merge(mine, CPropRecord::MERGE_SKIP_EQUAL));
    EXPECT_EQ(same.Text(), mine.Text());

    // The same entries in another order and another letter case: order does not count for Equals,
    // and its second argument decides whether case does.
    CPropRecord upper;
    upper.SetInt(u"N", 1);
    upper.SetString(u"NAME", u"a", true);
    EXPECT_TRUE(mine.Equals(upper, false));
    EXPECT_FALSE(mine.Equals(upper, true));
    EXPECT_FALSE(mine.Equals(theirs, false));
}

TEST(PropRecordTest, AFirstTokenWithAnEqualsSignAfterItsFirstCharacterIsAnEntry)
{
    // A first token with "=" after its first character is an entry, so the
    // record has no name.
    CPropRecord record;
    // The "=" that counts is looked for from the second character on; in "=x=1" it is the one at
    // index 2.
    record.Parse(u"=x=1;a=2");
    EXPECT_EQ(record.Text(), u"=x=1;a=2");
    EXPECT_EQ(record.ToText(), u"=x=1;a=2");
    EXPECT_EQ(record.Count(), 2);
    std::int32_t value = 0;
    EXPECT_TRUE(record.GetInt(u"a", value));
    EXPECT_EQ(value, 2);

    // An "=" only at the first character, or none, makes a name.
    record.Parse(u"=name;a=2");
    EXPECT_EQ(record.Text(), u"a=2");
    EXPECT_EQ(record.ToText(), u"=name;a=2");
    EXPECT_EQ(record.Count(), 1);
    // The record is reused, and Parse replaces its earlier contents, so the count stays 1.
    record.Parse(u"=;a=2");
    EXPECT_EQ(record.Text(), u"a=2");
    EXPECT_EQ(record.ToText(), u"=;a=2");
    EXPECT_EQ(record.Count(), 1);
}

TEST(PropRecordTest, AnOutOfRangeDoubleIsHugeValWithItsSign)
{
    CPropRecord record;
    // 1e400 and the row of 400 nines are above the largest double, about 1.8e308, and 1e-400 is
    // below the smallest, about 4.9e-324. The getter still returns true for them and gives an
    // infinity or a zero.
    record.Parse(u"big=1e400;neg=-2.5e999;many=" + std::u16string(400, u'9') +
                 u";tiny=1e-400;negtiny=-1e-999;"
                 u"fraction=0.000001e-400;ok=2.5e3");
    double value = 7;
    EXPECT_TRUE(record.GetDouble(u"big", value));
    EXPECT_EQ(value, HUGE_VAL);
    EXPECT_TRUE(record.GetDouble(u"neg", value));
    EXPECT_EQ(value, -HUGE_VAL);
    EXPECT_TRUE(record.GetDouble(u"many", value));
    EXPECT_EQ(value, HUGE_VAL);
    EXPECT_TRUE(record.GetDouble(u"tiny", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(record.GetDouble(u"negtiny", value));
    EXPECT_EQ(value, 0.0);
    // -0.0 compares equal to 0.0, so the sign needs a test of its own.
    EXPECT_TRUE(std::signbit(value));
    EXPECT_TRUE(record.GetDouble(u"fraction", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(record.GetDouble(u"ok", value));
    EXPECT_EQ(value, 2500.0);
    float single = 0;
    EXPECT_TRUE(record.GetFloat(u"big", single));
    EXPECT_EQ(single, HUGE_VALF);
}

TEST(PropRecordTest, LookupsThroughTheIndexFindWhatAScanWould)
{
    // Keys with white space after them, repeated keys (the first wins),
    // letters of other cases, and removals in the middle and at the end.
    CPropRecord record;
    record.Parse(u"alpha =1;Alpha=2;beta\t x=3;gamma x=4;gamma y=5;File1-Time=6;file1-time=7;");
    const auto get = [&record](std::u16string_view key) {
        std::u16string value;
        return record.GetString(key, value) ? value : u"(none)";
    };
    EXPECT_EQ(get(u"alpha"), u"1");
    EXPECT_EQ(get(u"ALPHA"), u"1");
    // A lookup key matches a stored key that is equal to it or goes on with white space, so "beta"
    // finds "beta\t x". "gamma" takes the first of two candidates, "gamma y" names the second, and
    // "gam" ends inside a word and finds nothing.
    EXPECT_EQ(get(u"beta"), u"3");
    EXPECT_EQ(get(u"beta\t x"), u"3");
    EXPECT_EQ(get(u"gamma"), u"4");
    EXPECT_EQ(get(u"gamma y"), u"5");
    EXPECT_EQ(get(u"gamma z"), u"(none)");
    EXPECT_EQ(get(u"gam"), u"(none)");
    EXPECT_EQ(get(u"FILE1-TIME"), u"6");
    EXPECT_EQ(record.Find(u"gamma y"), 4);

    // Remove takes out the first match alone. The index must then lead to the second alpha instead
    // of losing the key.
    EXPECT_TRUE(record.Remove(u"alpha"));
    EXPECT_EQ(get(u"alpha"), u"2");
    EXPECT_TRUE(record.Remove(u"file1-time"));
    EXPECT_EQ(get(u"File1-Time"), u"7");
    record.SetUInt(u"delta", 8);
    EXPECT_TRUE(record.Remove(u"delta")); // the last one
    EXPECT_EQ(get(u"delta"), u"(none)");
    record.SetUInt(u"Gamma", 9); // the first "gamma" moves to the end
    EXPECT_EQ(get(u"gamma"), u"5");
    EXPECT_EQ(get(u"gamma y"), u"5");
    // Two matches are left, "gamma y" and the appended "Gamma", and each call removes one of them.
    EXPECT_TRUE(record.Remove(u"gamma"));
    EXPECT_TRUE(record.Remove(u"gamma"));
    EXPECT_EQ(get(u"gamma"), u"(none)");

    // A copy keeps its own index.
    CPropRecord copy = record;
    copy.SetUInt(u"alpha", 10);
    EXPECT_EQ(get(u"alpha"), u"2");
    std::u16string value;
    EXPECT_TRUE(copy.GetString(u"alpha", value));
    EXPECT_EQ(value, u"10");
}

TEST(PropRecordTest, ManyKeysAreSetAndFoundAsBefore)
{
    // The build of a package with many replace-if-older files: one time per
    // file. Every key is found, none is lost, the text is what a record set
    // one key after the other holds.
    CPropRecord record;
    std::u16string expected;
    for (int i = 0; i < 3000; ++i) {
        const std::u16string key = CPropRecord::IndexedKey(u"File", i) + u"-Time";
        record.SetInt64(key, 1000 + i);
        expected += (i == 0 ? u"" : u";") + key + u"=" + platform::ToU16(std::int64_t{1000 + i});
    }
    EXPECT_EQ(record.Text(), expected);
    for (int i = 0; i < 3000; ++i) {
        std::int64_t value = 0;
        // The keys were stored as "File" and "-Time", so the index has to find them without regard
        // to case.
        ASSERT_TRUE(record.GetInt64(CPropRecord::IndexedKey(u"file", i) + u"-time", value)) << i;
        EXPECT_EQ(value, 1000 + i);
    }
    CPropRecord parsed;
    parsed.Parse(record.ToText());
    EXPECT_TRUE(parsed.Equals(record, true));
    EXPECT_EQ(parsed.Find(u"File2999-Time"), 2999);
}
