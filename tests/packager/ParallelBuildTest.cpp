// A build on several threads must be indistinguishable from a build on one:
// the same package byte for byte, the same progress reports in the same
// order, and the same ending when it is stopped or fails.

#include "packager/build/Packager.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "support/PackagerProject.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <malloc.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace packager;
namespace fs = std::filesystem;

using testsupport::RandomBytes;

namespace {

constexpr std::uint8_t kKey = 0x3B;
const unsigned kThreadCounts[] = {2, 3, 8}; // each compared with one thread

// Text-like bytes with some noise: zlib finds matches and works for them.
std::string CompressibleBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    static const std::string words[] = {"alpha ", "beta ", "gamma\r\n", "delta ", "epsilon ", "zeta; "};
    std::string bytes;
    bytes.reserve(size + 16);
    while (bytes.size() < size) {
        bytes += words[random() % std::size(words)];
        if (random() % 7 == 0)
            bytes += static_cast<char>(random());
    }
    bytes.resize(size);
    return bytes;
}

struct Project : testsupport::PackagerProject {
    fs::path Source(std::size_t position) const
    {
        return platform::ToFsPath(std::next(project.Files.begin(), static_cast<long>(position))->Src);
    }
    fs::path Package() const { return root / "checked" / "demo.pcg"; }
};

// Made afresh in the same folder for each build, so that every build of a
// case sees the same paths (they are in the reports).
Project MakeProject(const std::string& name, std::uint8_t options)
{
    Project p;
    p.Start(testsupport::SandboxRoot() / ("parallel-" + name), false);
    // A fixed time: the replace-if-older entries record it in the header.
    p.sourceTime = 130000000000000000ULL;
    model::CProject& project = p.project;
    project.VersionStr = u"2.1";
    project.VendorName = u"Tarvik";
    project.Processor = u"ARM";
    project.Platform = u"PPC";
    project.Options = options;
    project.Build = 41;
    return p;
}

// The sizes around the piece boundaries, random and compressible, a cabinet
// and a program that run after copying, a file without a folder, and a few
// larger files.
Project EdgeProject(const std::string& hint, std::uint8_t options, bool withLargeFiles)
{
    Project p = MakeProject(hint, options);
    unsigned seed = 1;
    for (const std::size_t size : {0u, 10u, 64000u, 100000u, 128000u, 128001u}) {
        p.AddFile("r" + std::to_string(size), RandomBytes(size, seed++), u"\\Data\\", model::KIND_OTHER,
                  model::FL_FORCE_COPY);
        p.AddFile("c" + std::to_string(size), CompressibleBytes(size, seed++), u"\\Text\\", model::KIND_OTHER,
                  model::FL_REPLACE_IF_OLDER);
    }
    p.AddFile("tool.cab", RandomBytes(3000, seed++), u"\\Temp\\", model::KIND_CAB, model::FL_AUTO_EXECUTE);
    p.AddFile("app.exe", CompressibleBytes(70000, seed++), u"\\Program Files\\App\\", model::KIND_EXE,
              model::FL_AUTO_EXECUTE | model::FL_WAIT | model::FL_REPLACE_IF_OLDER);
    p.AddFile("nodest.txt", "no folder", u"", model::KIND_OTHER, model::FL_COPY_IF_NOT_EXIST);
    if (withLargeFiles) {
        p.AddFile("large.bin", RandomBytes(1500000, seed++), u"\\Data\\", model::KIND_OTHER, 0);
        p.AddFile("large.txt", CompressibleBytes(1500000, seed++), u"\\Text\\", model::KIND_OTHER, 0);
    }
    return p;
}

std::optional<CabIdentity> AcmeTool(const model::FILELIST&)
{
    return CabIdentity{u"Tool", u"Acme"};
}

using CallLog = std::vector<std::pair<unsigned, std::u16string>>;

// What a build leaves behind, for comparing one build with another.
struct Outcome {
    int result = PKG_OK;
    CallLog calls;
    std::string package; // empty when none was written
    std::uint32_t totalFileSize = 0;
    bool operator==(const Outcome&) const = default;
};

