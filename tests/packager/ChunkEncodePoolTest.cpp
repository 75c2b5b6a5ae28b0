#include "packager/build/ChunkEncodePool.h"

#include "packager/build/SourceFile.h"
#include "packager/format/PackageFormat.h"
#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace packager;

namespace {

std::vector<std::uint8_t> Piece(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 4 == 0 ? random() : i / 300);
    return bytes;
}

void Submit(CChunkEncodePool& pool, const std::vector<std::uint8_t>& piece)
{
    std::copy(piece.begin(), piece.end(), pool.NextPiece());
    pool.Submit(piece.size());
}

void SubmitRead(CChunkEncodePool& pool, const std::shared_ptr<CSourceFile>& source, std::size_t size,
                std::uint64_t offset)
{
    pool.NextPiece();
    pool.SubmitRead(size, source, offset);
}

} // namespace

TEST(ChunkEncodePoolTest, ResultsComeBackInOrderAndMatchTheEncoder)
{
    constexpr std::uint8_t kOptions = pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE;
    for (const unsigned threads : {0u, 1u, 3u}) {
        SCOPED_TRACE(threads);
        CChunkEncodePool pool(threads, kOptions, 0x42, ChunkCompressor::CHUNK_ZLIB9);
        EXPECT_EQ(pool.Threads(), threads);
        EXPECT_EQ(pool.Capacity(), threads == 0 ? 1 : threads * CChunkEncodePool::kBatchesPerThread);
        // More pieces than the ring holds, of every size from none to a whole
        // piece, and runs of small ones that share batches (some of them more
        // pieces than a batch takes).
        std::vector<std::vector<std::uint8_t>> pieces;
        for (unsigned i = 0; i < 24; ++i)
            pieces.push_back(Piece(i % 5 == 0 ? 0 : (i * 7919) % (pcg::PIECE_SIZE + 1), i));
        for (unsigned i = 0; i < 3 * CChunkEncodePool::kMaxBatchPieces; ++i)
            pieces.push_back(Piece(i % 7 == 0 ? 0 : 100 + (i * 977) % 3000, i));
        pieces.push_back(Piece(pcg::PIECE_SIZE, 99));
        std::size_t submitted = 0;
        std::size_t taken = 0;
        while (taken < pieces.size()) {
            while (!pool.Full() && submitted < pieces.size())
                Submit(pool, pieces[submitted++]);
            EXPECT_FALSE(pool.Empty());
            const ENCODEDPIECE piece = pool.WaitOldest();
            EXPECT_TRUE(pool.OldestReady());
            std::vector<std::uint8_t> expected;
            ASSERT_EQ(pcg::EncodeChunk(pieces[taken].data(), pieces[taken].size(), kOptions, 0x42, expected), PKG_OK);
            EXPECT_EQ(piece.result, PKG_OK) << taken;
            EXPECT_EQ(piece.size, pieces[taken].size()) << taken;
            EXPECT_EQ(std::vector(piece.stored.begin(), piece.stored.end()), expected) << taken;
            pool.ReleaseOldest();
            ++taken;
        }
        EXPECT_TRUE(pool.Empty());
    }
}

TEST(ChunkEncodePoolTest, AFailingPieceFailsAloneInItsPlace)
{
    CChunkEncodePool pool(2, pcg::OPT_COMPRESS, 0);
    for (int i = 0; i < 3; ++i) {
        pool.NextPiece();
        pool.Submit(i == 1 ? pcg::PIECE_SIZE + 1 : 100); // more than a piece cannot be a chunk
    }
    for (const int expected : {PKG_OK, PKG_E_ZLIB, PKG_OK}) {
        EXPECT_EQ(pool.WaitOldest().result, expected);
        pool.ReleaseOldest();
    }
}

TEST(ChunkEncodePoolTest, APoolLeftWithWorkInFlightStopsAndJoins)
{
    // The way out of a stopped build: whole pieces queued and being encoded
    // when the pool goes; its destructor must neither hang nor touch freed jobs.
    for (int round = 0; round < 5; ++round) {
        CChunkEncodePool pool(2, pcg::OPT_COMPRESS, 0);
        const std::vector<std::uint8_t> piece = Piece(pcg::PIECE_SIZE, 7);
        while (!pool.Full())
            Submit(pool, piece);
        if (round % 2 == 1)
            pool.WaitOldest();
    }
}

