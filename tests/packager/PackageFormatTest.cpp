/*
 * Checks the package format from its parts up to whole files: prefix, header, index entries and
 * chunks. MakePackage encodes the pieces, records their offsets in an index, stores properties and
 * index together as the header behind a prefix, and appends the chunk data. ReadPackage goes the
 * other way: ReadHeader parses the prefix and pops the properties, then ReadIndex continues in the
 * same header buffer. Further tests damage or truncate such packages and expect a particular error
 * code or bounded output. The last one checks how the index buffer of CDataAreaWriter grows.
 */
#include "packager/format/PackageFormat.h"

#include "packager/SafeFile.h"
#include "packager/build/DataAreaWriter.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace packager;
using namespace packager::pcg;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const CMemBuf& buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Length());
}

// The same size and seed give the same bytes in each run, so a piece can be made again instead of
// being kept.
Bytes Pattern(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A whole package in memory: properties, index and chunks of the given pieces.
struct BuiltPackage {
    // Prefix, stored header and chunk data, one directly after the other.
    Bytes file;
    std::vector<INDEXENTRY> index;
};

// The pieces are treated as one file: the first entry carries the full name, the others are
// continuations. extraProperties only serves to make the header larger.
BuiltPackage MakePackage(std::uint8_t options, const std::vector<Bytes>& pieces, int extraProperties = 0)
{
    CPropRecord properties;
    properties.SetString(KEY_PACKNAME, u"Demo", true);
    // ReadIndex reads no more entries than this property says, so it must match the number of
    // pieces.
    properties.SetInt(KEY_NUMPACKS, static_cast<std::int32_t>(pieces.size()));
    for (int i = 0; i < extraProperties; ++i)
        properties.SetInt64(FileTimeKey(i), 130000000000000000LL + i);
    BuiltPackage built;
    CMemBuf index;
    Bytes data;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Bytes stored;
        EXPECT_EQ(EncodeChunk(pieces[i].data(), pieces[i].size(), options, DEFAULT_SCRAMBLE_KEY, stored), PKG_OK);
        INDEXENTRY entry;
        // Flags are set on the first entry only. PushIndexEntry doesn't store them for a
        // continuation, so another value there would not compare equal after reading back. Sizes
        // are 16-bit fields, which a full piece of 64000 bytes still fits.
        entry.Chunk =
            CHUNK{offset, static_cast<std::uint16_t>(stored.size()), static_cast<std::uint16_t>(pieces[i].size()),
                  static_cast<std::uint16_t>(i == 0 ? 0x21 : 0)};
        entry.Name = i == 0 ? FirstChunkName(u"\\Windows\\", u"app.exe") : std::u16string(NO_DEST);
        EXPECT_TRUE(PushIndexEntry(index, entry.Chunk, entry.Name));
        built.index.push_back(entry);
        data.insert(data.end(), stored.begin(), stored.end());
        // Offsets count stored bytes from the start of the data area, so they advance by the
        // encoded size and not by the piece's size.
        offset += static_cast<std::uint32_t>(stored.size());
    }
    CMemBuf header;
    // The header can only be composed once all chunks are encoded, because the index in it holds
    // their offsets and packed sizes.
    EXPECT_TRUE(ComposeHeader(properties, index.Data(), static_cast<std::size_t>(index.Length()), header));
    CMemBuf start;
    PREFIX prefix;
    // Writes the prefix and the header, compressed if the options ask for it, into start; the
    // chunk data can then follow directly.
    EXPECT_EQ(StoreHeader(header, options, start, prefix), PKG_OK);
    built.file = ToBytes(start);
    built.file.insert(built.file.end(), data.begin(), data.end());
    return built;
}

std::filesystem::path WritePackage(const Bytes& bytes)
{
    const auto path = testsupport::MakeTempFolder() / "p.pcg";
    testsupport::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path;
}

// Returns the first error met, and PKG_E_OPEN if the file can't be opened.
int ReadPackage(const std::filesystem::path& path, PREFIX& prefix, CMemBuf& header, CPropRecord& properties,
                std::vector<INDEXENTRY>& index)
{
    CSafeFile file;
    if (!file.Open(platform::FromFsPath(path), "rb"))
        return PKG_E_OPEN;
    const int result = ReadHeader(file, prefix, header, properties);
    if (result != PKG_OK)
        return result;
    // ReadHeader has already popped the property text, so the header's read position now stands at
    // the first index entry. The two calls can't be swapped, and the properties are needed for the
    // number of entries.
    return ReadIndex(header, properties, index);
}

} // namespace

