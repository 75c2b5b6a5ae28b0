// The small-piece encoder writes zlib streams that zlib's inflate reads back,
// never longer than the piece stored, and whose bytes depend on the piece
// alone: not on the pieces it saw before, nor on where its positions stand.

#include "packager/format/SmallDeflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace packager;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Inflated(const Bytes& stream, std::size_t size)
{
    Bytes back(size + 1);
    uLongf length = static_cast<uLongf>(back.size());
    if (uncompress(back.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK)
        return {0xEE}; // never a whole piece of a test
    back.resize(length);
    return back;
}

// Pieces of every kind the encoder treats apart: text of few distinct bytes
// (matches of five bytes at least), bytes of many (matches of three), runs
// longer than a match, random bytes (a stored block), and sizes at the ends.
std::vector<std::pair<std::string, Bytes>> Pieces()
{
    std::mt19937 random(7);
    const auto make = [&random](std::size_t size, int kind) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            switch (kind) {
            case 0: bytes[i] = static_cast<std::uint8_t>("the quick brown fox; "[random() % 21]); break;
            case 1: bytes[i] = static_cast<std::uint8_t>(i % 97 * 3 + (random() % 8 == 0 ? random() % 5 : 0)); break;
            case 2: bytes[i] = static_cast<std::uint8_t>(random()); break;
            default: bytes[i] = static_cast<std::uint8_t>(i / 300 % 2 ? 'a' : 'b'); break;
            }
        }
        return bytes;
    };
    std::vector<std::pair<std::string, Bytes>> pieces = {
        {"empty", {}},
        {"one byte", {'x'}},
        {"three bytes", {'a', 'b', 'c'}},
        {"a run of 1000", Bytes(1000, 'z')},
    };
    for (const std::size_t size : {std::size_t{4}, std::size_t{259}, std::size_t{1600}, CSmallDeflate::kMaxPiece}) {
        for (int kind = 0; kind < 4; ++kind)
            pieces.emplace_back("kind " + std::to_string(kind) + ", " + std::to_string(size) + " bytes",
                                make(size, kind));
    }
    return pieces;
}

} // namespace

TEST(SmallDeflate, EveryPieceInflatesBackAndNeverOutgrowsItsStoredForm)
{
    CSmallDeflate encoder;
    for (const auto& [what, piece] : Pieces()) {
        Bytes stream;
        ASSERT_TRUE(encoder.Compress(piece.data(), piece.size(), stream)) << what;
        EXPECT_EQ(Inflated(stream, piece.size()), piece) << what;
        EXPECT_LE(stream.size(), piece.size() + 11) << what;
    }
    Bytes stream{1, 2, 3};
    const Bytes tooLarge(CSmallDeflate::kMaxPiece + 1, 'a');
    EXPECT_FALSE(encoder.Compress(tooLarge.data(), tooLarge.size(), stream));
    EXPECT_TRUE(stream.empty());
}

// Many random pieces of random kinds and sizes, through one encoder whose
// tables carry the pieces before: each one inflates back.
TEST(SmallDeflate, RandomPiecesInflateBack)
{
    std::mt19937 random(11);
    CSmallDeflate encoder;
    for (int n = 0; n < 3000; ++n) {
        const std::size_t size = random() % (n < 500 ? 40 : 4097);
        const unsigned alphabet = 1 + random() % 256;
        Bytes piece(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Copies of earlier bytes now and then, so that matches of every
            // length and distance come up.
            if (i > 0 && random() % 4 == 0)
                piece[i] = piece[random() % i];
            else
                piece[i] = static_cast<std::uint8_t>(random() % alphabet);
        }
        Bytes stream;
        ASSERT_TRUE(encoder.Compress(piece.data(), piece.size(), stream));
        ASSERT_EQ(Inflated(stream, size), piece) << "piece " << n << ", " << size << " bytes";
    }
}

TEST(SmallDeflate, TheBytesDependOnThePieceAlone)
{
    const auto pieces = Pieces();
    // Close to the end of the positions: the tables start afresh on the way.
    CSmallDeflate nearTheEnd(std::numeric_limits<std::uint32_t>::max() - 2 * CSmallDeflate::kMaxPiece - 100);
    CSmallDeflate used;
    for (const auto& [what, piece] : pieces) {
        Bytes expected;
        CSmallDeflate().Compress(piece.data(), piece.size(), expected);
        for (CSmallDeflate* encoder : {&used, &nearTheEnd}) {
            Bytes stream;
            encoder->Compress(piece.data(), piece.size(), stream);
            EXPECT_EQ(stream, expected) << what;
        }
    }
}