TEST(ChunkEncodePoolTest, ALoneSmallPieceComesBackWithoutMoreToFillItsBatch)
{
    // The last small file of a build shares its batch with nothing; taking it
    // back must send the batch off rather than wait for it to fill.
    CChunkEncodePool pool(2, pcg::OPT_COMPRESS, 0, ChunkCompressor::CHUNK_ZLIB9);
    const std::vector<std::uint8_t> small = Piece(100, 3);
    Submit(pool, small);
    EXPECT_FALSE(pool.Full());
    std::vector<std::uint8_t> expected;
    ASSERT_EQ(pcg::EncodeChunk(small.data(), small.size(), pcg::OPT_COMPRESS, 0, expected), PKG_OK);
    const ENCODEDPIECE piece = pool.WaitOldest();
    EXPECT_EQ(std::vector(piece.stored.begin(), piece.stored.end()), expected);
    pool.ReleaseOldest();
    EXPECT_TRUE(pool.Empty());
}

TEST(ChunkEncodePoolTest, PiecesReadFromASourceComeBackInOrderAndThoseItNoLongerHasFail)
{
    // Three whole pieces and a tail; the file loses all but a piece and a half
    // after it was opened, and one source was never opened at all.
    const std::filesystem::path path = testsupport::SandboxRoot() / "pool-source.bin";
    const std::vector<std::uint8_t> bytes = Piece(3 * pcg::PIECE_SIZE + 500, 11);
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    const auto source = std::make_shared<CSourceFile>();
    ASSERT_TRUE(source->Open(platform::FromFsPath(path)));
    std::filesystem::resize_file(path, pcg::PIECE_SIZE + pcg::PIECE_SIZE / 2);
    const auto unopened = std::make_shared<CSourceFile>();
    const std::vector<std::uint8_t> whole(bytes.begin(), bytes.begin() + pcg::PIECE_SIZE);
    const std::vector<std::uint8_t> small = Piece(300, 4);
    struct Expected {
        int readError;
        const std::vector<std::uint8_t>* piece; // what was read, when it was
    };
    const Expected expected[] = {{0, &whole},        {ENODATA, nullptr}, {0, &small}, {ENODATA, nullptr},
                                 {ENODATA, nullptr}, {EBADF, nullptr},   {0, &small}};
    for (const unsigned threads : {0u, 3u}) {
        SCOPED_TRACE(threads);
        CChunkEncodePool pool(threads, pcg::OPT_COMPRESS, 0, ChunkCompressor::CHUNK_ZLIB9);
        pool.KeepFingerprints();
        // Handed in as the ring has room (a pool without workers holds one batch).
        const std::vector<std::function<void()>> submits = {
            [&] { SubmitRead(pool, source, pcg::PIECE_SIZE, 0); },
            [&] { SubmitRead(pool, source, pcg::PIECE_SIZE, pcg::PIECE_SIZE); },
            [&] { Submit(pool, small); },
            [&] { SubmitRead(pool, source, pcg::PIECE_SIZE, 2 * pcg::PIECE_SIZE); },
            [&] { SubmitRead(pool, source, 500, 3 * pcg::PIECE_SIZE); },
            [&] { SubmitRead(pool, unopened, 10, 0); },
            [&] { Submit(pool, small); },
        };
        std::size_t submitted = 0;
        for (const Expected& want : expected) {
            while (!pool.Full() && submitted < submits.size())
                submits[submitted++]();
            const ENCODEDPIECE piece = pool.WaitOldest();
            EXPECT_EQ(piece.readError, want.readError);
            if (want.piece == nullptr) {
                EXPECT_EQ(piece.result, PKG_E_READ);
            } else {
                std::vector<std::uint8_t> chunk;
                ASSERT_EQ(pcg::EncodeChunk(want.piece->data(), want.piece->size(), pcg::OPT_COMPRESS, 0, chunk),
                          PKG_OK);
                EXPECT_EQ(piece.result, PKG_OK);
                EXPECT_EQ(std::vector(piece.stored.begin(), piece.stored.end()), chunk);
                EXPECT_TRUE(piece.fingerprint == platform::FingerprintOf(want.piece->data(), want.piece->size()));
            }
            pool.ReleaseOldest();
        }
        EXPECT_TRUE(pool.Empty());
    }
}
