// A build that takes its chunks from the cache writes the package a build
// without it writes, byte for byte, whatever state the cache is in; the cache
// keeps to its size, and a cache that cannot be used never fails a build.

#include "packager/cache/ChunkCache.h"
#include "packager/build/Packager.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/PackagerProject.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace packager;
namespace fs = std::filesystem;

using testsupport::RandomBytes;

namespace {

constexpr std::uint8_t kKey = 0x3B;
constexpr std::uint64_t kRoomy = std::uint64_t{64} << 20;

std::string TextBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    static const std::string words[] = {"install ", "copy ", "\\Windows\\", "version 2.", "\r\n", "run "};
    std::string bytes;
    while (bytes.size() < size) {
        bytes += words[random() % std::size(words)];
        if (random() % 5 == 0)
            bytes += std::to_string(random() % 1000);
    }
    bytes.resize(size);
    return bytes;
}

struct Fixture : testsupport::PackagerProject {
    fs::path Package() const { return root / "checked" / "demo.pcg"; }
    fs::path Cache() const { return root / "cache"; }
};

void AddFile(Fixture& f, const std::string& file, const std::string& content, std::uint32_t flags)
{
    f.AddFile(file, content, u"\\Program Files\\Demo\\", model::KIND_OTHER, flags);
}

// Text over several pieces, a piece just above what the cache keeps, a small
// file it never keeps, random bytes that are stored as they are, a file that
// records its time, and an empty one.
Fixture MakeFixture(const std::string& name)
{
    Fixture f;
    f.Start(testsupport::SandboxRoot() / ("cache-" + name), false);
    f.sourceTime = 130000000000000000ULL;
    f.project.VersionStr = u"1.0";
    f.project.Options = pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE;
    AddFile(f, "long.txt", TextBytes(200000, 1), model::FL_FORCE_COPY);
    AddFile(f, "edge.txt", TextBytes(CChunkCache::kMinPiece, 2), model::FL_FORCE_COPY);
    AddFile(f, "small.ini", TextBytes(300, 3), model::FL_REPLACE_IF_OLDER);
    AddFile(f, "media.bin", RandomBytes(150000, 4), model::FL_FORCE_COPY);
    AddFile(f, "older.txt", TextBytes(70000, 5), model::FL_REPLACE_IF_OLDER);
    AddFile(f, "empty.txt", "", model::FL_FORCE_COPY);
    return f;
}

struct Built {
    int result = PKG_OK;
    std::string package;
    std::uint64_t hits = 0;
};

Built Build(const Fixture& f, ChunkCompressor compressor, unsigned threads, std::uint64_t cacheBytes,
            const fs::path& packagePath = {})
{
    Built built;
    model::CProject project = f.project;
    if (!packagePath.empty())
        project.BuildDir = platform::FromFsPath(packagePath.parent_path()) + u"/";
    CPackager packager(kKey);
    packager.SetBuildThreads(threads);
    packager.SetChunkCompressor(compressor);
    packager.SetChunkCache(f.Cache(), cacheBytes);
    built.result = packager.Build(project, {});
    built.hits = packager.CacheHits();
    const fs::path package = packagePath.empty() ? f.Package() : packagePath;
    built.package = testsupport::TakeFile(package);
    return built;
}

std::vector<fs::path> ChunkFiles(const fs::path& cache)
{
    std::vector<fs::path> files;
    if (!fs::exists(cache))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(cache)) {
        if (entry.is_regular_file() && entry.path().filename() != "usage" && entry.path().extension() != ".record")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The ways a chunk file goes bad: damaged bytes, cut short, grown, emptied,
// or a sound file of another chunk in its place.
void Damage(const std::vector<fs::path>& files)
{
    ASSERT_GE(files.size(), 5u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string bytes = testsupport::ReadFile(files[i]);
        switch (i % 5) {
        case 0: bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20); break;
        case 1: bytes.resize(bytes.size() - 3); break;
        case 2: bytes += "trailing"; break;
        case 3: bytes.clear(); break;
        case 4: bytes = testsupport::ReadFile(files[(i + 1) % files.size()]); break;
        }
        testsupport::WriteFile(files[i], bytes);
    }
}

} // namespace