// Runs one build of a copy of the project, so that the next build starts
// from the same project; `onCall` sees every report (after it is logged) and
// its answer goes back to the build. The package is read and removed.
Outcome Build(const Project& p, unsigned threads,
              const std::function<int(unsigned code, std::size_t callNumber)>& onCall = {},
              CBuildProgress* progress = nullptr)
{
    Outcome outcome;
    model::CProject project = p.project;
    CPackager packager(kKey);
    packager.SetBuildThreads(threads);
    packager.SetProgress(progress);
    packager.SetCabIdentityLookup(AcmeTool);
    outcome.result = packager.Build(project, [&](unsigned code, std::u16string_view text) {
        outcome.calls.emplace_back(code, std::u16string(text));
        return onCall ? onCall(code, outcome.calls.size()) : 0;
    });
    outcome.totalFileSize = project.TotalFileSize;
    // The temporary file is gone on every way out; a failed build leaves no package.
    EXPECT_TRUE(fs::is_empty(platform::TempDirectory())) << threads << " threads";
    if (fs::exists(p.Package())) {
        EXPECT_EQ(outcome.result, PKG_OK) << threads << " threads";
        outcome.package = testsupport::ReadFile(p.Package());
        fs::remove(p.Package());
    }
    EXPECT_TRUE(fs::is_empty(p.root / "checked")) << threads << " threads";
    return outcome;
}

std::string Describe(const Outcome& outcome)
{
    return "result " + std::to_string(outcome.result) + ", " + std::to_string(outcome.calls.size()) +
           " reports, package of " + std::to_string(outcome.package.size()) + " bytes";
}

// Every chunk of the package decodes, and the files come back whole.
void ExpectPackageHolds(const Project& p, const std::string& package)
{
    testsupport::WriteFile(p.Package(), package);
    CSafeFile file;
    ASSERT_TRUE(file.Open(platform::FromFsPath(p.Package()), "rb"));
    pcg::PREFIX prefix;
    CMemBuf header;
    CPropRecord properties;
    ASSERT_EQ(pcg::ReadHeader(file, prefix, header, properties), PKG_OK);
    std::vector<pcg::INDEXENTRY> index;
    ASSERT_EQ(pcg::ReadIndex(header, properties, index), PKG_OK);
    const std::string dataArea = testsupport::ReadFile(p.Package()).substr(prefix.DataStart());
    std::vector<std::string> files;
    for (const pcg::INDEXENTRY& entry : index) {
        ASSERT_TRUE(pcg::ChunkInDataArea(entry.Chunk, dataArea.size()));
        std::vector<std::uint8_t> piece;
        const auto* stored = reinterpret_cast<const std::uint8_t*>(dataArea.data()) + entry.Chunk.Offset;
        ASSERT_EQ(pcg::DecodeChunk(stored, entry.Chunk.PackedSize, prefix.Options, kKey, piece, entry.Chunk.OrigSize),
                  PKG_OK);
        if (!pcg::IsContinuation(entry.Name))
            files.emplace_back();
        files.back().append(piece.begin(), piece.end());
    }
    ASSERT_GE(files.size(), p.project.Files.size());
    std::size_t position = 0;
    for (const model::FILELIST& entry : p.project.Files)
        EXPECT_EQ(files[position++], testsupport::ReadFile(platform::ToFsPath(entry.Src))) << position;
    file.Close();
    fs::remove(p.Package());
}

} // namespace

TEST(ParallelBuildTest, EveryThreadCountWritesTheSamePackageWithTheSameReports)
{
    for (std::uint8_t options = 0; options < 4; ++options) {
        SCOPED_TRACE(testing::Message() << "options " << int{options});
        const Project p = EdgeProject("edges", options, true);
        const Outcome expected = Build(p, 1);
        ASSERT_EQ(expected.result, PKG_OK);
        ExpectPackageHolds(p, expected.package);
        for (const unsigned threads : kThreadCounts) {
            const Outcome outcome = Build(p, threads);
            EXPECT_TRUE(outcome == expected)
                << threads << " threads: " << Describe(outcome) << " instead of " << Describe(expected);
        }
    }
}

// What a window shows of a build: the total known from the first report
// after the pre-scan, a count that never goes back and ends at every source
// byte. Counting changes nothing in the package or the reports.
TEST(ParallelBuildTest, TheProgressCountClimbsToTheSourceBytesAndChangesNothing)
{
    const Project p = EdgeProject("progress", pcg::OPT_COMPRESS, true);
    std::uint64_t sourceBytes = 0;
    for (const model::FILELIST& entry : p.project.Files)
        sourceBytes += fs::file_size(platform::ToFsPath(entry.Src));
    const Outcome uncounted = Build(p, 1);
    ASSERT_EQ(uncounted.result, PKG_OK);
    for (const unsigned threads : {1U, 3U}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        CBuildProgress progress;
        progress.Begin(12345); // a count left from an earlier build
        progress.Add(999);
        std::vector<BuildProgressSnapshot> seen;
        const Outcome counted = Build(
            p, threads,
            [&](unsigned, std::size_t) {
                seen.push_back(progress.Snapshot());
                return 0;
            },
            &progress);
        EXPECT_TRUE(counted == uncounted) << Describe(counted) << " instead of " << Describe(uncounted);
        ASSERT_FALSE(seen.empty());
        std::uint64_t before = 0;
        bool midway = false;
        for (const BuildProgressSnapshot& snapshot : seen) {
            ASSERT_TRUE(snapshot.totalKnown);
            EXPECT_EQ(snapshot.totalBytes, sourceBytes);
            EXPECT_GE(snapshot.doneBytes, before);
            before = snapshot.doneBytes;
            midway = midway || (snapshot.doneBytes > 0 && snapshot.doneBytes < sourceBytes);
        }
        EXPECT_EQ(seen.front().doneBytes, 0U) << "the earlier count is gone";
        EXPECT_TRUE(midway) << "the count moves while the build runs, not only at its end";
        const BuildProgressSnapshot end = progress.Snapshot();
        EXPECT_EQ(end.doneBytes, sourceBytes);
        EXPECT_EQ(end.totalBytes, sourceBytes);
    }
}

