// Every chunk encoder writes zlib streams that zlib's own inflate reads back
// (the device's reader), within the 16-bit size of a stored chunk, and the
// "zlib9" encoder writes exactly what compress2 at level 9 writes.

#include "packager/format/ChunkEncoder.h"
#include "packager/format/PackageFormat.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace packager;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests that loop over encoders, and the round trip of the setting's names, take their list
// from here, so a new ChunkCompressor value gets that coverage only once it is added by hand.
const ChunkCompressor kAll[] = {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_SMALLEST,
                                ChunkCompressor::CHUNK_ZLIB9};

// A fixed seed gives the same bytes on every run, because the standard fixes the output of
// mt19937, so a failing size can be reproduced. The low byte of each 32-bit draw is kept.
Bytes Random(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Draws from eight short words until the size is reached, which leaves many repeats for deflate to
// match. Size 0 skips the loop and gives an empty piece.
Bytes Text(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    static const std::string words[] = {"static ", "const ", "return ", "value", ";\n", "    ", "(", ")"};
    Bytes bytes;
    while (bytes.size() < size) {
        const std::string& word = words[random() % std::size(words)];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    // The last word may run past the requested size and is cut here, so callers get exactly `size`
    // bytes.
    bytes.resize(size);
    return bytes;
}

// The pieces a package holds: empty, tiny, text, incompressible, zeros, and
// whole pieces of 64000 bytes of each kind.
std::vector<Bytes> Pieces()
{
    // Braces and parentheses differ here: Bytes{'x'} is one byte, while Bytes(5000, 0) is 5000
    // zero bytes.
    return {Bytes{},
            Bytes{'x'},
            Text(1000, 1),
            Random(1000, 2),
            Bytes(5000, 0),
            Text(pcg::PIECE_SIZE, 3),
            Random(pcg::PIECE_SIZE, 4),
            Bytes(pcg::PIECE_SIZE, 0),
            Bytes(pcg::PIECE_SIZE, 0xFF)};
}

// Returns what zlib's uncompress makes of the stream, cut to the length it reports. The failure
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
Bytes Inflate(const Bytes& stream, std::size_t expected)
{
    // The 16 spare bytes let a stream that decodes slightly too long show its real length in the
    // caller's comparison, and keep the output pointer usable when nothing is expected.
    Bytes out(expected + 16);
    uLongf length = out.size();
    // An empty vector may hand out a null pointer, so zlib is given the address of a real byte,
    // with length 0, instead.
    const std::uint8_t none = 0;
    EXPECT_EQ(uncompress(out.data(), &length, stream.empty() ? &none : stream.data(), stream.size()), Z_OK);
    out.resize(length);
    return out;
}

// The reference for the zlib9 encoder: one call of compress2 into a buffer of compressBound size,
// zlib's worst case, so lack of room cannot be the reason for a failure.
Bytes Compress2(const Bytes& piece, int level)
{
    Bytes out(compressBound(piece.size()));
    // Goes in as the room available and comes back as the number of bytes written, hence the
    // resize after the call.
    uLongf length = out.size();
    const std::uint8_t none = 0;
    EXPECT_EQ(compress2(out.data(), &length, piece.empty() ? &none : piece.data(), piece.size(), level), Z_OK);
    out.resize(length);
    return out;
}

} // namespace

TEST(ChunkEncoderTest, EveryEncoderWritesStreamsThatZlibReadsBack)
{
    for (const ChunkCompressor compressor : kAll) {
        SCOPED_TRACE(testing::Message() << "encoder " << platform::ToUtf8(ChunkCompressorName(compressor)));
        const auto encoder = MakeChunkEncoder(compressor);
        ASSERT_TRUE(encoder);
        for (const Bytes& piece : Pieces()) {
            Bytes stream;
            ASSERT_TRUE(encoder->Encode(piece.data(), piece.size(), pcg::MAX_STORED_CHUNK, stream)) << piece.size();
            EXPECT_LE(stream.size(), pcg::MAX_STORED_CHUNK);
            EXPECT_EQ(Inflate(stream, piece.size()), piece) << piece.size();
        }
    }
}

TEST(ChunkEncoderTest, Zlib9IsCompress2AtLevel9ByteForByte)
{
    const auto encoder = MakeChunkEncoder(ChunkCompressor::CHUNK_ZLIB9);
    ASSERT_TRUE(encoder);
    for (const Bytes& piece : Pieces()) {
        Bytes stream;
        ASSERT_TRUE(encoder->Encode(piece.data(), piece.size(), pcg::MAX_STORED_CHUNK, stream));
        EXPECT_EQ(stream, Compress2(piece, 9)) << piece.size();
        // The format's own entry point without an encoder is the same.
        Bytes stored;
        // With OPT_COMPRESS alone and no scrambling, the stored chunk is the bare zlib stream, so
        // the two can be compared directly.
        ASSERT_EQ(pcg::EncodeChunk(piece.data(), piece.size(), pcg::OPT_COMPRESS, 0, stored), PKG_OK);
        EXPECT_EQ(stored, stream);
    }
}

TEST(ChunkEncoderTest, TheSameEncoderGivesTheSameBytesWhateverCameBefore)
{
    // A package does not depend on the thread that encoded a piece, so an
    // encoder's output must depend on the piece alone.
    for (const ChunkCompressor compressor : kAll) {
        const auto fresh = MakeChunkEncoder(compressor);
        // This one is run through all the pieces before the comparison starts, so the two encoders
        // reach the same piece with different histories. State carried over from one call to the
        // next would show as differing bytes.
        const auto used = MakeChunkEncoder(compressor);
        Bytes scratch;
        for (const Bytes& piece : Pieces())
            used->Encode(piece.data(), piece.size(), pcg::MAX_STORED_CHUNK, scratch);
        for (const Bytes& piece : Pieces()) {
            Bytes a;
            Bytes b;
            ASSERT_TRUE(fresh->Encode(piece.data(), piece.size(), pcg::MAX_STORED_CHUNK, a));
            ASSERT_TRUE(used->Encode(piece.data(), piece.size(), pcg::MAX_STORED_CHUNK, b));
            EXPECT_EQ(a, b) << piece.size();
        }
    }
}

TEST(ChunkEncoderTest, OutputThatWouldNotFitFallsBackToStoredBlocks)
{
    // Incompressible data: a compressed stream is a little longer than the
    // piece. Given only the room of the stored form (piece + 11 bytes), every
    // encoder falls back to it, and the stream still reads back.
    for (const ChunkCompressor compressor : kAll) {
        SCOPED_TRACE(testing::Message() << "encoder " << platform::ToUtf8(ChunkCompressorName(compressor)));
        const auto encoder = MakeChunkEncoder(compressor);
        // The stored form adds a 2-byte header, 5 bytes per block and a 4-byte checksum. A block
        // holds up to 65535 bytes, so even a whole piece of 64000 needs just one, and the addition
        // is 11 for all these sizes.
        for (const std::size_t size :
             {std::size_t{0}, std::size_t{1}, std::size_t{3000}, std::size_t{pcg::PIECE_SIZE}}) {
            const Bytes piece = Random(size, static_cast<unsigned>(size) + 7);
            Bytes stream;
            ASSERT_TRUE(encoder->Encode(piece.data(), piece.size(), size + 11, stream)) << size;
            EXPECT_LE(stream.size(), size + 11);
            EXPECT_EQ(Inflate(stream, size), piece) << size;
            // Less room than even the stored form needs: refused, not cut
            // (a piece of a byte or two compresses into less than that).
            if (size >= 3000) {
                // One byte short of the stored form. The vector still holds the stream from the
                // successful call above, so the check after this one also proves that a refusal
                // empties it.
                EXPECT_FALSE(encoder->Encode(piece.data(), piece.size(), size + 10, stream)) << size;
                EXPECT_TRUE(stream.empty());
            }
        }
    }
}

TEST(ChunkEncoderTest, IncompressibleWholePiecesFitAChunk)
{
    for (const ChunkCompressor compressor : kAll) {
        const auto encoder = MakeChunkEncoder(compressor);
        const Bytes piece = Random(pcg::PIECE_SIZE, 99);
        Bytes stored;
        // Goes through the overload that takes an encoder, with scrambling on. Decoding has to be
        // given the same options and key, 0x5A here, to get the piece back.
        ASSERT_EQ(pcg::EncodeChunk(encoder.get(), piece.data(), piece.size(), pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE,
                                   0x5A, stored),
                  PKG_OK);
        EXPECT_LE(stored.size(), pcg::MAX_STORED_CHUNK);
        Bytes back;
        ASSERT_EQ(pcg::DecodeChunk(stored.data(), stored.size(), pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE, 0x5A, back,
                                   static_cast<int>(piece.size())),
                  PKG_OK);
        EXPECT_EQ(back, piece);
    }
}

// Random bytes drawn from `values` byte values, and random bytes with a
// stretch copied from earlier on: the near misses of the look for data that
// cannot shrink, where deflate can still save a little.
Bytes RandomOver(std::size_t size, unsigned values, unsigned seed)
{
    // Values run from 0 to `values` - 1, and `values` must not be 0. Fewer values leave less
    // information per byte: 250 carry about 7.97 bits, so at best some 270 of 64000 bytes could be
    // saved, while 254 leave only about 90, before any code tables are paid for.
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random() % values);
    return bytes;
}

