/*
 * Checks the fixed-width loads and stores against a table of numbers and their expected bytes. A
 * number is stored and its bytes compared, then the table's bytes are loaded and the number
 * compared, so a load and a store that share one mistake cannot hide it from each other.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Each number with the bytes it has in a file, at an odd address so that no
// load or store may assume alignment.
TEST(ByteOrder, NumbersMeetTheirBytesInBothOrders)
{
    struct Case {
        const char* name;
        int width;
        std::uint64_t value;
        std::array<std::uint8_t, 8> little;
        std::array<std::uint8_t, 8> big; // unused for 64 bits: no file of ours keeps one big-endian
    };
    const Case cases[] = {
        {"16 bits", 2, 0xA1B2, {0xB2, 0xA1}, {0xA1, 0xB2}},
        {"16 bits, high bit only", 2, 0x8000, {0x00, 0x80}, {0x80, 0x00}},
        {"32 bits", 4, 0xA1B2C3D4, {0xD4, 0xC3, 0xB2, 0xA1}, {0xA1, 0xB2, 0xC3, 0xD4}},
        {"32 bits, all ones", 4, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"32 bits, high byte only", 4, 0x80000000, {0, 0, 0, 0x80}, {0x80, 0, 0, 0}},
        {"64 bits", 8, 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}, {}},
        {"64 bits, high half only", 8, 0xF000000100000000, {0, 0, 0, 0, 1, 0, 0, 0xF0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto width = static_cast<std::size_t>(c.width);
        alignas(8) std::array<std::uint8_t, 16> buffer{};
        std::uint8_t* at = buffer.data() + 1;

        // A byte that the store skips stays 0xEE, which no expected value contains. A zeroed
        // buffer would hide a missing 0x00, such as the low byte of 0x8000.
        buffer.fill(0xEE);
        if (c.width == 2)
            platform::StoreLe16(at, static_cast<std::uint16_t>(c.value));
        else if (c.width == 4)
            platform::StoreLe32(at, static_cast<std::uint32_t>(c.value));
        else
            platform::StoreLe64(at, c.value);
        EXPECT_TRUE(std::equal(at, at + width, c.little.begin()));
        EXPECT_EQ(buffer[0], 0xEE); // nothing written outside the number
        EXPECT_EQ(at[width], 0xEE);
        // The result is widened to 64 bits before the comparison, so 0x8000 loaded with its sign
        // extended would show as 0xFFFFFFFFFFFF8000.
        const std::uint64_t little = c.width == 2   ? platform::LoadLe16(c.little.data())
                                     : c.width == 4 ? platform::LoadLe32(c.little.data())
                                                    : platform::LoadLe64(c.little.data());
        EXPECT_EQ(little, c.value);

        if (c.width == 8)
            continue;
        // 0xFFFFFFFF has the same bytes in both orders, so without this second fill a big-endian
        // store that wrote nothing would pass on what the little-endian one left.
        buffer.fill(0xEE);
        if (c.width == 2)
            platform::StoreBe16(at, static_cast<std::uint16_t>(c.value));
        else
            platform::StoreBe32(at, static_cast<std::uint32_t>(c.value));
        EXPECT_TRUE(std::equal(at, at + width, c.big.begin()));
        EXPECT_EQ(at[width], 0xEE);
        // The load gets the table's bytes, not those just stored, because a failed EXPECT above
        // does not end the test.
        std::copy(c.big.begin(), c.big.begin() + c.width, at);
        const std::uint64_t big = c.width == 2 ? platform::LoadBe16(at) : platform::LoadBe32(at);
        EXPECT_EQ(big, c.value);
    }
}

} // namespace