TEST(ParallelBuildTest, ProjectsWithoutFilesOrWithOnlyEmptyFilesAreTheSame)
{
    for (const int files : {0, 1, 40}) {
        Project p = MakeProject("few", 3);
        for (int i = 0; i < files; ++i)
            p.AddFile("e" + std::to_string(i), "", u"\\E\\", model::KIND_OTHER, 0);
        const Outcome expected = Build(p, 1);
        ASSERT_EQ(expected.result, PKG_OK);
        for (const unsigned threads : kThreadCounts)
            EXPECT_TRUE(Build(p, threads) == expected) << files << " files, " << threads << " threads";
    }
}

TEST(ParallelBuildTest, AStopAtAnyReportEndsEveryThreadCountAlike)
{
    // The reports of one full build; then a build stopped at each of a spread
    // of them, with the reports up to the stop and nothing left behind.
    Project full = EdgeProject("full", 3, false);
    const Outcome complete = Build(full, 1);
    ASSERT_EQ(complete.result, PKG_OK);
    std::vector<std::size_t> stopAt;
    for (std::size_t n = 1; n <= complete.calls.size(); n += (n < 24 ? 1 : 6))
        stopAt.push_back(n);
    stopAt.push_back(complete.calls.size());

    for (const std::size_t n : stopAt) {
        SCOPED_TRACE(testing::Message() << "stop at report " << n << " (code " << complete.calls[n - 1].first << ")");
        const auto stopHere = [n](unsigned, std::size_t call) { return call == n ? 1 : 0; };
        const Outcome expected = Build(full, 1, stopHere);
        ASSERT_EQ(expected.result, PKG_E_STOPPED);
        ASSERT_EQ(expected.calls.size(), n);
        EXPECT_TRUE(std::equal(expected.calls.begin(), expected.calls.end(), complete.calls.begin()));
        for (const unsigned threads : {2u, 8u}) {
            const Outcome outcome = Build(full, threads, stopHere);
            EXPECT_TRUE(outcome == expected) << threads << " threads: " << Describe(outcome);
        }
    }
}

TEST(ParallelBuildTest, AnswersOtherThanOneDoNotStopTheBuild)
{
    const Project p = EdgeProject("answers", 1, false);
    const auto answer = [](unsigned code, std::size_t call) {
        return code == PROGRESS_CHUNK ? 2 : -1 - static_cast<int>(call);
    };
    const Outcome expected = Build(p, 1, answer);
    ASSERT_EQ(expected.result, PKG_OK);
    EXPECT_TRUE(Build(p, 3, answer) == expected);
}

TEST(ParallelBuildTest, SourcesChangedAfterThePreScanFailAlike)
{
    struct Case {
        const char* what;
        unsigned when;      // the report at whose first occurrence the source changes
        std::size_t source; // position of the source in the project
        std::function<void(const fs::path&)> change;
        int expected;
    };
    const std::vector<Case> cases = {
        {"deleted before packing", PROGRESS_PRESCANNED, 9, [](const fs::path& s) { fs::remove(s); }, PKG_E_SOURCE_OPEN},
        {"deleted while earlier entries are packed", PROGRESS_ENTRY, 13, [](const fs::path& s) { fs::remove(s); },
         PKG_E_SOURCE_OPEN},
        {"the last one deleted", PROGRESS_PRESCANNED, 14, [](const fs::path& s) { fs::remove(s); }, PKG_E_SOURCE_OPEN},
        {"made a folder", PROGRESS_PRESCANNED, 7, // only a regular file opens as a source
         [](const fs::path& s) {
             fs::remove(s);
             fs::create_directory(s);
         },
         PKG_E_SOURCE_OPEN},
        {"grown beyond the pieces counted", PROGRESS_PRESCANNED, 8,
         [](const fs::path& s) { testsupport::WriteFile(s, RandomBytes(64000 * 12, 5)); }, PKG_E_READ},
        {"shrunk", PROGRESS_PRESCANNED, 10, [](const fs::path& s) { testsupport::WriteFile(s, "short"); }, PKG_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&c](unsigned threads) {
            const Project p = EdgeProject("changed", 3, false);
            bool changed = false;
            Outcome outcome = Build(p, threads, [&](unsigned code, std::size_t) {
                if (code == c.when && !changed) {
                    c.change(p.Source(c.source));
                    changed = true;
                }
                return 0;
            });
            EXPECT_TRUE(changed);
            if (outcome.result == PKG_OK)
                ExpectPackageHolds(p, outcome.package);
            return outcome;
        };
        const Outcome expected = run(1);
        EXPECT_EQ(expected.result, c.expected);
        for (const unsigned threads : kThreadCounts) {
            const Outcome outcome = run(threads);
            EXPECT_TRUE(outcome == expected)
                << threads << " threads: " << Describe(outcome) << " instead of " << Describe(expected);
        }
    }
}