// Works on its own copy of the bytes. Both ranges must lie inside the piece, and `to` must not
// fall within the source range, since copy_n runs forward.
Bytes WithCopy(Bytes bytes, std::size_t from, std::size_t to, std::size_t length)
{
    std::copy_n(bytes.begin() + static_cast<long>(from), length, bytes.begin() + static_cast<long>(to));
    return bytes;
}

// Applies `change` to the bytes from `from` up to, but not including, `from` + `length`, which
// must not pass the end of the piece.
Bytes Changed(Bytes bytes, std::size_t from, std::size_t length,
              const std::function<std::uint8_t(std::uint8_t)>& change)
{
    for (std::size_t i = from; i < from + length; ++i)
        bytes[i] = change(bytes[i]);
    return bytes;
}

TEST(ChunkEncoderTest, PiecesThatCannotShrinkAreStoredAtOnceAndNoLargerThanZlib9Writes)
{
    struct CASE {
        const char* label;
        Bytes piece;
        bool storedAtOnce; // taken for incompressible without compressing it
    };
    const std::size_t whole = pcg::PIECE_SIZE;
    // The copies lie within deflate's 32768-byte window, so a match can reach them: the repeated
    // half is 32000 bytes back, the 40-byte copy 29000. Size counts too: 20000 random bytes are
    // taken for incompressible, 3000 are not.
    const CASE cases[] = {
        {"random", Random(whole, 11), true},
        {"random, partial piece", Random(20000, 12), true},
        {"random over 254 values", RandomOver(whole, 254, 13), true},
        {"random over 250 values", RandomOver(whole, 250, 14), false},
        {"random over 128 values", RandomOver(whole, 128, 15), false},
        {"random, one half over 128 values",
         Changed(Random(whole, 16), 0, whole / 2, [](std::uint8_t b) { return static_cast<std::uint8_t>(b & 0x7F); }),
         false},
        {"random with 40 bytes copied", WithCopy(Random(whole, 17), 1000, 30000, 40), false},
        {"random with 7 bytes copied 6 times",
         WithCopy(WithCopy(WithCopy(WithCopy(WithCopy(WithCopy(Random(whole, 18), 10, 100, 7), 10, 200, 7), 10, 300, 7),
                                    10, 400, 7),
                           10, 500, 7),
                  10, 600, 7),
         false},
        {"random, second half repeats the first", WithCopy(Random(whole, 19), 0, 32000, 32000), false},
        {"random, a zero run", Changed(Random(whole, 20), 5000, 300, [](std::uint8_t) { return std::uint8_t{0}; }),
         false},
        {"small random piece", Random(3000, 21), false},
    };
    const auto zlib9 = MakeChunkEncoder(ChunkCompressor::CHUNK_ZLIB9);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LooksIncompressible(c.piece.data(), c.piece.size()), c.storedAtOnce);
        Bytes reference;
        ASSERT_TRUE(zlib9->Encode(c.piece.data(), c.piece.size(), pcg::MAX_STORED_CHUNK, reference));
        // The zlib9 encoder is left out because its output is the yardstick for the size
        // comparison below.
        for (const ChunkCompressor compressor : {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_SMALLEST}) {
            const auto encoder = MakeChunkEncoder(compressor);
            Bytes stream;
            ASSERT_TRUE(encoder->Encode(c.piece.data(), c.piece.size(), pcg::MAX_STORED_CHUNK, stream));
            EXPECT_EQ(Inflate(stream, c.piece.size()), c.piece);
            // What is stored unexamined never costs more than zlib9's try;
            // the near misses are compressed as before.
            if (c.storedAtOnce) {
                Bytes storedForm;
                ASSERT_TRUE(StoreAsZlib(c.piece.data(), c.piece.size(), pcg::MAX_STORED_CHUNK, storedForm));
                // Equality with the stored form shows that the encoder really took the shortcut,
                // which a size check alone would not.
                EXPECT_EQ(stream, storedForm);
                EXPECT_LE(stream.size(), reference.size()) << platform::ToUtf8(ChunkCompressorName(compressor));
            }
        }
    }
}

