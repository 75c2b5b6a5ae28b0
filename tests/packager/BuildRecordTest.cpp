// A project built again with none of its sources changed writes the data area
// its last build kept instead of reading the sources, and gives the package,
// the reports and the project a clean build gives; whatever could make them
// differ sends the build back to its sources.

#include "packager/BuildRecord.h"
#include "packager/ChunkCache.h"
#include "packager/Packager.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace packager;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kKey = 0x3B;
// 64 << 20 is 67,108,864 bytes, far more than the 220,300 bytes of sources in the fixture, so the
// size limit should not push out what a later build is meant to reuse. The tests pass 0 instead
// when they want a clean build to compare with.
constexpr std::uint64_t kRoomy = std::uint64_t{64} << 20;

struct Fixture {
    fs::path root;
    model::CProject project;
    fs::path Cache() const { return root / "cache"; }
    fs::path Source(const std::string& file) const { return root / "src" / file; }
};

// Entries keep the order of the calls. One of the change cases relies on this: it edits
// Files.back(), which is the entry of empty.txt.
void AddFile(Fixture& f, const std::string& file, const std::string& content, std::uint32_t flags)
{
    testsupport::WriteFile(f.Source(file), content);
    model::FILELIST entry;
    entry.Src = platform::FromFsPath(f.Source(file));
    entry.DestDir = u"\\Program Files\\Demo\\";
    entry.FileName = platform::FromUtf8(file);
    entry.Flags = flags;
    f.project.Files.push_back(entry);
}

// Each line carries the length reached so far, modulo 977, and the seed. Two seeds therefore give
// different texts of exactly the same size, which lets a test change a source without changing its
// length. The final resize cuts the last line to fit.
std::string Text(std::size_t size, char seed)
{
    std::string text;
    while (text.size() < size)
        text += "copy \\Windows\\" + std::to_string(text.size() % 977) + seed + "\r\n";
    text.resize(size);
    return text;
}

// Pieces of text over several chunks, a small file with its time in the
// header, random bytes stored as they are and an empty file.
Fixture MakeFixture(const std::string& name)
{
    Fixture f;
    f.root = testsupport::SandboxRoot() / ("record-" + name);
    // A cache left by an earlier run could hold a record, and the first build, which must not
    // reuse anything, might then do so.
    fs::remove_all(f.root);
    fs::create_directories(f.root / "checked");
    fs::create_directories(f.root / "built");
    f.project.Name = u"Demo";
    f.project.File = u"demo.pcg";
    // Checked and wrapped packages go to separate folders under the same file name. Build() picks
    // the folder to read from by its wrap argument, so these two paths and the ones there must
    // stay in step.
    f.project.BuildDir = platform::FromFsPath(f.root / "checked") + u"/";
    f.project.WrapDir = platform::FromFsPath(f.root / "built") + u"/";
    f.project.VersionStr = u"1.0";
    f.project.Options = pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE;
    AddFile(f, "long.txt", Text(150000, 'a'), model::FL_FORCE_COPY);
    AddFile(f, "small.ini", Text(300, 'b'), model::FL_REPLACE_IF_OLDER);
    AddFile(f, "media.bin", testsupport::RandomBytes(70000, 4), model::FL_FORCE_COPY);
    AddFile(f, "empty.txt", "", model::FL_FORCE_COPY);
    return f;
}

// What one build gave, kept whole so that two builds can be compared. The project is part of it
// because the packager updates its counters and totals, and a reused data area must leave them as
// a clean build does.
struct Built {
    int result = PKG_OK;
    std::string package;
    std::vector<std::pair<unsigned, std::u16string>> reports;
    model::CProject project;
    bool reused = false;
    std::size_t reusedEntries = 0;
};