TEST(PackageFormatTest, PrefixParsingChecksEveryLength)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int result;
    };
    // The first byte is the form: 1 has two-byte lengths (6 bytes in all), 2 has four-byte lengths
    // (10 bytes). Then come the options, the header length and the stored length, high byte first.
    // In the short case they are 0x0100 = 256 and 0x80 = 128. The length 00 A0 00 01 is 10 MiB
    // plus one byte, just over the limit. Without compression both lengths must agree, so 10
    // against 9 is corrupt.
    const Case cases[] = {
        {"short form", {1, 3, 0x01, 0x00, 0x00, 0x80}, PKG_OK},
        {"long form", {2, 1, 0, 1, 0, 0, 0, 0, 0x10, 0}, PKG_OK},
        {"empty", {}, PKG_E_READ},
        {"foreign first byte", {3, 0, 0, 0, 0, 0}, PKG_E_BAD_FORMAT},
        {"zero first byte", {0}, PKG_E_BAD_FORMAT},
        {"truncated short", {1, 0, 0, 10, 0}, PKG_E_READ},
        {"truncated long", {2, 1, 0, 0, 0, 10, 0, 0, 0}, PKG_E_READ},
        {"header over 10 MiB", {2, 1, 0, 0xA0, 0, 1, 0, 0, 0, 10}, PKG_E_CORRUPT},
        {"stored over 10 MiB", {2, 1, 0, 0, 0, 10, 0xFF, 0xFF, 0xFF, 0xFF}, PKG_E_CORRUPT},
        {"plain header with two lengths", {1, 2, 0, 10, 0, 9}, PKG_E_CORRUPT},
    };
    for (const Case& c : cases) {
        PREFIX prefix;
        EXPECT_EQ(ParsePrefix(c.bytes.data(), c.bytes.size(), prefix), c.result) << c.what;
    }
    PREFIX prefix;
    ASSERT_EQ(ParsePrefix(cases[1].bytes.data(), 10, prefix), PKG_OK);
    EXPECT_EQ(prefix, (PREFIX{2, 1, 0x10000, 0x1000}));
    // Ten bytes of long prefix and 4096 bytes of stored header: the chunks start at 4106.
    EXPECT_EQ(prefix.DataStart(), 10u + 0x1000);

    // The form follows from the header length: 65535 is the last that fits two bytes. 65536 needs
    // the long form even though only 100 bytes are stored.
    for (const PREFIX& p : {MakePrefix(3, 300, 120), MakePrefix(0, 65535, 65535), MakePrefix(1, 65536, 100)}) {
        CMemBuf encoded;
        ASSERT_TRUE(EncodePrefix(p, encoded));
        // Size() must agree with what is really written, because DataStart() and with it each
        // chunk's place in the file depend on it.
        EXPECT_EQ(static_cast<std::uint32_t>(encoded.Length()), p.Size());
        PREFIX back;
        ASSERT_EQ(ParsePrefix(encoded.Data(), static_cast<std::size_t>(encoded.Length()), back), PKG_OK);
        EXPECT_EQ(back, p);
    }
    EXPECT_EQ(MakePrefix(0, 65535, 65535).SizeWidth, 1);
    EXPECT_EQ(MakePrefix(1, 65536, 100).SizeWidth, 2);
}