TEST(ChunkEncoderTest, StoredFormIsAZlibStreamOfStoredBlocks)
{
    Bytes stream;
    ASSERT_TRUE(StoreAsZlib(nullptr, 0, 11, stream));
    // Header 78 01, then 01 for a final stored block, length 0 and its complement, both low byte
    // first, and the Adler-32 of no data, which is 1, high byte first.
    EXPECT_EQ(stream, (Bytes{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}));
    const Bytes abc{'a', 'b', 'c'};
    ASSERT_TRUE(StoreAsZlib(abc.data(), abc.size(), 14, stream));
    // For "abc" the length is 3 and its complement FFFC. The Adler-32 sums are 1+97+98+99 = 295
    // (0x0127) and 98+196+295 = 589 (0x024D), written with the second sum first.
    EXPECT_EQ(stream, (Bytes{0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27}));
    EXPECT_FALSE(StoreAsZlib(abc.data(), abc.size(), 13, stream));
    // More than one stored block's worth.
    const Bytes large = Random(70000, 5);
    ASSERT_TRUE(StoreAsZlib(large.data(), large.size(), 70000 + 16, stream));
    // 70000 bytes split into blocks of 65535 and 4465, so two block headers make the 10, beside
    // the 2-byte header and the 4-byte checksum.
    EXPECT_EQ(stream.size(), 70000u + 2 + 10 + 4);
    EXPECT_EQ(Inflate(stream, large.size()), large);
}

