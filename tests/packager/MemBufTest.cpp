/*
 * Checks CMemBuf, a growing byte buffer with appends at the end and a separate read position for
 * pops. Numbers are stored with the high byte first; wide strings are a four-byte byte count
 * followed by little-endian UTF-16 units. The cases cover the exact encoding, reading back,
 * failing pops and how far each moves the read position, growth of the capacity, and appending a
 * buffer to itself. Random input and the logged resize error close the set.
 */
#include "packager/format/MemBuf.h"

#include "settings/Log.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

using packager::CMemBuf;

namespace {

// Copies the whole content from offset zero, whatever the read position is.
std::vector<std::uint8_t> Bytes(const CMemBuf& buffer)
{
    return std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + buffer.Length());
}

void Fill(CMemBuf& buffer, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(buffer.Append(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

} // namespace

TEST(MemBufTest, PushesEncodeAsOnTheWire)
{
    struct Case {
        const char* what;
        std::function<bool(CMemBuf&)> push;
        std::vector<std::uint8_t> expected;
    };
    // 300 is 0x012C and goes out as 01 2C. The count of a wide string is in bytes and includes the
    // terminator: "abc" is (3 + 1) * 2 = 8. With an explicit length of 1 no terminator is added,
    // so the count is 2.
    const std::vector<Case> cases = {
        {"u8 254, u16 300, u32 65",
         [](CMemBuf& b) { return b.PushByte(254) && b.PushShort(300) && b.PushLong(65); },
         {0xFE, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x41}},
        {"wide abc",
         [](CMemBuf& b) { return b.PushWideString(u"abc", -1); },
         {0, 0, 0, 8, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"wide view abc",
         [](CMemBuf& b) { return b.PushWideString(std::u16string_view(u"abc")); },
         {0, 0, 0, 8, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"empty wide", [](CMemBuf& b) { return b.PushWideString(u"", -1); }, {0, 0, 0, 2, 0, 0}},
        {"wide parts as one string",
         [](CMemBuf& b) {
             // The empty middle part adds nothing, and one terminator follows the last part: 1 + 0
             // + 2 units plus 1 make 8 bytes.
             const std::u16string_view parts[] = {u"a", u"", u"bc"};
             return b.PushWideString(std::span<const std::u16string_view>(parts));
         },
         {0, 0, 0, 8, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"no parts",
         [](CMemBuf& b) { return b.PushWideString(std::span<const std::u16string_view>()); },
         {0, 0, 0, 2, 0, 0}},
        {"wide unit stays little-endian",
         [](CMemBuf& b) { return b.PushWideString(u"\u20AC", 1); },
         {0, 0, 0, 2, 0xAC, 0x20}},
    };
    for (const auto& c : cases) {
        CMemBuf buffer;
        ASSERT_TRUE(c.push(buffer)) << c.what;
        EXPECT_EQ(Bytes(buffer), c.expected) << c.what;
    }
}

TEST(MemBufTest, PopsReadBackWhatWasPushed)
{
    CMemBuf buffer;
    ASSERT_TRUE(buffer.PushShort(0xBEEF) && buffer.PushLong(0x89ABCDEF) && buffer.PushWideString(u"h\u00E9llo"));

    std::uint16_t shortValue = 0;
    std::uint32_t longValue = 0;
    std::u16string wide;
    // The buffer holds no type marks, so pops must follow the order of the pushes; && keeps that
    // order and stops at the first failure.
    ASSERT_TRUE(buffer.PopShort(shortValue) && buffer.PopLong(longValue) && buffer.PopWideString(wide));
    EXPECT_EQ(shortValue, 0xBEEF);
    EXPECT_EQ(longValue, 0x89ABCDEFu);
    EXPECT_EQ(wide, u"h\u00E9llo");
    EXPECT_EQ(buffer.Remaining(), 0);
    EXPECT_FALSE(buffer.PopShort(shortValue));
}

TEST(MemBufTest, ShortPopsFailWithoutConsuming)
{
    CMemBuf buffer;
    Fill(buffer, {1, 2, 3});
    std::uint32_t value = 0;
    // Four bytes are needed and three are there. The position stays at 0, so the same bytes could
    // still be popped as something smaller.
    EXPECT_FALSE(buffer.PopLong(value));
    EXPECT_EQ(buffer.ReadPosition(), 0);

    CMemBuf single;
    Fill(single, {1});
    std::uint16_t shortValue = 0;
    EXPECT_FALSE(single.PopShort(shortValue));
    EXPECT_EQ(single.ReadPosition(), 0);
}

TEST(MemBufTest, BlobCountsBeyondTheDataFailAndKeepTheCountConsumed)
{
    // Four bytes follow the count, so 5 is the smallest count that fails. The large values would
    // turn negative as signed 32-bit numbers or overflow when added to the position.
    for (const std::uint32_t count : {5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        CMemBuf buffer;
        buffer.PushLong(count);
        buffer.PushLong(0);
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        std::u16string text;
        EXPECT_FALSE(buffer.PopBlob(bytes, size)) << count;
        // The four count bytes are consumed although the pop failed, unlike a failing PopLong.
        // Trying again needs SetReadPosition, as below.
        EXPECT_EQ(buffer.ReadPosition(), 4) << count;
        buffer.SetReadPosition(0);
        EXPECT_FALSE(buffer.PopWideString(text)) << count;
        EXPECT_EQ(buffer.ReadPosition(), 4) << count;
    }
}

TEST(MemBufTest, WideStringIntoFixedBufferIsCutOrRefused)
{
    const std::u16string long300(300, u'x');
    CMemBuf buffer;
    buffer.PushWideString(long300);
    buffer.PushWideString(long300);
    char16_t name[260];
    // With false the text is cut to 259 units plus the terminator; with true, further down, the
    // same text is refused.
    ASSERT_TRUE(buffer.PopWideString(name, 260, false));
    EXPECT_EQ(std::u16string(name), std::u16string(259, u'x'));
    EXPECT_FALSE(buffer.PopWideString(name, 260, true));

    // A blob without a terminator and with an odd byte count still ends cleanly.
    CMemBuf odd;
    // Five bytes are two whole units and half of a third; the odd last byte is dropped.
    Fill(odd, {0, 0, 0, 5, 'a', 0, 'b', 0, 'c'});
    ASSERT_TRUE(odd.PopWideString(name, 260, false));
    EXPECT_EQ(std::u16string(name), u"ab");
    odd.SetReadPosition(0);
    std::u16string text;
    ASSERT_TRUE(odd.PopWideString(text));
    EXPECT_EQ(text, u"ab");
}

TEST(MemBufTest, GrowthAddsTheIncrementOnTopOfWhatIsNeeded)
{
    CMemBuf buffer(0);
    buffer.Append("0123456789", 10);
    ASSERT_TRUE(buffer.Reserve(5000));
    // Length 10 plus increment 1024 plus the 5000 asked for gives 6034. An increment of 0 thus
    // stands for 1024, while the custom one below gives 0 + 16 + 1 = 17.
    EXPECT_EQ(buffer.Capacity(), 10 + 1024 + 5000);

    CMemBuf custom(16);
    custom.PushByte(1);
    EXPECT_EQ(custom.Capacity(), 17);

    const std::int32_t capacity = buffer.Capacity();
    // Reset drops the content but keeps the memory for reuse.
    buffer.Reset();
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Capacity(), capacity);
    EXPECT_FALSE(buffer.Reserve(-1));

    const CMemBuf empty;
    EXPECT_EQ(empty.ReadPointer(), nullptr);
    EXPECT_EQ(empty.Remaining(), 0);
}

TEST(MemBufTest, AppendsStartAtOffsetZero)
{
    CMemBuf source;
    Fill(source, {1, 2, 3, 4});
    // Moves the source's read position to 2, to show that AppendBuffer copies from offset zero and
    // not from there.
    std::uint16_t skipped = 0;
    source.PopShort(skipped);

    CMemBuf target;
    Fill(target, {9});
    ASSERT_TRUE(target.AppendBuffer(source));
    EXPECT_EQ(Bytes(target), (std::vector<std::uint8_t>{9, 1, 2, 3, 4}));

    ASSERT_TRUE(target.AppendBuffer(target));
    EXPECT_EQ(Bytes(target), (std::vector<std::uint8_t>{9, 1, 2, 3, 4, 9, 1, 2, 3, 4}));

    // Appending a buffer to itself where it has to grow: its bytes move while
    // they are appended.
    CMemBuf tight(1);
    // Three bytes with an increment of 1 give a capacity of 4, less than the 6 needed, so the
    // append must reallocate.
    Fill(tight, {5, 6, 7});
    ASSERT_LT(tight.Capacity(), 2 * tight.Length());
    ASSERT_TRUE(tight.AppendBuffer(tight));
    EXPECT_EQ(Bytes(tight), (std::vector<std::uint8_t>{5, 6, 7, 5, 6, 7}));
}

TEST(MemBufTest, RandomBytesNeverReadPastTheEnd)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(random() % 24);
        // About a quarter of the bytes are 0xFF, which makes huge counts; the rest are below 16,
        // so that some counts fit and pops succeed too. The fixed seed repeats the same rounds in
        // each run.
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random() % 16);
        CMemBuf buffer;
        Fill(buffer, bytes);
        std::u16string wide;
        char16_t fixed[4];
        std::uint16_t shortValue = 0;
        std::uint32_t value = 0;
        for (int step = 0; step < 8; ++step) {
            switch (random() % 4) {
            case 0: buffer.PopWideString(wide); break;
            case 1: buffer.PopWideString(fixed, 4, random() % 2 == 0); break;
            case 2: buffer.PopShort(shortValue); break;
            default: buffer.PopLong(value); break;
            }
            // The invariant for successful and failed pops alike: the read position never passes
            // the length.
            ASSERT_LE(buffer.ReadPosition(), buffer.Length());
        }
    }
}

TEST(MemBufTest, FailuresAreLogged)
{
    const auto log = testsupport::MakeTempFolder() / "test.log";
    settings::SetLogOptionsForTests(settings::LogOptions{log});
    CMemBuf buffer;
    Fill(buffer, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::int32_t capacity = buffer.Capacity();
    // Length plus increment plus this request doesn't fit in 32 signed bits. The refusal must
    // leave capacity and content as they were.
    EXPECT_FALSE(buffer.Reserve(std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(buffer.Capacity(), capacity);
    EXPECT_EQ(buffer.Length(), 10);
    settings::SetLogOptionsForTests(std::nullopt);

    const std::string text = testsupport::ReadFile(log);
    // The numbers are the capacity 10 + 1024, the length 10 and the size asked for.
    EXPECT_NE(text.find("\tERROR: MB::MakeRoom:Error resizing (1034 10 2147483647)"), std::string::npos) << text;
}