// Storing the header straight from the record gives the bytes of composing
// it first, for texts across many of the pieces it is deflated in.
TEST(PackageFormatTest, HeaderStoredFromTheRecordIsTheComposedHeaderStored)
{
    std::mt19937 random(3);
    std::u16string longValue(100'000, u'a');
    // About one character in fifty is moved out of ASCII, so the text also has units whose high
    // byte isn't zero.
    for (auto& c : longValue)
        c = static_cast<char16_t>(u'a' + random() % 26 + (random() % 50 == 0 ? 0x400 : 0));
    struct Case {
        const char* what;
        std::u16string text;
        std::size_t indexSize;
    };
    const Case cases[] = {
        {"empty record, no index", u"", 0},
        {"named record", u"Header;a=1;b=\"x;y\"", 64},
        {"text of many pieces", u"files=\"" + longValue + u"\"", 50'000},
    };
    for (const auto& c : cases) {
        CPropRecord properties;
        properties.Parse(c.text);
        Bytes index(c.indexSize);
        // Seven different values only, so the index bytes compress well and differ clearly from
        // the text.
        for (auto& b : index)
            b = static_cast<std::uint8_t>(random() % 7);
        for (const std::uint8_t options : {std::uint8_t{0}, std::uint8_t{OPT_COMPRESS}}) {
            CMemBuf header;
            ASSERT_TRUE(ComposeHeader(properties, index.data(), index.size(), header)) << c.what;
            // This length is computed from the record and the index size alone, without composing
            // anything, and must match the real header to the byte.
            EXPECT_EQ(ComposedHeaderLength(properties, index.size()), static_cast<std::uint64_t>(header.Length()))
                << c.what;
            // The reference result: compose the whole header first, then store it. The direct way
            // below has to give identical bytes and the same stored length.
            CMemBuf expected;
            PREFIX expectedPrefix;
            ASSERT_EQ(StoreHeader(header, options, expected, expectedPrefix), PKG_OK) << c.what;
            CMemBuf stored;
            PREFIX prefix;
            ASSERT_EQ(StoreComposedHeader(properties, index.data(), index.size(), options, stored, prefix), PKG_OK)
                << c.what;
            EXPECT_EQ(ToBytes(stored), ToBytes(expected)) << c.what << ", options " << int{options};
            EXPECT_EQ(prefix.StoredHeaderLength, expectedPrefix.StoredHeaderLength) << c.what;
        }
    }
}

TEST(PackageFormatTest, ChunksRoundTripUnderEveryOption)
{
    // Values 0 to 3 are all combinations of the two option bits.
    for (std::uint8_t options = 0; options < 4; ++options) {
        // An empty piece, a small one and the largest allowed.
        for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{PIECE_SIZE}}) {
            const Bytes piece = Pattern(size, static_cast<unsigned>(size));
            Bytes stored;
            ASSERT_EQ(EncodeChunk(piece.data(), piece.size(), options, 0x5A, stored), PKG_OK);
            // Random bytes hardly compress, so the full piece comes close to the largest stored
            // size.
            EXPECT_LE(stored.size(), MAX_STORED_CHUNK);
            if (options == 0) {
                EXPECT_EQ(stored, piece);
            }
            // Without compression the stored bytes are the piece XOR the key, which makes the
            // first byte predictable.
            if (options == OPT_SCRAMBLE && size > 0) {
                EXPECT_EQ(stored[0], piece[0] ^ 0x5A);
            }
            Bytes back;
            ASSERT_EQ(DecodeChunk(stored.data(), stored.size(), options, 0x5A, back, static_cast<int>(size)), PKG_OK);
            EXPECT_EQ(back, piece);
        }
    }
    Bytes stored;
    // One byte over the limit is refused even with no options set, and with the same code as a
    // compression error.
    const Bytes tooBig(PIECE_SIZE + 1, 0);
    EXPECT_EQ(EncodeChunk(tooBig.data(), tooBig.size(), 0, 0, stored), PKG_E_ZLIB);
}

// Scrambling works on several bytes at once: every byte of every length,
// whatever its alignment, is the byte XOR the key, and nothing beyond it.
TEST(PackageFormatTest, ScramblingChangesEveryByteAndNoOther)
{
    const Bytes original = Pattern(64, 7);
    // Starts 0 to 7 cover each position within eight bytes. The furthest range ends at 7 + 40 = 47
    // of 64, so there are always bytes behind it that must stay unchanged.
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t size = 0; size <= 40; ++size) {
            Bytes bytes = original;
            Scramble(bytes.data() + offset, size, 0xA7);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const bool inside = i >= offset && i < offset + size;
                ASSERT_EQ(bytes[i], inside ? original[i] ^ 0xA7 : original[i]) << offset << " " << size << " " << i;
            }
        }
    }
}

