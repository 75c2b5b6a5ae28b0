#include "packager/MemBuf.h"

#include "settings/Log.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using packager::CMemBuf;
using packager::GUID16;

namespace {

std::vector<std::uint8_t> Bytes(const CMemBuf& buffer)
{
    return std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + buffer.Length());
}

CMemBuf FromBytes(const std::vector<std::uint8_t>& bytes)
{
    CMemBuf buffer;
    buffer.Append(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return buffer;
}

} // namespace

TEST(MemBufTest, PushesEncodeAsOnTheWire)
{
    struct Case {
        const char* what;
        std::function<bool(CMemBuf&)> push;
        std::vector<std::uint8_t> expected;
    };
    const GUID16 guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    const std::vector<Case> cases = {
        {"u16 300 then u32 65", [](CMemBuf& b) { return b.PushShort(300) && b.PushLong(65); },
         {0x01, 0x2C, 0x00, 0x00, 0x00, 0x41}},
        {"wide abc", [](CMemBuf& b) { return b.PushWideString(u"abc", -1); },
         {0, 0, 0, 8, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"wide view abc", [](CMemBuf& b) { return b.PushWideString(std::u16string_view(u"abc")); },
         {0, 0, 0, 8, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"empty wide", [](CMemBuf& b) { return b.PushWideString(u"", -1); }, {0, 0, 0, 2, 0, 0}},
        {"wide unit stays little-endian", [](CMemBuf& b) { return b.PushWideString(u"\u20AC", 1); },
         {0, 0, 0, 2, 0xAC, 0x20}},
        {"narrow ab", [](CMemBuf& b) { return b.PushString("ab"); }, {0, 0, 0, 3, 'a', 'b', 0}},
        {"narrow counted", [](CMemBuf& b) { return b.PushString("abc", 2); }, {0, 0, 0, 2, 'a', 'b'}},
        {"utf8 counted without NUL", [](CMemBuf& b) { return b.PushUtf8(u"\u00E9x", 2); },
         {0, 0, 0, 3, 0xC3, 0xA9, 'x'}},
        {"utf8 with NUL", [](CMemBuf& b) { return b.PushUtf8(u"a"); }, {0, 0, 0, 2, 'a', 0}},
        {"varuint 300", [](CMemBuf& b) { return b.PushVarUInt(300); }, {0xAC, 0x02}},
        {"varuint 127", [](CMemBuf& b) { return b.PushVarUInt(127); }, {0x7F}},
        {"varuint max", [](CMemBuf& b) { return b.PushVarUInt(0xFFFFFFFF); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"guid", [&](CMemBuf& b) { return b.PushGuid(guid); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const auto& c : cases) {
        CMemBuf buffer;
        ASSERT_TRUE(c.push(buffer)) << c.what;
        EXPECT_EQ(Bytes(buffer), c.expected) << c.what;
    }
}

TEST(MemBufTest, EmptyUtf8TextIsRefused)
{
    CMemBuf buffer;
    EXPECT_FALSE(buffer.PushUtf8(u"abc", 0));
    EXPECT_EQ(buffer.Length(), 0);
}

TEST(MemBufTest, PopsReadBackWhatWasPushed)
{
    CMemBuf buffer;
    const GUID16 guid{0xDEADBEEF, 0x1234, 0xABCD, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_TRUE(buffer.PushByte(0xFE) && buffer.PushShort(0xBEEF) && buffer.PushLong(0x89ABCDEF) &&
                buffer.PushWideString(u"h\u00E9llo") && buffer.PushString("narrow") &&
                buffer.PushUtf8(u"\u4E2D\u6587", 2) && buffer.PushVarUInt(1u << 31) && buffer.PushGuid(guid));

    std::uint8_t byte = 0;
    std::uint16_t shortValue = 0;
    std::uint32_t longValue = 0;
    std::u16string wide;
    std::string narrow;
    std::u16string utf8;
    std::uint32_t var = 0;
    GUID16 popped;
    ASSERT_TRUE(buffer.PopByte(byte) && buffer.PopShort(shortValue) && buffer.PopLong(longValue) &&
                buffer.PopWideString(wide) && buffer.PopString(narrow) && buffer.PopUtf8(utf8) &&
                buffer.PopVarUInt(var) && buffer.PopGuid(popped));
    EXPECT_EQ(byte, 0xFE);
    EXPECT_EQ(shortValue, 0xBEEF);
    EXPECT_EQ(longValue, 0x89ABCDEFu);
    EXPECT_EQ(wide, u"h\u00E9llo");
    EXPECT_EQ(narrow, "narrow");
    EXPECT_EQ(utf8, u"\u4E2D\u6587");
    EXPECT_EQ(var, 1u << 31);
    EXPECT_EQ(popped, guid);
    EXPECT_EQ(buffer.Remaining(), 0);
    EXPECT_FALSE(buffer.PopByte(byte));
}

TEST(MemBufTest, ShortPopsFailWithoutConsuming)
{
    CMemBuf buffer = FromBytes({1, 2, 3});
    std::uint32_t value = 0;
    GUID16 guid;
    std::uint8_t block[8];
    EXPECT_FALSE(buffer.PopLong(value));
    EXPECT_FALSE(buffer.PopGuid(guid));
    EXPECT_FALSE(buffer.PopData(4, block, sizeof block));
    EXPECT_EQ(buffer.ReadPosition(), 0);

    CMemBuf var = FromBytes({0x80, 0x80});
    EXPECT_FALSE(var.PopVarUInt(value));
    EXPECT_EQ(var.ReadPosition(), 0);
}

TEST(MemBufTest, VarUIntTakesEveryGroupUpToTheLastByte)
{
    // Any run of continuation bytes ends at the first byte without bit 0x80;
    // groups beyond the 32 bits of the value add nothing to it.
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
    };
    const Case cases[] = {
        {{0x80, 0x00}, 0},
        {{0xAC, 0x82, 0x80, 0x00}, 300},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0},
        {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 1},
    };
    for (const Case& c : cases) {
        CMemBuf buffer = FromBytes(c.bytes);
        buffer.PushByte(0x55);
        std::uint32_t value = 7;
        ASSERT_TRUE(buffer.PopVarUInt(value)) << c.bytes.size();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(buffer.ReadPosition(), static_cast<std::int32_t>(c.bytes.size()));
    }
}

TEST(MemBufTest, BlobCountsBeyondTheDataFailAndKeepTheCountConsumed)
{
    for (const std::uint32_t count : {5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        CMemBuf buffer;
        buffer.PushLong(count);
        buffer.PushLong(0);
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        std::u16string text;
        EXPECT_FALSE(buffer.PopBlob(bytes, size)) << count;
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
    ASSERT_TRUE(buffer.PopWideString(name, 260, false));
    EXPECT_EQ(std::u16string(name), std::u16string(259, u'x'));
    EXPECT_FALSE(buffer.PopWideString(name, 260, true));

    // A blob without a terminator and with an odd byte count still ends cleanly.
    CMemBuf odd = FromBytes({0, 0, 0, 5, 'a', 0, 'b', 0, 'c'});
    ASSERT_TRUE(odd.PopWideString(name, 260, false));
    EXPECT_EQ(std::u16string(name), u"ab");
    odd.SetReadPosition(0);
    std::u16string text;
    ASSERT_TRUE(odd.PopWideString(text));
    EXPECT_EQ(text, u"ab");
}

TEST(MemBufTest, Utf8IntoTooSmallBufferRestoresTheCursorAndReportsTheNeed)
{
    CMemBuf buffer;
    buffer.PushUtf8(u"abcd", 4);
    char16_t small[4];
    std::int32_t needed = 0;
    EXPECT_FALSE(buffer.PopUtf8(small, 4, &needed));
    EXPECT_EQ(needed, 5);
    EXPECT_EQ(buffer.ReadPosition(), 0);
    char16_t fits[5];
    ASSERT_TRUE(buffer.PopUtf8(fits, 5, &needed));
    EXPECT_EQ(std::u16string(fits), u"abcd");
}

TEST(MemBufTest, GrowthAddsTheIncrementOnTopOfWhatIsNeeded)
{
    CMemBuf buffer(0);
    buffer.Append("0123456789", 10);
    ASSERT_TRUE(buffer.Reserve(5000));
    EXPECT_EQ(buffer.Capacity(), 10 + 1024 + 5000);

    CMemBuf custom(16);
    custom.PushByte(1);
    EXPECT_EQ(custom.Capacity(), 17);

    const std::int32_t capacity = buffer.Capacity();
    buffer.Reset();
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Capacity(), capacity);
    buffer.Clear();
    EXPECT_EQ(buffer.Capacity(), 0);
    EXPECT_EQ(buffer.ReadPointer(), nullptr);
    EXPECT_EQ(buffer.Remaining(), 0);
    EXPECT_FALSE(buffer.Reserve(-1));
}

TEST(MemBufTest, CopiesAndAppendsStartAtOffsetZero)
{
    CMemBuf source = FromBytes({1, 2, 3, 4});
    std::uint16_t skipped = 0;
    source.PopShort(skipped);

    CMemBuf target = FromBytes({9});
    ASSERT_TRUE(target.AppendBuffer(source));
    EXPECT_EQ(Bytes(target), (std::vector<std::uint8_t>{9, 1, 2, 3, 4}));

    CMemBuf copy(source);
    EXPECT_EQ(Bytes(copy), Bytes(source));
    EXPECT_EQ(copy.ReadPosition(), 0);

    ASSERT_TRUE(target.AppendBuffer(target));
    EXPECT_EQ(target.Length(), 10);
}

TEST(MemBufTest, PopDataRefusesATooSmallBlockAndGrowsAVector)
{
    CMemBuf buffer = FromBytes({1, 2, 3, 4, 5});
    std::uint8_t block[2];
    EXPECT_FALSE(buffer.PopData(3, block, sizeof block));
    EXPECT_EQ(buffer.ReadPosition(), 0);
    std::vector<std::uint8_t> grown;
    ASSERT_TRUE(buffer.PopData(3, grown));
    EXPECT_EQ(grown, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(MemBufTest, FramesAreCutFromTheFront)
{
    CMemBuf stream = FromBytes({0, 0, 0, 6, 'a', 'b', 0, 0, 0, 5, 'c'});
    ASSERT_TRUE(stream.HasFrame());
    std::uint8_t frame[8];
    std::int32_t size = 0;
    EXPECT_FALSE(stream.PopFrame(frame, 1, false, &size));
    ASSERT_TRUE(stream.PopFrame(frame, sizeof frame, false, &size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 2), "ab");
    ASSERT_TRUE(stream.HasFrame());
    ASSERT_TRUE(stream.PopFrame(frame, sizeof frame, true, &size));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(stream.Length(), 0);
    EXPECT_FALSE(stream.HasFrame());

    CMemBuf partial = FromBytes({0, 0, 0, 9, 'x'});
    EXPECT_FALSE(partial.HasFrame());
    EXPECT_EQ(partial.Length(), 5);

    // Lengths that cannot describe a frame put the stream out of step: it is dropped.
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{0x80, 0, 0, 0, 1}, std::vector<std::uint8_t>{0, 0, 0, 2, 1}}) {
        CMemBuf broken = FromBytes(bad);
        EXPECT_FALSE(broken.HasFrame());
        EXPECT_EQ(broken.Length(), 0);
    }

    // A length of 0 announces no frame yet; the bytes stay for the caller.
    CMemBuf zero = FromBytes({0, 0, 0, 0, 1});
    EXPECT_FALSE(zero.HasFrame());
    EXPECT_EQ(zero.Length(), 5);
    EXPECT_FALSE(zero.PopFrame(frame, sizeof frame, true, &size));
    EXPECT_EQ(zero.Length(), 5);
}

TEST(MemBufTest, PokeAndDiscard)
{
    CMemBuf buffer = FromBytes({0, 0, 0, 0, 7, 8});
    EXPECT_TRUE(buffer.PokeLong(0, 0x01020304));
    EXPECT_TRUE(buffer.PokeLong(2, 0x0A0B0C0D));
    EXPECT_FALSE(buffer.PokeLong(3, 1));
    EXPECT_FALSE(buffer.PokeLong(-1, 1));
    EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{1, 2, 0x0A, 0x0B, 0x0C, 0x0D}));

    std::uint32_t value = 0;
    buffer.PopLong(value);
    buffer.DiscardRead();
    EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{0x0C, 0x0D}));
    EXPECT_EQ(buffer.ReadPosition(), 0);
}

TEST(MemBufTest, RandomBytesNeverReadPastTheEnd)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(random() % 24);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random() % 16);
        CMemBuf buffer = FromBytes(bytes);
        std::u16string wide;
        std::string narrow;
        char16_t fixed[4];
        std::uint32_t value = 0;
        for (int step = 0; step < 8; ++step) {
            switch (random() % 6) {
            case 0: buffer.PopWideString(wide); break;
            case 1: buffer.PopWideString(fixed, 4, random() % 2 == 0); break;
            case 2: buffer.PopString(narrow); break;
            case 3: buffer.PopUtf8(fixed, 4); break;
            case 4: buffer.PopVarUInt(value); break;
            default: buffer.PopLong(value); break;
            }
            ASSERT_LE(buffer.ReadPosition(), buffer.Length());
        }
    }
}

TEST(MemBufTest, FailuresAreLogged)
{
    const auto log = testsupport::MakeTempFolder() / "test.log";
    settings::SetLogOptionsForTests(settings::LogOptions{log});
    CMemBuf buffer = FromBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::int32_t capacity = buffer.Capacity();
    EXPECT_FALSE(buffer.Reserve(std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(buffer.Capacity(), capacity);
    EXPECT_EQ(buffer.Length(), 10);
    std::uint8_t block[2];
    EXPECT_FALSE(buffer.PopData(3, block, sizeof block));
    settings::SetLogOptionsForTests(std::nullopt);

    const std::string text = testsupport::ReadFile(log);
    EXPECT_NE(text.find("\tERROR: MB::MakeRoom:Error resizing (1034 10 2147483647)"), std::string::npos) << text;
    EXPECT_NE(text.find("\tERROR: MB::PopData: No enough space (2 < 3)"), std::string::npos) << text;
}