// Build Package (a wrap) or Check Package; the package is read and removed.
Built Build(const Fixture& f, std::uint64_t cacheBytes, bool wrap = true)
{
    Built built;
    // The packager works on a copy. If it changed the fixture's project, the next build would
    // start from different counters and could not be compared with this one.
    built.project = f.project;
    CPackager packager(kKey);
    packager.SetBuildThreads(2);
    packager.SetChunkCache(f.Cache(), cacheBytes);
    // The text arrives as a view, which does not own its characters, so it is copied. The codes
    // and texts are kept in the order they came, and the tests compare that order too.
    const PROGRESSPROC callback = [&built](unsigned code, std::u16string_view text) {
        built.reports.emplace_back(code, std::u16string(text));
        return 0;
    };
    built.result = wrap ? packager.BuildAndWrap(built.project, callback) : packager.Build(built.project, callback);
    built.reused = packager.ReusedDataArea();
    built.reusedEntries = packager.ReusedEntries();
    const fs::path package = f.root / (wrap ? "built" : "checked") / "demo.pcg";
    // Taking the file away means that a later build which writes no package cannot pass by finding
    // this one.
    built.package = testsupport::TakeFile(package);
    return built;
}

// The iterator throws when the folder does not exist, so this is for use after a build that had a
// cache.
std::vector<fs::path> Records(const fs::path& cache)
{
    std::vector<fs::path> records;
    for (const auto& entry : fs::recursive_directory_iterator(cache)) {
        if (entry.path().extension() == ".record")
            records.push_back(entry.path());
    }
    return records;
}

// Sources are trusted only once their last change is a second older than
// the build that recorded them.
void LetSourcesAge()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

// Where this is false, the tests that expect a reused data area skip themselves, since such a
// build would rightly go back to its sources.
bool RecordsCanBeTrustedHere()
{
    return StatusFollowsContents(testsupport::SandboxRoot().c_str());
}

} // namespace

TEST(BuildRecordTest, AnUnchangedProjectReusesItsDataAreaAndGivesTheCleanBuild)
{
    if (!RecordsCanBeTrustedHere())
        GTEST_SKIP() << "the sandbox's file system is not one whose status is trusted";
    Fixture f = MakeFixture("unchanged");
    // The wait comes before the first recording build. One wait serves both passes of the loop,
    // because the sources are not touched again.
    LetSourcesAge();
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "Build Package" : "Check Package");
        const Built clean = Build(f, 0, wrap);
        ASSERT_EQ(clean.result, PKG_OK);
        const Built first = Build(f, kRoomy, wrap);
        EXPECT_FALSE(first.reused);
        EXPECT_EQ(Records(f.Cache()).size(), 1u);

        const Built again = Build(f, kRoomy, wrap);
        EXPECT_TRUE(again.reused);
        // Comparing inside EXPECT_TRUE keeps the binary package out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(again.package == clean.package);
        EXPECT_EQ(again.reports, clean.reports);
        EXPECT_EQ(again.project.Build, clean.project.Build);
        EXPECT_EQ(again.project.Wrap, clean.project.Wrap);
        EXPECT_EQ(again.project.TotalFileSize, clean.project.TotalFileSize);
        EXPECT_EQ(again.project.TotalPackageSize, clean.project.TotalPackageSize);
        // The Check Package pass must also start without a record: its first build is expected to
        // reuse nothing and to leave exactly one record.
        fs::remove_all(f.Cache());
    }
}