TEST(PackageFormatTest, DecodingRefusesBrokenOrOversizedChunks)
{
    Bytes stored;
    const Bytes piece = Pattern(1000, 1);
    ASSERT_EQ(EncodeChunk(piece.data(), piece.size(), OPT_COMPRESS, 0, stored), PKG_OK);

    // A stream that inflates past 64000 bytes.
    const Bytes big(PIECE_SIZE + 1, 'a');
    // compressBound gives room for the worst case; compress2 then sets bigLength to the real size,
    // and the resize cuts off the unused rest.
    uLongf bigLength = compressBound(static_cast<uLong>(big.size()));
    Bytes bigStream(bigLength);
    ASSERT_EQ(compress2(bigStream.data(), &bigLength, big.data(), static_cast<uLong>(big.size()), 9), Z_OK);
    bigStream.resize(bigLength);

    // Half a stream ends before its end mark, so inflating can't finish.
    Bytes truncated(stored.begin(), stored.begin() + static_cast<long>(stored.size() / 2));
    Bytes flipped = stored;
    flipped[flipped.size() / 2] ^= 0xFF;
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint8_t options;
        int expected;
    };
    // An expected size of -1 means that no size is checked. The 999 case is a good stream of 1000
    // bytes, so it fails on the size alone. The stream of 64001 equal bytes is small when stored
    // and exceeds the limit only while it inflates.
    const Case cases[] = {
        {"truncated stream", truncated, OPT_COMPRESS, -1},
        {"corrupted stream", flipped, OPT_COMPRESS, -1},
        {"wrong scramble key", stored, OPT_COMPRESS | OPT_SCRAMBLE, -1},
        {"inflates past 64000", bigStream, OPT_COMPRESS, -1},
        {"empty stream", {}, OPT_COMPRESS, -1},
        {"size differs from the index", stored, OPT_COMPRESS, 999},
        {"plain chunk over 64000", Bytes(PIECE_SIZE + 1, 0), 0, -1},
    };
    for (const Case& c : cases) {
        Bytes out;
        // The key matters just for the scramble case: those bytes were never scrambled, so
        // applying 0x33 spoils the stream.
        EXPECT_EQ(DecodeChunk(c.bytes.data(), c.bytes.size(), c.options, 0x33, out, c.expected), PKG_E_ZLIB) << c.what;
        // A caller must not find partial output after a failure.
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(PackageFormatTest, IndexEntriesCarryFlagsExceptForContinuations)
{
    CMemBuf index;
    // Eight bytes of chunk fields, a four-byte count, 16 characters and a terminator as 34 bytes,
    // then two bytes of flags: 48.
    ASSERT_TRUE(PushIndexEntry(index, CHUNK{0, 10, 10, 0x21}, u"\\Windows\\app.exe"));
    // The flags 0x99 are not written for the bare continuation name, so they read back as 0 below.
    ASSERT_TRUE(PushIndexEntry(index, CHUNK{10, 5, 7, 0x99}, NO_DEST));
    // A name that starts with NO_DEST but goes on is not a continuation and keeps its flags.
    ASSERT_TRUE(PushIndexEntry(index, CHUNK{15, 3, 3, 0}, std::u16string(NO_DEST) + u"x.txt"));
    // 8 + 4 + 34 + 2, then 8 + 4 + 6 (no flags), then 8 + 4 + 16 + 2.
    EXPECT_EQ(index.Length(), 48 + 18 + 30);

    INDEXENTRY entry;
    ASSERT_TRUE(PopIndexEntry(index, entry));
    EXPECT_EQ(entry.Chunk, (CHUNK{0, 10, 10, 0x21}));
    EXPECT_EQ(entry.Name, u"\\Windows\\app.exe");
    ASSERT_TRUE(PopIndexEntry(index, entry));
    EXPECT_EQ(entry.Chunk, (CHUNK{10, 5, 7, 0}));
    EXPECT_TRUE(IsContinuation(entry.Name));
    ASSERT_TRUE(PopIndexEntry(index, entry));
    EXPECT_EQ(entry.Name, u"*\\x.txt");
    // A used-up index makes the pop fail, which is how a reader notices the end.
    EXPECT_FALSE(PopIndexEntry(index, entry));

    CMemBuf longName;
    PushIndexEntry(longName, CHUNK{}, std::u16string(400, u'n'));
    ASSERT_TRUE(PopIndexEntry(longName, entry));
    EXPECT_EQ(entry.Name.size(), MAX_NAME_CHARS);
    EXPECT_EQ(longName.Remaining(), 0); // the whole name and the flags were consumed

    // An empty folder becomes the NO_DEST prefix, so the name can still be told from a bare
    // continuation.
    EXPECT_EQ(FirstChunkName(u"", u"a.txt"), u"*\\a.txt");
    EXPECT_EQ(FirstChunkName(u"\\Temp\\", u"a.txt"), u"\\Temp\\a.txt");
    EXPECT_EQ(ScriptChunkName(MAIN_SCRIPT), u"|\\main.cmd");
    EXPECT_EQ(FileTimeKey(3), u"File3-Time");
    // The count is size / 64000 + 1: 0 gives 1, 128000 gives 2 + 1 = 3, and so does 128001. An
    // empty file thus still has one chunk, and an exact multiple gets one more than its full
    // pieces.
    EXPECT_EQ(PiecesFor(0), 1u);
    EXPECT_EQ(PiecesFor(128000), 3u);
    EXPECT_EQ(PiecesFor(128001), 3u);
}

TEST(PackageFormatTest, PackagesReadBackUnderEveryOption)
{
    // A full piece, a shorter one and an empty one, so an entry with size zero passes through the
    // index as well.
    const std::vector<Bytes> pieces = {Pattern(PIECE_SIZE, 1), Pattern(36000, 2), Bytes{}};
    for (std::uint8_t options = 0; options < 4; ++options) {
        const BuiltPackage built = MakePackage(options, pieces);
        PREFIX prefix;
        CMemBuf header;
        CPropRecord properties;
        std::vector<INDEXENTRY> index;
        ASSERT_EQ(ReadPackage(WritePackage(built.file), prefix, header, properties, index), PKG_OK);
        EXPECT_EQ(prefix.Options, options);
        EXPECT_EQ(prefix.SizeWidth, 1);
        std::u16string name;
        EXPECT_TRUE(properties.GetString(KEY_PACKNAME, name));
        EXPECT_EQ(name, u"Demo");
        ASSERT_EQ(index.size(), pieces.size());
        // What is left after prefix and header is the data area, the limit against which chunks
        // are checked.
        const std::uint64_t dataSize = built.file.size() - prefix.DataStart();
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(index[i].Chunk, built.index[i].Chunk);
            EXPECT_EQ(index[i].Name, built.index[i].Name);
            // Must hold before the pointer below is formed, since that pointer is not checked
            // again.
            ASSERT_TRUE(ChunkInDataArea(index[i].Chunk, dataSize));
            Bytes piece;
            const auto* stored = built.file.data() + prefix.DataStart() + index[i].Chunk.Offset;
            ASSERT_EQ(DecodeChunk(stored, index[i].Chunk.PackedSize, options, DEFAULT_SCRAMBLE_KEY, piece,
                                  index[i].Chunk.OrigSize),
                      PKG_OK);
            EXPECT_EQ(piece, pieces[i]);
        }
    }
}

