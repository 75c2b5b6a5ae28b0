/*
 * Builds packages in memory, writes each to a temporary file and opens it with CPackageReader,
 * then checks that CChunkStream::Take gives the same result as the reader's own ReadChunk. One
 * test compares the bytes for several thread counts and option sets. The other damages one chunk,
 * either in the file or in the index held in memory, and compares error code and error text.
 * Chunks are taken in rising index order throughout, and the reader serves as the reference.
 */
#include "PackageMaker.h"

#include "packager/read/ChunkStream.h"
#include "packager/read/PackageReader.h"
#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

using namespace packager;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Enough small files for several windows, and one file of four chunks;
// made once for each option set.
const Bytes& ManyChunks(std::uint8_t options)
{
    // Callers keep the returned reference across later calls: std::map doesn't move its elements
    // when another option set is inserted.
    static std::map<std::uint8_t, Bytes> made;
    Bytes& bytes = made[options];
    if (bytes.empty()) {
        PackageMaker maker;
        maker.options = options;
        // Sizes run from 0 to 299 bytes and start over, so files 0, 300, 600 and so on are empty
        // and empty chunks are covered too.
        for (unsigned i = 0; i < 2 * CChunkStream::kWindowChunks + 100; ++i)
            maker.Add(u"\\F\\f" + platform::FromUtf8(std::to_string(i)), PatternBytes(i % 300, i), 1);
        maker.Add(u"\\F\\large", PatternBytes(3 * pcg::PIECE_SIZE + 999, 5), 1);
        maker.AddScripts();
        bytes = maker.Make();
    }
    return bytes;
}

struct Opened {
    fs::path path;
    CPackageReader reader;
    std::vector<pcg::INDEXENTRY> index;
};

// Results go through the reference because the ASSERT macros need a function returning void.
void Open(const Bytes& package, const std::string& hint, Opened& opened)
{
    opened.path = MakeTempFolder(hint) / "p.pcg";
    WriteBytes(opened.path, package);
    ASSERT_EQ(opened.reader.Open(platform::FromFsPath(opened.path)), PKG_OK);
    ASSERT_EQ(opened.reader.ReadIndex(opened.index), PKG_OK);
}

TEST(ChunkStream, HandsOutWhatTheReaderReadsWhateverTheThreads)
{
    for (const std::uint8_t options : {std::uint8_t{pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE}, std::uint8_t{0}}) {
        Opened opened;
        Open(ManyChunks(options), "streamsame", opened);
        const std::size_t count = opened.index.size();
        std::vector<bool> wanted(count);
        // Leaves out chunks 3, 10, 17 and so on, which are then never asked for.
        for (std::size_t i = 0; i < count; ++i)
            wanted[i] = i % 7 != 3;
        // A new stream is built for each thread count, since the loop below starts again at chunk
        // 0.
        for (const unsigned threads : {1u, 3u, 8u}) {
            CChunkStream stream(opened.reader, opened.index, wanted, threads);
            std::vector<std::uint8_t> expected;
            for (std::size_t i = 0; i < count; ++i) {
                // Some wanted chunks are passed over, as an extraction does
                // for files it leaves alone.
                if (!wanted[i] || i % 11 == 5)
                    continue;
                std::span<const std::uint8_t> piece;
                ASSERT_EQ(stream.Take(i, piece), PKG_OK) << i << ": " << platform::ToUtf8(stream.LastError());
                // ReadChunk fills its own vector, and the comparison is finished before the next
                // Take.
                ASSERT_EQ(opened.reader.ReadChunk(i, opened.index[i].Chunk, expected), PKG_OK);
                ASSERT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin(), expected.end()))
                    << "options " << int{options} << ", " << threads << " threads, chunk " << i;
            }
        }
    }
}

TEST(ChunkStream, AFaultComesInItsPlaceWithTheReadersCodeAndText)
{
    const std::size_t damaged = CChunkStream::kWindowChunks + 17; // in the second window
    struct Case {
        const char* what;
        std::function<void(Opened&)> damage;
    };
    // Each case changes either the file or the index entry. The stream and the reader are given
    // the same changed state, so they have the same fault to report.
    const Case cases[] = {
        {"a damaged stream",
         [&](Opened& o) {
             Bytes bytes = ReadBytes(o.path);
             // Chunk offsets count from the start of the data area, hence DataStart(). XOR with a
             // nonzero value is certain to change the byte.
             bytes[o.reader.Prefix().DataStart() + o.index[damaged].Chunk.Offset + 3] ^= 0x5A;
             WriteBytes(o.path, bytes);
         }},
        {"a size shorter than the entry says", [&](Opened& o) { ++o.index[damaged].Chunk.OrigSize; }},
        {"a size longer than the entry says", [&](Opened& o) { --o.index[damaged].Chunk.OrigSize; }},
        {"a chunk past the data area", [&](Opened& o) { o.index[damaged].Chunk.Offset = 0x7FFFFFFF; }},
        {"a file cut short after it was opened",
         [&](Opened& o) {
             // Keeps a single byte of the damaged chunk, while the chunks before it stay whole and
             // must still be delivered.
             fs::resize_file(o.path, o.reader.Prefix().DataStart() + o.index[damaged].Chunk.Offset + 1);
         }},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 4u}) {
            Opened opened;
            Open(ManyChunks(pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE), "streamfault", opened);
            // The damaged chunk's file must not be the empty one.
            ASSERT_GT(opened.index[damaged].Chunk.OrigSize, 10);
            c.damage(opened);
            // The file is read again for the stream; the reader's own file
            // position stays where it was.
            CChunkStream stream(opened.reader, opened.index, std::vector<bool>(opened.index.size(), true), threads);
            std::span<const std::uint8_t> piece;
            for (std::size_t i = 0; i < damaged; ++i)
                ASSERT_EQ(stream.Take(i, piece), PKG_OK) << c.what << ", chunk " << i;
            std::vector<std::uint8_t> expected;
            // The expected code isn't written into the table; it is whatever the reader returns
            // for the same entry. This call also sets the LastError text compared below.
            const int code = opened.reader.ReadChunk(damaged, opened.index[damaged].Chunk, expected);
            ASSERT_NE(code, PKG_OK) << c.what;
            EXPECT_EQ(stream.Take(damaged, piece), code) << c.what << ", " << threads << " threads";
            EXPECT_EQ(platform::ToUtf8(stream.LastError()), platform::ToUtf8(opened.reader.LastError()))
                << c.what << ", " << threads << " threads";
            // The span still held the previous chunk before the failing Take, so being empty shows
            // that the failure cleared it.
            EXPECT_TRUE(piece.empty()) << c.what;
        }
    }
}

} // namespace