TEST(ChunkCacheTest, PackagesFromAColdAWarmAndADamagedCacheAreTheCleanBuildsPackage)
{
    for (const ChunkCompressor compressor : {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_ZLIB9}) {
        for (const unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(testing::Message()
                         << platform::ToUtf8(ChunkCompressorName(compressor)) << ", " << threads << " thread(s)");
            const Fixture f = MakeFixture("identical");
            const Built clean = Build(f, compressor, threads, 0);
            ASSERT_EQ(clean.result, PKG_OK);
            EXPECT_FALSE(fs::exists(f.Cache())) << "no cache, nothing written";

            const Built cold = Build(f, compressor, threads, kRoomy);
            EXPECT_EQ(cold.result, PKG_OK);
            EXPECT_EQ(cold.hits, 0u);
            EXPECT_TRUE(cold.package == clean.package) << "cold cache";
            const std::vector<fs::path> files = ChunkFiles(f.Cache());
            // long.txt's four pieces, edge.txt, older.txt's two; the small
            // file is never kept, and the random bytes only where zlib9
            // compressed them (the other encoders store them as they are).
            EXPECT_EQ(files.size(), compressor == ChunkCompressor::CHUNK_ZLIB9 ? 10u : 7u);

            const Built warm = Build(f, compressor, threads, kRoomy);
            EXPECT_EQ(warm.result, PKG_OK);
            EXPECT_EQ(warm.hits, files.size());
            EXPECT_TRUE(warm.package == clean.package) << "warm cache";

            Damage(files);
            const Built damaged = Build(f, compressor, threads, kRoomy);
            EXPECT_EQ(damaged.result, PKG_OK);
            EXPECT_TRUE(damaged.package == clean.package) << "damaged cache";
            // A damaged file is replaced by a sound one.
            EXPECT_EQ(Build(f, compressor, threads, kRoomy).hits, files.size());
        }
    }
}

TEST(ChunkCacheTest, AChangedSourceIsCompressedAgainAndTheRestComesFromTheCache)
{
    Fixture f = MakeFixture("changed");
    ASSERT_EQ(Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy).result, PKG_OK);
    std::string text = testsupport::ReadFile(platform::ToFsPath(f.project.Files.front().Src));
    text[130000] = '#'; // the third piece of long.txt
    testsupport::WriteFile(platform::ToFsPath(f.project.Files.front().Src), text);
    const Built rebuilt = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy);
    EXPECT_EQ(rebuilt.hits, 6u);
    EXPECT_TRUE(rebuilt.package == Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, 0).package);
}

// Small files reach the encoders together; their chunks are kept together,
// so a rebuild compresses none of them again, and a file of one changed
// small source is made anew while the rest still come from the cache.
TEST(ChunkCacheTest, SmallFilesAreKeptTogetherAndGiveTheCleanBuildsPackage)
{
    constexpr std::size_t kSmallFiles = 60;
    for (const ChunkCompressor compressor : {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_ZLIB9}) {
        SCOPED_TRACE(platform::ToUtf8(ChunkCompressorName(compressor)));
        Fixture f = MakeFixture("small-" + platform::ToUtf8(ChunkCompressorName(compressor)));
        f.project.Files.clear();
        for (std::size_t i = 0; i < kSmallFiles; ++i)
            AddFile(f, "small" + std::to_string(i) + ".ini", TextBytes(200 + 37 * i, static_cast<unsigned>(i)),
                    model::FL_REPLACE_IF_OLDER);
        const Built clean = Build(f, compressor, 2, 0);
        ASSERT_EQ(clean.result, PKG_OK);

        const Built cold = Build(f, compressor, 2, kRoomy);
        EXPECT_EQ(cold.hits, 0u);
        EXPECT_TRUE(cold.package == clean.package) << "cold cache";
        const std::vector<fs::path> files = ChunkFiles(f.Cache());
        EXPECT_GE(files.size(), 5u);
        EXPECT_LT(files.size(), kSmallFiles / 4) << "a file for several small pieces";

        const Built warm = Build(f, compressor, 2, kRoomy);
        EXPECT_EQ(warm.hits, kSmallFiles) << "no small piece compressed again";
        EXPECT_TRUE(warm.package == clean.package) << "warm cache";

        Damage(files);
        const Built damaged = Build(f, compressor, 2, kRoomy);
        EXPECT_EQ(damaged.result, PKG_OK);
        EXPECT_TRUE(damaged.package == clean.package) << "damaged cache";
        EXPECT_EQ(Build(f, compressor, 2, kRoomy).hits, kSmallFiles) << "damaged files replaced";

        testsupport::WriteFile(platform::ToFsPath(std::next(f.project.Files.begin(), 30)->Src),
                               TextBytes(200 + 37 * 30, 999));
        const Built changed = Build(f, compressor, 2, kRoomy);
        EXPECT_GT(changed.hits, kSmallFiles / 2);
        EXPECT_LT(changed.hits, kSmallFiles);
        EXPECT_TRUE(changed.package == Build(f, compressor, 2, 0).package) << "one small file changed";
    }
}