TEST(PackageFormatTest, LargeHeadersSwitchToTheLongPrefix)
{
    for (const std::uint8_t options : {std::uint8_t{0}, OPT_COMPRESS}) {
        // 3000 time properties push the header past 65535 bytes, although there is just one small
        // piece.
        const BuiltPackage built = MakePackage(options, {Bytes(10, 1)}, 3000);
        PREFIX prefix;
        CMemBuf header;
        CPropRecord properties;
        std::vector<INDEXENTRY> index;
        ASSERT_EQ(ReadPackage(WritePackage(built.file), prefix, header, properties, index), PKG_OK);
        // HeaderLength is the size before compression, so the long form is used with OPT_COMPRESS
        // too, even if the stored header is small.
        EXPECT_GT(prefix.HeaderLength, SHORT_HEADER_LIMIT);
        EXPECT_EQ(prefix.SizeWidth, 2);
        EXPECT_EQ(built.file[0], 2);
        std::int64_t time = 0;
        EXPECT_TRUE(properties.GetInt64(FileTimeKey(2999), time));
        // The last property added comes back whole, so nothing was cut from the long text.
        EXPECT_EQ(time, 130000000000000000LL + 2999);
        EXPECT_EQ(index.size(), 1u);
    }
}

TEST(PackageFormatTest, NumpacksBoundsTheIndexAndMustBePresent)
{
    CPropRecord properties;
    CMemBuf index;
    for (std::uint32_t i = 0; i < 4; ++i)
        PushIndexEntry(index, CHUNK{i, 1, 1, 0}, u"\\a");
    std::vector<INDEXENTRY> entries;
    // The property is an upper bound: 2 stops after two of the four entries, 2000000000 ends with
    // the data at four, and zero or a negative number gives an empty index without an error.
    for (const auto& [numpacks, expected] :
         {std::pair{2, 2u}, std::pair{4, 4u}, std::pair{2000000000, 4u}, std::pair{0, 0u}, std::pair{-5, 0u}}) {
        // ReadIndex reads from the current position, so each round must rewind. The entries vector
        // is reused, and the size check shows that earlier results are replaced, not added to.
        index.SetReadPosition(0);
        properties.SetInt(KEY_NUMPACKS, numpacks);
        ASSERT_EQ(ReadIndex(index, properties, entries), PKG_OK);
        EXPECT_EQ(entries.size(), expected) << numpacks;
    }
    // A missing property is an error of its own, unlike the value 0.
    properties.Remove(KEY_NUMPACKS);
    index.SetReadPosition(0);
    EXPECT_EQ(ReadIndex(index, properties, entries), PKG_E_NO_NUMPACKS);

    // A truncated last entry ends the index early.
    CMemBuf cut;
    // Without its last byte the fourth entry lacks half of its flags. It is dropped, and the three
    // whole entries are kept without an error.
    cut.Append(index.Data(), index.Length() - 1);
    properties.SetInt(KEY_NUMPACKS, 10);
    ASSERT_EQ(ReadIndex(cut, properties, entries), PKG_OK);
    EXPECT_EQ(entries.size(), 3u);

    // Offset plus packed size may equal the data size: 10 + 5 = 15 fits and 10 + 6 doesn't. The
    // last case has a sum beyond 32 bits, which must not wrap round to a small number.
    EXPECT_TRUE(ChunkInDataArea(CHUNK{10, 5, 5, 0}, 15));
    EXPECT_FALSE(ChunkInDataArea(CHUNK{10, 6, 5, 0}, 15));
    EXPECT_FALSE(ChunkInDataArea(CHUNK{0xFFFFFFFF, 0xFFFF, 5, 0}, 15));
}

