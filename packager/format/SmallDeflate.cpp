#include "packager/format/SmallDeflate.h"

#include "platform/ByteOrder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <span>

namespace packager {

namespace {

constexpr unsigned kMinMatch = 3;
// A piece with fewer distinct byte values than this takes matches of this
// length at least.
constexpr std::size_t kFewDistinctBytes = 48;
constexpr unsigned kLongMinMatch = 5;
constexpr unsigned kMaxMatch = 258;
// How many earlier strings a position compares with, and the match length
// that is good enough to stop looking. Chosen on many small source files and
// the benchmark corpus: the packages come out no larger than libdeflate's
// level 6 makes them (matches of five bytes and more in text make up for a
// shallower search), in three quarters of its time or less.
constexpr unsigned kSearchDepth = 24;
constexpr unsigned kNiceLength = 48;

constexpr unsigned kLitlenSymbols = 286;
// The fixed code has two more, never sent, which still take their codes.
constexpr unsigned kFixedLitlenSymbols = 288;
constexpr unsigned kDistanceSymbols = 30;
constexpr unsigned kPrecodeSymbols = 19;
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kMaxPrecodeBits = 7;

constexpr std::uint32_t kMatchFlag = 1u << 31;

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code that codes its code lengths.
constexpr std::array<std::uint8_t, kPrecodeSymbols> kPrecodeOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// Length symbol (0-based, add 257) of every match length.
constexpr std::array<std::uint8_t, kMaxMatch + 1> MakeLengthSlots()
{
    std::array<std::uint8_t, kMaxMatch + 1> slots{};
    for (unsigned slot = 0; slot < kLengthBase.size(); ++slot) {
        const unsigned end = slot + 1 < kLengthBase.size() ? kLengthBase[slot + 1] : kMaxMatch + 1;
        for (unsigned length = kLengthBase[slot]; length < end; ++length)
            slots[length] = static_cast<std::uint8_t>(slot);
    }
    slots[kMaxMatch] = static_cast<std::uint8_t>(kLengthBase.size() - 1);
    return slots;
}
constexpr std::array<std::uint8_t, kMaxMatch + 1> kLengthSlot = MakeLengthSlots();

unsigned DistanceSlot(unsigned distance)
{
    const unsigned x = distance - 1;
    if (x < 4)
        return x;
    const unsigned top = static_cast<unsigned>(std::bit_width(x)) - 1;
    return 2 * top + ((x >> (top - 1)) & 1);
}

unsigned FixedLitlenBits(unsigned symbol)
{
    if (symbol < 144)
        return 8;
    if (symbol < 256)
        return 9;
    if (symbol < 280)
        return 7;
    return 8;
}

// The three bytes at `bytes` as the low bytes of a number, the same however
// many bytes follow them.
std::uint32_t Load24(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
}

std::uint32_t HashOf(std::uint32_t value, unsigned bits)
{
    return (value * 0x1E35A7BDu) >> (32 - bits);
}

// How far the strings at `earlier` and `here` agree, up to `limit` bytes.
unsigned MatchLength(const std::uint8_t* earlier, const std::uint8_t* here, unsigned limit)
{
    unsigned length = 0;
    while (length + 8 <= limit) {
        const std::uint64_t differ = platform::LoadNative64(earlier + length) ^ platform::LoadNative64(here + length);
        if (differ != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return length + static_cast<unsigned>(std::countr_zero(differ)) / 8;
            else
                return length + static_cast<unsigned>(std::countl_zero(differ)) / 8;
        }
        length += 8;
    }
    while (length < limit && earlier[length] == here[length])
        ++length;
    return length;
}

// Code lengths of at most `maxBits` for symbols that occur `counts` times:
// a minimum-redundancy code (computed in place on the sorted counts), its
// longest codes folded back within the limit. A code always has two symbols
// at least, so that every inflate takes it as complete.
void BuildLengths(const std::uint32_t* counts, unsigned symbols, unsigned maxBits, std::uint8_t* lengths)
{
    std::array<std::uint32_t, kLitlenSymbols> order{}; // count << 16 | symbol, ascending
    std::array<std::uint32_t, kLitlenSymbols> weight{};
    unsigned used = 0;
    std::fill(lengths, lengths + symbols, std::uint8_t{0});
    for (unsigned symbol = 0; symbol < symbols; ++symbol)
        if (counts[symbol] != 0)
            order[used++] = std::min<std::uint32_t>(counts[symbol], 0xFFFF) << 16 | symbol;
    if (used < 2) {
        const unsigned only = used == 1 ? (order[0] & 0xFFFF) : 0;
        lengths[only] = 1;
        lengths[only == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(order.begin(), order.begin() + used);
    for (unsigned i = 0; i < used; ++i)
        weight[i] = order[i] >> 16;

    // Pair the two lightest of leaves and trees, keeping each tree's parent
    // where its weight was; then depths from the root down; then the depth
    // of each leaf, lightest first.
    weight[0] += weight[1];
    unsigned root = 0;
    unsigned leaf = 2;
    for (unsigned next = 1; next + 1 < used; ++next) {
        if (leaf >= used || weight[root] < weight[leaf]) {
            weight[next] = weight[root];
            weight[root++] = next;
        } else {
            weight[next] = weight[leaf++];
        }
        if (leaf >= used || (root < next && weight[root] < weight[leaf])) {
            weight[next] += weight[root];
            weight[root++] = next;
        } else {
            weight[next] += weight[leaf++];
        }
    }
    weight[used - 2] = 0;
    for (int next = static_cast<int>(used) - 3; next >= 0; --next)
        weight[static_cast<unsigned>(next)] = weight[weight[static_cast<unsigned>(next)]] + 1;
    std::array<std::uint32_t, kLitlenSymbols + 1> atLength{};
    {
        int internal = static_cast<int>(used) - 2;
        unsigned available = 1;
        unsigned depth = 0;
        while (available > 0) {
            unsigned inner = 0;
            while (internal >= 0 && weight[static_cast<unsigned>(internal)] == depth) {
                ++inner;
                --internal;
            }
            atLength[depth] += available - inner; // the leaves at this depth
            available = 2 * inner;
            ++depth;
        }
    }

    // Too long codes: the leaves below the limit move up to it, and leaves
    // move down one level until the code is complete again.
    for (unsigned bits = maxBits + 1; bits < atLength.size(); ++bits) {
        atLength[maxBits] += atLength[bits];
        atLength[bits] = 0;
    }
    std::uint32_t total = 0;
    for (unsigned bits = 1; bits <= maxBits; ++bits)
        total += atLength[bits] << (maxBits - bits);
    while (total > (1u << maxBits)) {
        --atLength[maxBits];
        for (unsigned bits = maxBits - 1; bits > 0; --bits) {
            if (atLength[bits] != 0) {
                --atLength[bits];
                atLength[bits + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The longest codes to the rarest symbols.
    unsigned i = 0;
    for (unsigned bits = maxBits; bits > 0; --bits)
        for (std::uint32_t n = atLength[bits]; n > 0; --n)
            lengths[order[i++] & 0xFFFF] = static_cast<std::uint8_t>(bits);
}

constexpr std::array<std::uint8_t, 256> MakeReversedBytes()
{
    std::array<std::uint8_t, 256> reversed{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0; bit < 8; ++bit)
            reversed[byte] = static_cast<std::uint8_t>(reversed[byte] | ((byte >> bit) & 1) << (7 - bit));
    return reversed;
}
constexpr std::array<std::uint8_t, 256> kReversedBytes = MakeReversedBytes();

// The canonical codes of the lengths, bit-reversed: deflate sends a Huffman
// code's first bit first, and the writer sends low bits first.
void BuildCodes(const std::uint8_t* lengths, unsigned symbols, std::uint16_t* codes)
{
    std::array<std::uint16_t, kMaxCodeBits + 2> next{};
    std::array<std::uint16_t, kMaxCodeBits + 1> atLength{};
    for (unsigned symbol = 0; symbol < symbols; ++symbol)
        ++atLength[lengths[symbol]];
    atLength[0] = 0;
    unsigned code = 0;
    for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + atLength[bits - 1]) << 1;
        next[bits] = static_cast<std::uint16_t>(code);
    }
    for (unsigned symbol = 0; symbol < symbols; ++symbol) {
        const unsigned bits = lengths[symbol];
        if (bits == 0)
            continue;
        const unsigned value = next[bits]++;
        const unsigned reversed = unsigned{kReversedBytes[value & 0xFF]} << 8 | kReversedBytes[value >> 8];
        codes[symbol] = static_cast<std::uint16_t>(reversed >> (16 - bits));
    }
}

class CBitWriter final {
public:
    explicit CBitWriter(std::uint8_t* out) : m_out(out) {}

    // At most 32 bits at a time.
    void Put(std::uint32_t value, unsigned bits)
    {
        m_bits |= std::uint64_t{value} << m_count;
        m_count += bits;
        if (m_count >= 32) {
            for (unsigned byte = 0; byte < 4; ++byte)
                *m_out++ = static_cast<std::uint8_t>(m_bits >> (8 * byte));
            m_bits >>= 32;
            m_count -= 32;
        }
    }
    // Pads the last byte with zero bits.
    std::uint8_t* Flush()
    {
        while (m_count > 0) {
            *m_out++ = static_cast<std::uint8_t>(m_bits);
            m_bits >>= 8;
            m_count = m_count > 8 ? m_count - 8 : 0;
        }
        return m_out;
    }

private:
    std::uint8_t* m_out;
    std::uint64_t m_bits = 0;
    unsigned m_count = 0;
};

// The code lengths of both codes of a dynamic block, run-length coded the
// way deflate codes them (16: the last length again 3 to 6 times; 17 and 18:
// 3 to 10 and 11 to 138 zeros).
struct LENGTHRUNS final {
    std::array<std::uint8_t, kLitlenSymbols + kDistanceSymbols> symbol{};
    std::array<std::uint8_t, kLitlenSymbols + kDistanceSymbols> extra{};
    unsigned items = 0;
    std::array<std::uint32_t, kPrecodeSymbols> counts{};

    void Add(unsigned code, unsigned value)
    {
        symbol[items] = static_cast<std::uint8_t>(code);
        extra[items++] = static_cast<std::uint8_t>(value);
        ++counts[code];
    }

    void Code(const std::uint8_t* lengths, unsigned total)
    {
        for (unsigned at = 0; at < total;) {
            const std::uint8_t length = lengths[at];
            unsigned run = 1;
            while (at + run < total && lengths[at + run] == length)
                ++run;
            at += run;
            if (length == 0) {
                for (; run >= 11; run -= std::min(run, 138u))
                    Add(18, std::min(run, 138u) - 11);
                if (run >= 3) {
                    Add(17, run - 3);
                    run = 0;
                }
            } else {
                Add(length, 0);
                --run;
                for (; run >= 3; run -= std::min(run, 6u))
                    Add(16, std::min(run, 6u) - 3);
            }
            for (; run > 0; --run)
                Add(length, 0);
        }
    }
};

constexpr std::array<std::uint8_t, kPrecodeSymbols> kRunExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 2, 3, 7};

// The bits of the length and distance extras, the same whatever the codes.
std::uint64_t ExtraBits(const std::uint32_t* litlenCounts, const std::uint32_t* distanceCounts)
{
    std::uint64_t bits = 0;
    for (unsigned slot = 0; slot < kLengthExtra.size(); ++slot)
        bits += std::uint64_t{litlenCounts[257 + slot]} * kLengthExtra[slot];
    for (unsigned slot = 0; slot < kDistanceSymbols; ++slot)
        bits += std::uint64_t{distanceCounts[slot]} * kDistanceExtra[slot];
    return bits;
}

std::uint8_t* WriteStored(CBitWriter& writer, const std::uint8_t* piece, std::size_t size)
{
    writer.Put(1, 3); // last block, stored
    std::uint8_t* end = writer.Flush();
    const auto length = static_cast<std::uint16_t>(size);
    const auto check = static_cast<std::uint16_t>(~length);
    *end++ = static_cast<std::uint8_t>(length);
    *end++ = static_cast<std::uint8_t>(length >> 8);
    *end++ = static_cast<std::uint8_t>(check);
    *end++ = static_cast<std::uint8_t>(check >> 8);
    if (size > 0)
        std::memcpy(end, piece, size);
    return end + size;
}

struct FIXEDCODE final {
    std::array<std::uint8_t, kFixedLitlenSymbols> litlenLengths{};
    std::array<std::uint8_t, kDistanceSymbols> distanceLengths{};
};

// A dynamic block's codes, and the code of their lengths that its header sends.
struct DYNAMICCODE final {
    std::array<std::uint8_t, kLitlenSymbols> litlenLengths{};
    std::array<std::uint8_t, kDistanceSymbols> distanceLengths{};
    unsigned litlenUsed = kLitlenSymbols;
    unsigned distanceUsed = kDistanceSymbols;
    LENGTHRUNS runs;
    std::array<std::uint8_t, kPrecodeSymbols> precodeLengths{};
    unsigned precodeUsed = kPrecodeSymbols;

    std::uint64_t HeaderBits() const; // the block's three bits included
    void WriteHeader(CBitWriter& writer) const;
};

// The lengths of deflate's fixed codes, made once.
const FIXEDCODE& FixedCode()
{
    static const FIXEDCODE code = [] {
        FIXEDCODE made;
        for (unsigned symbol = 0; symbol < kFixedLitlenSymbols; ++symbol)
            made.litlenLengths[symbol] = static_cast<std::uint8_t>(FixedLitlenBits(symbol));
        made.distanceLengths.fill(5);
        return made;
    }();
    return code;
}

// Codes for the piece's symbols, and the code of their lengths as a dynamic
// block sends them.
DYNAMICCODE MakeDynamicCode(const std::uint32_t* litlenCounts, const std::uint32_t* distanceCounts)
{
    DYNAMICCODE code;
    BuildLengths(litlenCounts, kLitlenSymbols, kMaxCodeBits, code.litlenLengths.data());
    BuildLengths(distanceCounts, kDistanceSymbols, kMaxCodeBits, code.distanceLengths.data());
    while (code.litlenUsed > 257 && code.litlenLengths[code.litlenUsed - 1] == 0)
        --code.litlenUsed;
    while (code.distanceUsed > 1 && code.distanceLengths[code.distanceUsed - 1] == 0)
        --code.distanceUsed;
    // Both codes' lengths, one after the other, as the block sends them.
    std::array<std::uint8_t, kLitlenSymbols + kDistanceSymbols> lengths{};
    std::copy_n(code.litlenLengths.begin(), code.litlenUsed, lengths.begin());
    std::copy_n(code.distanceLengths.begin(), code.distanceUsed, lengths.begin() + code.litlenUsed);
    code.runs.Code(lengths.data(), code.litlenUsed + code.distanceUsed);
    BuildLengths(code.runs.counts.data(), kPrecodeSymbols, kMaxPrecodeBits, code.precodeLengths.data());
    while (code.precodeUsed > 4 && code.precodeLengths[kPrecodeOrder[code.precodeUsed - 1]] == 0)
        --code.precodeUsed;
    return code;
}

std::uint64_t DYNAMICCODE::HeaderBits() const
{
    std::uint64_t bits = 3 + 5 + 5 + 4 + 3 * precodeUsed;
    for (unsigned symbol = 0; symbol < kPrecodeSymbols; ++symbol)
        bits += std::uint64_t{runs.counts[symbol]} * (precodeLengths[symbol] + kRunExtraBits[symbol]);
    return bits;
}

void DYNAMICCODE::WriteHeader(CBitWriter& writer) const
{
    writer.Put(litlenUsed - 257, 5);
    writer.Put(distanceUsed - 1, 5);
    writer.Put(precodeUsed - 4, 4);
    for (unsigned i = 0; i < precodeUsed; ++i)
        writer.Put(precodeLengths[kPrecodeOrder[i]], 3);
    std::array<std::uint16_t, kPrecodeSymbols> precodeCodes{};
    BuildCodes(precodeLengths.data(), kPrecodeSymbols, precodeCodes.data());
    for (unsigned i = 0; i < runs.items; ++i) {
        const unsigned symbol = runs.symbol[i];
        writer.Put(precodeCodes[symbol], precodeLengths[symbol]);
        if (kRunExtraBits[symbol] != 0)
            writer.Put(runs.extra[i], kRunExtraBits[symbol]);
    }
}

// The bits the symbols counted take with codes of these lengths.
std::uint64_t SymbolBits(const std::uint32_t* litlenCounts, const std::uint32_t* distanceCounts,
                         const std::uint8_t* litlenLengths, const std::uint8_t* distanceLengths)
{
    std::uint64_t bits = 0;
    for (unsigned symbol = 0; symbol < kLitlenSymbols; ++symbol)
        bits += std::uint64_t{litlenCounts[symbol]} * litlenLengths[symbol];
    for (unsigned symbol = 0; symbol < kDistanceSymbols; ++symbol)
        bits += std::uint64_t{distanceCounts[symbol]} * distanceLengths[symbol];
    return bits;
}

// The literals and matches with codes of these lengths, and the end of the
// block; where the written bytes end.
std::uint8_t* WriteSymbols(CBitWriter& writer, std::span<const std::uint32_t> sequence,
                           const std::uint8_t* litlenLengths, unsigned litlenSymbols,
                           const std::uint8_t* distanceLengths)
{
    std::array<std::uint16_t, kFixedLitlenSymbols> litlenCodes{};
    std::array<std::uint16_t, kDistanceSymbols> distanceCodes{};
    BuildCodes(litlenLengths, litlenSymbols, litlenCodes.data());
    BuildCodes(distanceLengths, kDistanceSymbols, distanceCodes.data());
    for (const std::uint32_t item : sequence) {
        if ((item & kMatchFlag) == 0) {
            writer.Put(litlenCodes[item], litlenLengths[item]);
            continue;
        }
        const unsigned length = (item >> 16) & 0x1FF;
        const unsigned distance = (item & 0xFFFF) + 1;
        const unsigned lengthSlot = kLengthSlot[length];
        writer.Put(litlenCodes[257 + lengthSlot], litlenLengths[257 + lengthSlot]);
        writer.Put(length - kLengthBase[lengthSlot], kLengthExtra[lengthSlot]);
        const unsigned distanceSlot = DistanceSlot(distance);
        writer.Put(distanceCodes[distanceSlot], distanceLengths[distanceSlot]);
        writer.Put(distance - kDistanceBase[distanceSlot], kDistanceExtra[distanceSlot]);
    }
    writer.Put(litlenCodes[kEndOfBlock], litlenLengths[kEndOfBlock]);
    return writer.Flush();
}

} // namespace

CSmallDeflate::CSmallDeflate(std::uint32_t firstPosition)
    : m_base(std::max<std::uint32_t>(firstPosition, 1)), m_chainHeads(std::size_t{1} << kChainHashBits),
      m_hash3(std::size_t{1} << kHash3Bits), m_previous(kMaxPiece), m_sequence(kMaxPiece),
      m_litlenCounts(kLitlenSymbols), m_distanceCounts(kDistanceSymbols)
{}

void CSmallDeflate::StartPiece()
{
    // Positions of this piece must stay above every earlier one; once they
    // would run out, the tables start afresh.
    if (m_base > std::numeric_limits<std::uint32_t>::max() - 2 * kMaxPiece) {
        std::fill(m_chainHeads.begin(), m_chainHeads.end(), 0);
        std::fill(m_hash3.begin(), m_hash3.end(), 0);
        m_base = 1;
    }
    m_items = 0;
    std::fill(m_litlenCounts.begin(), m_litlenCounts.end(), 0);
    std::fill(m_distanceCounts.begin(), m_distanceCounts.end(), 0);
}

// Text of few distinct bytes codes its literals in few bits each, so that a
// match of three or four bytes rarely costs less than its literals.
bool CSmallDeflate::FewDistinctBytes(const std::uint8_t* piece, std::size_t size)
{
    std::array<std::uint8_t, 256> seen{};
    for (std::size_t i = 0; i < size; ++i)
        seen[piece[i]] = 1;
    unsigned distinct = 0;
    for (const std::uint8_t value : seen)
        distinct += value;
    return distinct < kFewDistinctBytes;
}

template <unsigned kMin>
std::uint32_t CSmallDeflate::ChainHash(const std::uint8_t* at)
{
    std::uint64_t key = platform::LoadNative32(at);
    if constexpr (kMin > 4)
        key |= std::uint64_t{at[4]} << 32;
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kChainHashBits));
}

template <unsigned kMin>
void CSmallDeflate::Insert(const std::uint8_t* piece, std::size_t size, std::size_t at)
{
    constexpr unsigned kChainBytes = std::max(4u, kMin);
    const auto position = m_base + static_cast<std::uint32_t>(at);
    if (at + kChainBytes <= size) {
        std::uint32_t& head = m_chainHeads[ChainHash<kMin>(piece + at)];
        m_previous[at] = head;
        head = position;
    }
    if constexpr (kMin == kMinMatch) {
        if (at + 3 <= size)
            m_hash3[HashOf(Load24(piece + at), kHash3Bits)] = position;
    }
}

// The longest earlier string the one at `at` begins with, when longer than
// `longerThan` (else length 0); the nearest of equally long ones. Enters the
// position in the tables.
template <unsigned kMin>
CSmallDeflate::MATCH CSmallDeflate::LongestMatch(const std::uint8_t* piece, std::size_t size, std::size_t at,
                                                 unsigned longerThan, unsigned depth)
{
    constexpr unsigned kChainBytes = std::max(4u, kMin);
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, size - at));
    if (limit < kChainBytes || limit <= longerThan) {
        Insert<kMin>(piece, size, at);
        return {};
    }
    const std::uint8_t* const here = piece + at;
    const auto position = m_base + static_cast<std::uint32_t>(at);
    MATCH best{longerThan, 0};
    if constexpr (kMin == kMinMatch) {
        std::uint32_t& three = m_hash3[HashOf(Load24(here), kHash3Bits)];
        if (best.length < kMinMatch && three >= m_base && Load24(piece + (three - m_base)) == Load24(here))
            best = {kMinMatch, position - three};
        three = position;
    }
    std::uint32_t& head = m_chainHeads[ChainHash<kMin>(here)];
    std::uint32_t candidate = head;
    m_previous[at] = head;
    head = position;
    const std::uint32_t first = platform::LoadNative32(here);
    const std::uint32_t* const previous = m_previous.data();
    for (; depth > 0 && candidate >= m_base; --depth, candidate = previous[candidate - m_base]) {
        const std::uint8_t* const earlier = piece + (candidate - m_base);
        if (earlier[best.length] != here[best.length] || platform::LoadNative32(earlier) != first)
            continue;
        const unsigned length = MatchLength(earlier, here, limit);
        if (length > best.length) {
            best = {length, position - candidate};
            if (length >= kNiceLength || length == limit)
                break;
        }
    }
    return best.distance != 0 ? best : MATCH{};
}