TEST(ChunkCacheTest, ACacheThatCannotBeUsedNeverFailsTheBuild)
{
    const Fixture f = MakeFixture("unusable");
    const Built clean = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, 0);
    // The cache folder is a file: nothing can be read or written below it.
    testsupport::WriteFile(f.Cache(), "not a folder");
    const Built blocked = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy);
    EXPECT_EQ(blocked.result, PKG_OK);
    EXPECT_TRUE(blocked.package == clean.package);
    EXPECT_EQ(testsupport::ReadFile(f.Cache()), "not a folder");

    // Every folder a chunk file would go to is a file: each write fails.
    fs::remove(f.Cache());
    fs::create_directories(f.Cache() / "chunks-1");
    for (int i = 0; i < 256; ++i) {
        static constexpr char kDigits[] = "0123456789abcdef";
        testsupport::WriteFile(f.Cache() / "chunks-1" / std::string{kDigits[i / 16], kDigits[i % 16]}, "x");
    }
    const Built unwritable = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy);
    EXPECT_EQ(unwritable.result, PKG_OK);
    EXPECT_TRUE(unwritable.package == clean.package);
}

TEST(ChunkCacheTest, TwoBuildsSharingTheCacheAtOnceBothWriteTheCleanPackage)
{
    const Fixture f = MakeFixture("shared");
    const Built clean = Build(f, ChunkCompressor::CHUNK_DEFAULT, 1, 0);
    fs::create_directories(f.root / "other");
    for (int round = 0; round < 3; ++round) {
        Built first;
        Built second;
        std::thread a([&] { first = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy); });
        std::thread b(
            [&] { second = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy, f.root / "other" / "demo.pcg"); });
        a.join();
        b.join();
        EXPECT_EQ(first.result, PKG_OK);
        EXPECT_EQ(second.result, PKG_OK);
        EXPECT_TRUE(first.package == clean.package) << round;
        EXPECT_TRUE(second.package == clean.package) << round;
    }
    // Nothing half-written stays behind.
    for (const fs::path& file : ChunkFiles(f.Cache()))
        EXPECT_EQ(file.filename().string().find(".tmp-"), std::string::npos) << file;
}