TEST(PackageFormatTest, DamagedHeadersGiveTheirCodes)
{
    const BuiltPackage plain = MakePackage(0, {Bytes(10, 7)});
    const BuiltPackage packed = MakePackage(OPT_COMPRESS, {Bytes(10, 7)});
    // Takes the bytes by value, so the packages above stay unchanged for the other cases.
    auto patched = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    // A valid short prefix with a header of four bytes. Those four bytes are a text count of 9
    // with no text behind them, so the failure comes from popping the properties and not from the
    // prefix.
    Bytes noText = {1, 0, 0, 4, 0, 4, 0, 0, 0, 9};
    struct Case {
        const char* what;
        Bytes bytes;
        int expected;
    };
    // The low bytes of the lengths are at 3 (header) and 5 (stored). Changing byte 3 of the plain
    // package makes its two lengths disagree, hence corrupt; in the packed one, byte 5 asks for
    // more than the file holds, hence a read error. The stored stream begins at 6, so byte 8 lies
    // within it. Adding 1 to byte 3 claims one byte more than the stream yields.
    const std::vector<Case> cases = {
        {"empty file", {}, PKG_E_READ},
        {"foreign first byte", patched(plain.file, 0, 3), PKG_E_BAD_FORMAT},
        {"prefix only", Bytes(plain.file.begin(), plain.file.begin() + 6), PKG_E_READ},
        {"header beyond the file", patched(plain.file, 3, 0xF0), PKG_E_CORRUPT},
        {"stored header beyond the file", patched(packed.file, 5, 0xF0), PKG_E_READ},
        {"broken header stream", patched(packed.file, 8, packed.file[8] ^ 0xFF), PKG_E_ZLIB},
        {"header inflating short", patched(packed.file, 3, packed.file[3] + 1), PKG_E_ZLIB},
        {"property text cannot be popped", noText, PKG_E_CORRUPT},
    };
    for (const Case& c : cases) {
        PREFIX prefix;
        CMemBuf header;
        CPropRecord properties;
        std::vector<INDEXENTRY> index;
        EXPECT_EQ(ReadPackage(WritePackage(c.bytes), prefix, header, properties, index), c.expected) << c.what;
    }
}