void CSmallDeflate::AddLiteral(std::uint8_t byte)
{
    m_sequence[m_items++] = byte;
    ++m_litlenCounts[byte];
}

void CSmallDeflate::AddMatch(MATCH match)
{
    m_sequence[m_items++] = kMatchFlag | match.length << 16 | (match.distance - 1);
    ++m_litlenCounts[257 + kLengthSlot[match.length]];
    ++m_distanceCounts[DistanceSlot(match.distance)];
}

// Lazy parsing: a match is taken unless the string one byte on gives a
// clearly better one (longer, or as long and much nearer, which codes in
// fewer bits). A three-byte string that is too short for a match of this
// piece (kMin) is never looked up.
template <unsigned kMin>
void CSmallDeflate::Parse(const std::uint8_t* piece, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        MATCH current = LongestMatch<kMin>(piece, size, at, kMin - 1, kSearchDepth);
        if (current.length == 0) {
            AddLiteral(piece[at++]);
            continue;
        }
        std::size_t start = at;
        for (;;) {
            if (current.length >= kNiceLength) {
                for (std::size_t p = start + 1; p < start + current.length; ++p)
                    Insert<kMin>(piece, size, p);
                break;
            }
            const MATCH next = LongestMatch<kMin>(piece, size, start + 1, current.length - 1, kSearchDepth / 2);
            const int gain = 4 * (static_cast<int>(next.length) - static_cast<int>(current.length)) +
                             static_cast<int>(std::bit_width(current.distance)) -
                             static_cast<int>(std::bit_width(next.distance));
            if (next.length == 0 || gain <= 2) {
                for (std::size_t p = start + 2; p < start + current.length; ++p)
                    Insert<kMin>(piece, size, p);
                break;
            }
            AddLiteral(piece[start]);
            ++start;
            current = next;
        }
        AddMatch(current);
        at = start + current.length;
    }
}