TEST(ChunkCacheTest, TheCacheIsTrimmedToItsSizeLeastRecentlyUsedFirst)
{
    const fs::path folder = testsupport::SandboxRoot() / "cache-trim";
    fs::remove_all(folder);
    // Ten chunks of 10,000 bytes, each written an hour after the one before.
    constexpr std::uint64_t kLimit = 60000;
    CChunkCache cache(folder, kLimit, ChunkCompressor::CHUNK_DEFAULT);
    ASSERT_TRUE(cache.Enabled());
    std::vector<CHUNKKEY> keys;
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int i = 0; i < 10; ++i) {
        const std::string piece = "piece " + std::to_string(i);
        keys.push_back(cache.KeyOf(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
        cache.Store(keys.back(), std::vector<std::uint8_t>(10000, static_cast<std::uint8_t>(i)));
        fs::last_write_time(cache.FileOf(keys.back()), start + std::chrono::hours(i));
    }
    // A later build uses the two oldest again.
    CChunkCache later(folder, kLimit, ChunkCompressor::CHUNK_DEFAULT);
    std::vector<std::uint8_t> stored;
    ASSERT_TRUE(later.Load(keys[0], 65535, stored));
    ASSERT_TRUE(later.Load(keys[1], 65535, stored));
    cache.Finish();

    std::uint64_t total = 0;
    for (const fs::path& file : ChunkFiles(folder))
        total += fs::file_size(file);
    EXPECT_LE(total, kLimit);
    EXPECT_TRUE(fs::exists(cache.FileOf(keys[0])));
    EXPECT_TRUE(fs::exists(cache.FileOf(keys[1])));
    EXPECT_TRUE(fs::exists(cache.FileOf(keys[9])));
    EXPECT_FALSE(fs::exists(cache.FileOf(keys[2])));
    EXPECT_FALSE(fs::exists(cache.FileOf(keys[3])));

    // A smaller size takes effect with the next build's end.
    CChunkCache smaller(folder, 25000, ChunkCompressor::CHUNK_DEFAULT);
    smaller.Finish();
    EXPECT_EQ(ChunkFiles(folder).size(), 2u);
}

// Counted and removed on several threads, the trim keeps what it keeps on
// one: the newest files that fit an eighth below the size, and the figure of
// what is left.
TEST(ChunkCacheTest, TrimmingOnSeveralThreadsKeepsTheNewestThatFit)
{
    const fs::path folder = testsupport::SandboxRoot() / "cache-trim-threads";
    fs::remove_all(folder);
    constexpr std::uint64_t kLimit = 20000;
    CChunkCache cache(folder, kLimit, ChunkCompressor::CHUNK_DEFAULT);
    ASSERT_TRUE(cache.Enabled());
    std::vector<fs::path> files; // oldest first
    std::vector<std::uint64_t> sizes;
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(100);
    for (int i = 0; i < 40; ++i) {
        const std::string piece = "threads " + std::to_string(i);
        const CHUNKKEY key = cache.KeyOf(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        cache.Store(key, std::vector<std::uint8_t>(1000, static_cast<std::uint8_t>(i)));
        files.push_back(cache.FileOf(key));
        sizes.push_back(fs::file_size(files.back()));
        fs::last_write_time(files.back(), start + std::chrono::hours(i));
    }
    cache.Finish(3);

    const std::uint64_t target = kLimit - kLimit / 8;
    std::uint64_t kept = 0;
    std::size_t firstKept = files.size();
    while (firstKept > 0 && kept + sizes[firstKept - 1] <= target)
        kept += sizes[--firstKept];
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(fs::exists(files[i]), i >= firstKept) << i;
    EXPECT_EQ(testsupport::ReadFile(cache.ChunkFolder() / "usage"), std::to_string(kept) + "\n");
}

// A build that takes the cache past its size leaves the trim for after the
// package is committed: once the packager's work after the build has ended,
// the cache is within its size again, and each package is the clean one.
TEST(ChunkCacheTest, ABuildThatCrossesTheCachesSizeLeavesItTrimmedOnceItsWorkEnds)
{
    const Fixture f = MakeFixture("crossing");
    const Built clean = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, 0);
    // Less than the chunks and the record one build keeps.
    constexpr std::uint64_t kLimit = 150000;
    const auto cacheBytes = [&f] {
        std::uint64_t total = 0;
        for (const auto& entry : fs::recursive_directory_iterator(f.Cache())) {
            if (entry.is_regular_file() && entry.path().filename() != "usage")
                total += entry.file_size();
        }
        return total;
    };
    CPackager packager(kKey);
    packager.SetBuildThreads(2);
    packager.SetChunkCache(f.Cache(), kLimit);
    for (const char* build : {"first", "second"}) {
        model::CProject project = f.project;
        ASSERT_EQ(packager.Build(project, {}), PKG_OK) << build;
        packager.WaitAfterBuild();
        EXPECT_LE(cacheBytes(), kLimit) << build;
        EXPECT_TRUE(testsupport::ReadFile(f.Package()) == clean.package) << build;
    }
}

// A temporary file is a write in progress, or left by a build that was
// killed: only an old one goes, and neither counts toward the size.
TEST(ChunkCacheTest, TrimmingRemovesOnlyOldTemporaryFiles)
{
    const fs::path folder = testsupport::SandboxRoot() / "cache-temporary";
    fs::remove_all(folder);
    {
        const CChunkCache earlier(folder, kRoomy, ChunkCompressor::CHUNK_DEFAULT); // made the folder
    }
    CChunkCache cache(folder, kRoomy, ChunkCompressor::CHUNK_DEFAULT);
    ASSERT_TRUE(cache.Enabled());
    const std::string piece = "a piece";
    const CHUNKKEY key = cache.KeyOf(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    cache.Store(key, std::vector<std::uint8_t>(100, 7));
    const fs::path old = cache.FileOf(key).string() + ".tmp-1-1";
    const fs::path recent = cache.FileOf(key).string() + ".tmp-1-2";
    testsupport::WriteFile(old, std::string(5000, 'x'));
    testsupport::WriteFile(recent, std::string(5000, 'x'));
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));
    cache.Finish(); // no figure of the cache's size yet: the files are counted

    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(cache.FileOf(key)));
    EXPECT_EQ(testsupport::ReadFile(cache.ChunkFolder() / "usage"),
              std::to_string(fs::file_size(cache.FileOf(key))) + "\n");
}