TEST(BuildRecordTest, WhatCouldChangeThePackageSendsTheBuildBackToItsSources)
{
    if (!RecordsCanBeTrustedHere())
        GTEST_SKIP() << "the sandbox's file system is not one whose status is trusted";
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;
        // The fixture has four entries. A change to one source leaves 3 to reuse, while a changed
        // entry or a damaged record leaves 0.
        std::size_t reusedEntries; // by the build after the change
        bool reusedAfter;          // the build after that one
    };
    // The position counts from the start when a bit is flipped and from the end when the record is
    // cut: (10, false) flips the lowest bit of byte 10, and (7, true) drops the last 7 bytes.
    const auto damageRecord = [](std::size_t at, bool cut) {
        return [at, cut](Fixture& f) {
            const fs::path record = Records(f.Cache()).at(0);
            std::string bytes = testsupport::ReadFile(record);
            if (cut)
                bytes.resize(bytes.size() - at);
            else
                bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
            testsupport::WriteFile(record, bytes);
        };
    };
    const Case cases[] = {
        // Same size, its time set back: only the change time tells.
        {"source rewritten in place",
         [](Fixture& f) {
             // The time has to be read before the write, which moves it, and set back afterwards.
             const auto time = platform::GetModificationTime(f.Source("long.txt")).value();
             testsupport::WriteFile(f.Source("long.txt"), Text(150000, 'z'));
             platform::SetModificationTime(f.Source("long.txt"), time);
         },
         3, false},
        {"source replaced by another file",
         [](Fixture& f) {
             // Without the removal the write would reuse the existing file, as in the case above.
             // The new content has the same 300 bytes, so the size does not give the change away.
             fs::remove(f.Source("small.ini"));
             testsupport::WriteFile(f.Source("small.ini"), Text(300, 'y'));
         },
         3, false},
        {"entry's device folder changed", [](Fixture& f) { f.project.Files.back().DestDir = u"\\Temp\\"; }, 0, true},
        {"data area damaged", damageRecord(10, false), 0, true},
        {"record cut short", damageRecord(7, true), 0, true},
    };
    // All fixtures are made before the wait, so its 1.1 seconds are spent once and not once per
    // case.
    std::vector<Fixture> fixtures;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        fixtures.push_back(MakeFixture("change-" + std::to_string(i)));
    LetSourcesAge();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        Fixture& f = fixtures[i];
        ASSERT_EQ(Build(f, kRoomy).result, PKG_OK);
        // This shows that reuse works for the fixture before the change. Without it, the build
        // after the change could miss the record for some other reason and still pass.
        ASSERT_TRUE(Build(f, kRoomy).reused);
        cases[i].change(f);
        const Built changed = Build(f, kRoomy);
        EXPECT_FALSE(changed.reused);
        EXPECT_EQ(changed.reusedEntries, cases[i].reusedEntries);
        // The clean build runs after the change, so both packages come from the same sources and
        // project.
        const Built clean = Build(f, 0);
        EXPECT_TRUE(changed.package == clean.package);
        EXPECT_EQ(changed.reports, clean.reports);
        EXPECT_EQ(changed.project.TotalFileSize, clean.project.TotalFileSize);
        // A source changed a moment ago is read again until it has aged.
        EXPECT_EQ(Build(f, kRoomy).reused, cases[i].reusedAfter);
    }
}

TEST(BuildRecordTest, ARecordSurvivesWritingAndReadingBack)
{
    BUILDRECORD record;
    record.startedNs = 1234567890123;
    // Ten different numbers, so two fields swapped in writing or reading would show up in the
    // comparison.
    record.sources = {SOURCEIDENTITY{1, 2, 3, 4, 5}, SOURCEIDENTITY{6, 7, 8, 9, 10}};
    record.chunks = {1, 3};
    record.fileTimes = {{1, 130000000000000000}};
    record.mainScript = "installpackage";
    record.totalFileSize = 200014;
    record.chunkCount = 5;
    record.index = {1, 2, 3};
    record.dataSize = 99;
    record.dataChecksum = 0xFEEDu;
    const std::vector<std::uint8_t> bytes = record.Serialize();
    const std::optional<BUILDRECORD> back = BUILDRECORD::Parse(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sources, record.sources);
    EXPECT_EQ(back->fileTimes, record.fileTimes);
    EXPECT_EQ(back->index, record.index);
    EXPECT_EQ(back->dataChecksum, record.dataChecksum);
    // Every shorter or longer form is refused, never read past its end.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(BUILDRECORD::Parse(std::span(bytes.data(), size))) << size;
    // One zero byte too many is enough for refusal, so a parser that ignored what is left over
    // would fail here.
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(BUILDRECORD::Parse(longer));
}