bool CSmallDeflate::Compress(const std::uint8_t* piece, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (size > kMaxPiece)
        return false;
    StartPiece();
    if (FewDistinctBytes(piece, size))
        Parse<kLongMinMatch>(piece, size);
    else
        Parse<kMinMatch>(piece, size);
    m_base += static_cast<std::uint32_t>(size) + 1;
    ++m_litlenCounts[kEndOfBlock];

    // The bytes of each way to write the block; the smallest is written.
    const DYNAMICCODE dynamic = MakeDynamicCode(m_litlenCounts.data(), m_distanceCounts.data());
    const std::uint64_t extraBits = ExtraBits(m_litlenCounts.data(), m_distanceCounts.data());
    const std::uint64_t storedBytes = 5 + size;
    const auto bytesWith = [&](std::uint64_t headerBits, const std::uint8_t* litlenLengths,
                               const std::uint8_t* distanceLengths) {
        return (headerBits + extraBits +
                SymbolBits(m_litlenCounts.data(), m_distanceCounts.data(), litlenLengths, distanceLengths) + 7) /
               8;
    };
    const std::uint64_t dynamicBytes =
        bytesWith(dynamic.HeaderBits(), dynamic.litlenLengths.data(), dynamic.distanceLengths.data());
    const FIXEDCODE& fixed = FixedCode();
    const std::uint64_t fixedBytes = bytesWith(3, fixed.litlenLengths.data(), fixed.distanceLengths.data());
    const std::uint64_t blockBytes = std::min({storedBytes, fixedBytes, dynamicBytes});

    // Room for a word the writer may be short of, should its count be wrong.
    out.resize(2 + static_cast<std::size_t>(blockBytes) + 4 + 8);
    // CMF 0x78: deflate, 32 KiB window; FLG 0x9C: the default level, no
    // dictionary, check bits.
    out[0] = 0x78;
    out[1] = 0x9C;
    CBitWriter writer(out.data() + 2);
    const std::span<const std::uint32_t> sequence(m_sequence.data(), m_items);
    std::uint8_t* end = nullptr;
    if (storedBytes == blockBytes) {
        end = WriteStored(writer, piece, size);
    } else if (fixedBytes == blockBytes) {
        writer.Put(1 | 1 << 1, 3); // last block, fixed codes
        end = WriteSymbols(writer, sequence, fixed.litlenLengths.data(), kFixedLitlenSymbols,
                           fixed.distanceLengths.data());
    } else {
        writer.Put(1 | 2 << 1, 3); // last block, dynamic codes
        dynamic.WriteHeader(writer);
        end = WriteSymbols(writer, sequence, dynamic.litlenLengths.data(), kLitlenSymbols,
                           dynamic.distanceLengths.data());
    }
    if (end != out.data() + 2 + blockBytes) {
        out.clear(); // the block is not what was counted: never send it
        return false;
    }
    const std::uint32_t adler = libdeflate_adler32(1, piece, size);
    for (int shift = 24; shift >= 0; shift -= 8)
        *end++ = static_cast<std::uint8_t>(adler >> shift);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return true;
}

} // namespace packager