// A build killed while it wrote leaves "<file>.tmp-PID-N"; once process PID
// is gone the next build removes it, whatever its age: the record's folder
// when the record is looked up, every folder when the cache is counted. A
// temporary file of a process that still runs is a write in progress.
TEST(ChunkCacheTest, TemporaryFilesOfEndedProcessesGoAtTheNextBuild)
{
    const fs::path folder = testsupport::SandboxRoot() / "cache-ended";
    fs::remove_all(folder);
    {
        const CChunkCache earlier(folder, kRoomy, ChunkCompressor::CHUNK_DEFAULT); // made the folder
    }
    // A process that has ended and been reaped: its number names nothing now.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string endedMark = ".tmp-" + std::to_string(ended) + "-";
    const std::string runningMark = ".tmp-" + std::to_string(::getpid()) + "-";

    CChunkCache cache(folder, kRoomy, ChunkCompressor::CHUNK_DEFAULT);
    ASSERT_TRUE(cache.Enabled());
    const CHUNKKEY recordKey = cache.KeyOfRecord(u"a project");
    const std::string record = cache.RecordFileOf(recordKey).string();
    const std::string piece = "a piece";
    const std::string chunk =
        cache.FileOf(cache.KeyOf(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size())).string();
    const struct {
        fs::path file;
        bool goesWithTheRecordLookUp;
        bool goesWithTheCount;
    } files[] = {
        {record + endedMark + "3", true, true},
        {record + runningMark + "4", false, false},
        {chunk + endedMark + "5", cache.RecordFileOf(recordKey).parent_path() == fs::path(chunk).parent_path(), true},
        {chunk + runningMark + "6", false, false},
        {chunk + ".tmp-x-7", false, false}, // not a name this program writes
    };
    for (const auto& file : files) {
        fs::create_directories(file.file.parent_path());
        testsupport::WriteFile(file.file, std::string(5000, 'x'));
    }
    BUILDRECORD read;
    EXPECT_LT(cache.OpenRecord(recordKey, read), 0);
    for (const auto& file : files)
        EXPECT_EQ(fs::exists(file.file), !file.goesWithTheRecordLookUp) << file.file;
    cache.Finish(); // no figure of the cache's size yet: the files are counted
    for (const auto& file : files)
        EXPECT_EQ(fs::exists(file.file), !file.goesWithTheCount) << file.file;
}

// Nothing in the cache folder is opened in a way that waits: a pipe where the
// figure of the cache's size, a chunk or a build record belongs counts as
// absent.
TEST(ChunkCacheTest, APipeInTheCacheFolderNeverHoldsABuildUp)
{
    const Fixture f = MakeFixture("pipe");
    const Built clean = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, 0);
    const auto record = [](const fs::path& cache) {
        for (const auto& entry : fs::recursive_directory_iterator(cache)) {
            if (entry.path().extension() == ".record")
                return entry.path();
        }
        return fs::path();
    };
    const std::function<fs::path(const Fixture&)> places[] = {
        [](const Fixture& at) { return at.Cache() / "chunks-1" / "usage"; },
        [](const Fixture& at) { return ChunkFiles(at.Cache()).at(0); },
        [&record](const Fixture& at) { return record(at.Cache()); },
    };
    for (const auto& place : places) {
        fs::remove_all(f.Cache());
        ASSERT_EQ(Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy).result, PKG_OK);
        const fs::path pipe = place(f);
        ASSERT_FALSE(pipe.empty());
        fs::remove(pipe);
        testsupport::MakeFifo(pipe);
        Built built;
        EXPECT_TRUE(testsupport::EndsWithoutAWriter(pipe, [&] {
            built = Build(f, ChunkCompressor::CHUNK_DEFAULT, 2, kRoomy);
        })) << pipe;
        EXPECT_EQ(built.result, PKG_OK);
        EXPECT_TRUE(built.package == clean.package) << pipe;
        EXPECT_TRUE(fs::is_regular_file(pipe)) << pipe; // written again in its place
    }
}

TEST(ChunkCacheTest, ChunksOfOneEncoderAreNeverTakenForAnothers)
{
    const fs::path folder = testsupport::SandboxRoot() / "cache-encoders";
    CChunkCache fast(folder, kRoomy, ChunkCompressor::CHUNK_DEFAULT);
    CChunkCache zlib9(folder, kRoomy, ChunkCompressor::CHUNK_ZLIB9);
    const std::string piece = TextBytes(5000, 9);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
    EXPECT_FALSE(fast.KeyOf(bytes, piece.size()) == zlib9.KeyOf(bytes, piece.size()));
    fast.Store(fast.KeyOf(bytes, piece.size()), std::vector<std::uint8_t>(100, 1));
    std::vector<std::uint8_t> stored;
    EXPECT_FALSE(zlib9.Load(zlib9.KeyOf(bytes, piece.size()), 65535, stored));
    EXPECT_TRUE(fast.Load(fast.KeyOf(bytes, piece.size()), 65535, stored));
    // A chunk longer than the caller can take counts as absent.
    EXPECT_FALSE(fast.Load(fast.KeyOf(bytes, piece.size()), 99, stored));
}