TEST(PackageFormatTest, EveryTruncationAndRandomDamageIsHandled)
{
    const BuiltPackage built = MakePackage(OPT_COMPRESS | OPT_SCRAMBLE, {Pattern(3000, 4), Bytes(500, 1)});
    std::mt19937 random(11);
    const auto path = testsupport::MakeTempFolder() / "damaged.pcg";
    // Reads a package as far as it goes and returns the header or index result. Decoding results
    // are ignored on purpose, as damaged chunks may fail; only the output size is checked.
    auto readAll = [&](const Bytes& bytes) {
        testsupport::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        PREFIX prefix;
        CMemBuf header;
        CPropRecord properties;
        std::vector<INDEXENTRY> index;
        const int result = ReadPackage(path, prefix, header, properties, index);
        if (result != PKG_OK)
            return result;
        // Reached only after the whole stored header was read, so DataStart() isn't beyond the end
        // and the subtraction can't wrap.
        const std::uint64_t dataSize = bytes.size() - prefix.DataStart();
        for (const INDEXENTRY& entry : index) {
            // A damaged index may point anywhere; such entries are skipped because the decode
            // below reads straight from memory.
            if (!ChunkInDataArea(entry.Chunk, dataSize))
                continue;
            Bytes piece;
            DecodeChunk(bytes.data() + prefix.DataStart() + entry.Chunk.Offset, entry.Chunk.PackedSize, prefix.Options,
                        DEFAULT_SCRAMBLE_KEY, piece, entry.Chunk.OrigSize);
            EXPECT_LE(piece.size(), PIECE_SIZE);
        }
        return result;
    };
    // The end of the header from the short prefix: 6 bytes plus the stored length, high byte
    // first. Bytes 01 20 would give 6 + 288 = 294.
    const std::size_t headerEnd = 6 + (std::size_t{built.file[4]} << 8 | built.file[5]);
    // Any cut before that point must be an error. Longer cuts are left out, since a file that
    // loses only chunk data still has a readable header and index.
    for (std::size_t size = 0; size < headerEnd; ++size)
        EXPECT_NE(readAll(Bytes(built.file.begin(), built.file.begin() + static_cast<long>(size))), PKG_OK) << size;
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = built.file;
        for (int flips = 0; flips < 3; ++flips)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        // The result isn't checked: a change may hit just chunk data, or write the value that was
        // there already. What counts is that reading ends and the size limit in readAll holds.
        readAll(damaged);
    }
}

TEST(DataAreaWriterTest, TheIndexGrowsGeometrically)
{
    // 100,000 chunks: the index buffer is reallocated a few dozen times, not
    // once for every kilobyte it grows (which made a build of many small
    // files copy its index over and over). The bytes are those of the entries.
    const fs::path folder = testsupport::MakeTempFolder("index");
    CSafeFile dataArea;
    ASSERT_TRUE(dataArea.Open(platform::FromFsPath(folder / "data"), "wb"));
    CDataAreaWriter writer(dataArea, 0, 0);
    CMemBuf expected;
    // An index of these entries takes just under 3 MB: 18 bytes for a continuation and at most 50
    // for a named entry. 8 MiB is therefore enough without growing again.
    ASSERT_TRUE(expected.Reserve(8 << 20)); // once, so that building it costs nothing
    int growths = 0;
    std::int32_t capacity = writer.Index().Capacity();
    const std::vector<std::uint8_t> stored(3, 'x');
    for (std::uint32_t i = 0; i < 100000; ++i) {
        // Each named entry is followed by two continuations, so both entry lengths take part in
        // the growth.
        const std::u16string name = i % 3 == 0 ? u"\\Folder\\file" + platform::ToU16(std::int64_t{i}) : u"*\\";
        ASSERT_EQ(writer.Append(stored, 3, name, 0x21), PKG_OK);
        // Three bytes are stored per chunk, so chunk i must start at 3 * i. The writer keeps that
        // offset itself; here it is worked out separately.
        ASSERT_TRUE(pcg::PushIndexEntry(expected, pcg::CHUNK{3 * i, 3, 3, 0x21}, name));
        // A changed capacity is what marks a reallocation. Growing by 1024 bytes at a time would
        // need well over 2000 of them for this index.
        if (writer.Index().Capacity() != capacity) {
            ++growths;
            capacity = writer.Index().Capacity();
        }
    }
    EXPECT_LT(growths, 40);
    // The lengths must agree first, because memcmp reads that many bytes from both buffers.
    ASSERT_EQ(writer.Index().Length(), expected.Length());
    EXPECT_EQ(std::memcmp(writer.Index().Data(), expected.Data(), static_cast<std::size_t>(expected.Length())), 0);
    // Closing comes before the size check, so that buffered bytes have reached the file: 100000
    // chunks of 3 bytes.
    EXPECT_TRUE(dataArea.Close());
    EXPECT_EQ(fs::file_size(folder / "data"), 300000u);
}