// Case and surrounding spaces are ignored and an empty setting means the default, but an unknown
// name or a mere prefix such as "zlib" gives nullopt rather than quietly becoming the default.
TEST(ChunkEncoderTest, TheSettingNamesTheEncoder)
{
    EXPECT_EQ(ParseChunkCompressor(u""), ChunkCompressor::CHUNK_DEFAULT);
    EXPECT_EQ(ParseChunkCompressor(u"default"), ChunkCompressor::CHUNK_DEFAULT);
    EXPECT_EQ(ParseChunkCompressor(u" Smallest "), ChunkCompressor::CHUNK_SMALLEST);
    EXPECT_EQ(ParseChunkCompressor(u"ZLIB9"), ChunkCompressor::CHUNK_ZLIB9);
    EXPECT_EQ(ParseChunkCompressor(u"zlib"), std::nullopt);
    EXPECT_EQ(ParseChunkCompressor(u"fastest"), std::nullopt);
    for (const ChunkCompressor compressor : kAll)
        EXPECT_EQ(ParseChunkCompressor(ChunkCompressorName(compressor)), compressor);
}

TEST(ChunkEncoderTest, TheIdentityThatKeysTheChunkCacheStaysAsCachedChunksWereFiledUnder)
{
    // A changed text would make every chunk cached so far useless.
    using packager::ChunkCompressor;
    // The library versions are read from the libraries and the rest of each text is spelled out,
    // so a library update changes the identity without failing this test, while a change of
    // wording, level or trailing number does fail it.
    const std::string version = LIBDEFLATE_VERSION_STRING;
    EXPECT_EQ(packager::ChunkEncoderIdentity(ChunkCompressor::CHUNK_DEFAULT),
              "default libdeflate " + version + " level 6, own encoder up to 4096 bytes 2");
    EXPECT_EQ(packager::ChunkEncoderIdentity(ChunkCompressor::CHUNK_SMALLEST),
              "smallest libdeflate " + version + " level 12 1");
    EXPECT_EQ(packager::ChunkEncoderIdentity(ChunkCompressor::CHUNK_ZLIB9),
              std::string("zlib9 zlib ") + zlibVersion() + " level 9 1");
}