TEST(ParallelBuildTest, ALargeSourceThatBecomesShorterWhileReadFailsNamingIt)
{
    // The pieces of a large source are read wherever they are encoded. It
    // loses all but its first piece once that is packed: more of its pieces
    // than any of these thread counts reads ahead are gone by then.
    for (const unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        Project p = MakeProject("shorter", 1);
        p.AddFile("before.txt", CompressibleBytes(70000, 1), u"\\Text\\", model::KIND_OTHER, 0);
        p.AddFile("large.txt", CompressibleBytes(64000 * 40, 2), u"\\Text\\", model::KIND_OTHER, 0);
        const std::u16string large(std::next(p.project.Files.begin())->Src.view());
        bool cut = false;
        CPackager packager(kKey);
        packager.SetBuildThreads(threads);
        model::CProject project = p.project;
        const int result = packager.Build(project, [&](unsigned code, std::u16string_view text) {
            if (code == PROGRESS_CHUNK && text == large && !cut) {
                fs::resize_file(p.Source(1), 64000);
                cut = true;
            }
            return 0;
        });
        EXPECT_TRUE(cut);
        EXPECT_EQ(result, PKG_E_READ);
        const PackagerError& error = packager.LastError();
        EXPECT_EQ(error.entry, 1);
        EXPECT_EQ(platform::ToFsPath(error.path), p.Source(1));
        EXPECT_TRUE(error.NamesAFile());
        EXPECT_EQ(platform::ToUtf8(FileReason(error)), platform::ToUtf8(res::LoadString(res::IDS_SOURCE_SHRANK)));
        EXPECT_FALSE(fs::exists(p.Package()));
        EXPECT_TRUE(fs::is_empty(platform::TempDirectory()));
    }
}

TEST(ParallelBuildTest, APackageThatCannotBeWrittenFailsAlike)
{
    // A file-size limit one byte below the package: the data area fits the
    // temporary file, the package's last byte does not (a full disk).
    const Outcome complete = Build(EdgeProject("fullsize", 1, false), 1);
    ASSERT_EQ(complete.result, PKG_OK);
    const auto run = [&complete](unsigned threads) {
        const Project p = EdgeProject("fulldisk", 1, false);
        Outcome outcome;
        {
            const testsupport::ScopedFileSizeLimit full(complete.package.size() - 1);
            outcome = Build(p, threads);
        }
        EXPECT_TRUE(fs::is_empty(p.root / "checked"));
        return outcome;
    };
    const Outcome expected = run(1);
    EXPECT_EQ(expected.result, PKG_E_WRITE);
    for (const unsigned threads : kThreadCounts)
        EXPECT_TRUE(run(threads) == expected) << threads << " threads";
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CRATELOOM_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRATELOOM_OWN_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(CRATELOOM_OWN_ALLOCATOR)
TEST(ParallelBuildTest, MemoryStaysBoundedOnManyThreads)
{
    // A sparse 40 MB source on eight threads: the heap in use, sampled at
    // every report (mallinfo2 counts every thread's arena), stays at a few
    // chunks per thread, far below the source's size.
    Project p = MakeProject("large", 3);
    p.AddFile("big.bin", "", u"\\", model::KIND_OTHER, 0);
    fs::resize_file(p.Source(0), 40u << 20);
    const std::size_t before = mallinfo2().uordblks;
    std::size_t peak = before;
    CPackager packager(kKey);
    packager.SetBuildThreads(8);
    ASSERT_EQ(packager.Build(p.project,
                             [&](unsigned, std::u16string_view) {
                                 peak = std::max(peak, mallinfo2().uordblks);
                                 return 0;
                             }),
              PKG_OK);
    EXPECT_LT(peak - before, std::size_t{8} << 20);
}
#endif
