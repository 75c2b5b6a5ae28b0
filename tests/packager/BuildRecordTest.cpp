// A project built again with none of its sources changed writes the data area
// its last build kept instead of reading the sources, and gives the package,
// the reports and the project a clean build gives; whatever could make them
// differ sends the build back to its sources.

#include "packager/cache/BuildRecord.h"
#include "packager/build/Packager.h"
#include "packager/cache/ChunkCache.h"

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
#include <string>
#include <thread>
#include <unistd.h>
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

struct Fixture : testsupport::PackagerProject {
    fs::path Cache() const { return root / "cache"; }
    fs::path Source(const std::string& file) const { return SourceOf(file); }
};

void AddFile(Fixture& f, const std::string& file, const std::string& content, std::uint32_t flags)
{
    f.AddFile(file, content, u"\\Program Files\\Demo\\", model::KIND_OTHER, flags);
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

Fixture MakeEmptyFixture(const std::string& name)
{
    Fixture f;
    f.Start(testsupport::SandboxRoot() / ("record-" + name), true);
    f.project.VersionStr = u"1.0";
    f.project.Options = pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE;
    return f;
}

// Pieces of text over several chunks, a small file with its time in the
// header, random bytes stored as they are and an empty file.
Fixture MakeFixture(const std::string& name)
{
    Fixture f = MakeEmptyFixture(name);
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

// Called with every report of a build.
using Hook = std::function<void(unsigned code, std::u16string_view text)>;

struct Options {
    bool wrap = true; // Build Package, or Check Package
    bool trustFileStatus = false;
    // With a hook the build runs on one thread: the report of an entry then
    // comes before its source is opened.
    Hook hook;
    unsigned threads = 0; // 0: two, or one with a hook
};

// Build Package (a wrap) or Check Package; the package is read and removed.
Built Build(const Fixture& f, std::uint64_t cacheBytes, const Options& options)
{
    Built built;
    built.project = f.project;
    CPackager packager(kKey);
    packager.SetBuildThreads(options.threads != 0 ? options.threads : (options.hook ? 1 : 2));
    packager.SetChunkCache(f.Cache(), cacheBytes);
    packager.SetTrustFileStatus(options.trustFileStatus);
    const PROGRESSPROC callback = [&built, &options](unsigned code, std::u16string_view text) {
        built.reports.emplace_back(code, std::u16string(text));
        if (options.hook)
            options.hook(code, text);
        return 0;
    };
    const bool wrap = options.wrap;
    built.result = wrap ? packager.BuildAndWrap(built.project, callback) : packager.Build(built.project, callback);
    built.reused = packager.ReusedDataArea();
    built.reusedEntries = packager.ReusedEntries();
    const fs::path package = f.root / (wrap ? "built" : "checked") / "demo.pcg";
    built.package = testsupport::TakeFile(package);
    return built;
}

Built Build(const Fixture& f, std::uint64_t cacheBytes, bool wrap = true)
{
    Options options;
    options.wrap = wrap;
    return Build(f, cacheBytes, options);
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

// Rewrites the project's one build record through `change`, as the cache
// itself writes records.
void RewriteRecord(const Fixture& f, const std::function<void(BUILDRECORD&)>& change)
{
    const fs::path file = Records(f.Cache()).at(0);
    const std::string hex = file.parent_path().filename().string() + file.stem().string();
    ASSERT_EQ(hex.size(), 32u);
    const CHUNKKEY key{std::stoull(hex.substr(0, 16), nullptr, 16), std::stoull(hex.substr(16), nullptr, 16)};
    CChunkCache cache(f.Cache(), kRoomy, ChunkCompressor::CHUNK_DEFAULT);
    BUILDRECORD record;
    const int fd = cache.OpenRecord(key, record);
    ASSERT_GE(fd, 0);
    change(record);
    cache.StoreRecord(key, fd, record, true);
    ::close(fd);
}

// The record as if it had been made well after its sources' last change, so
// that their status is trusted without waiting for them to age.
void Settle(BUILDRECORD& record)
{
    std::int64_t lastChange = 0;
    for (const SOURCEIDENTITY& source : record.sources)
        lastChange = std::max(lastChange, source.changedNs);
    record.startedNs = lastChange + platform::kStatusSettledNs;
}

// A change the status does not show (a write through a shared memory
// mapping): the record holds the status the sources have now.
void HideChangesFromStatus(const Fixture& f)
{
    RewriteRecord(f, [&f](BUILDRECORD& record) {
        std::size_t position = 0;
        for (const model::FILELIST& entry : f.project.Files)
            record.sources.at(position++) = platform::StatusOf(platform::ToFsPath(entry.Src)).value();
        Settle(record);
    });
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
    record.sources = {SOURCEIDENTITY{1, 2, 3, 4, 5}, SOURCEIDENTITY{6, 7, 8, 9, 10}};
    record.chunks = {1, 3};
    record.bytes = {300, 150000};
    record.pieces = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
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
    EXPECT_EQ(back->chunks, record.chunks);
    EXPECT_EQ(back->bytes, record.bytes);
    EXPECT_EQ(back->pieces, record.pieces);
    EXPECT_EQ(back->fileTimes, record.fileTimes);
    EXPECT_EQ(back->index, record.index);
    EXPECT_EQ(back->dataChecksum, record.dataChecksum);
    // Every shorter or longer form is refused, never read past its end.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(BUILDRECORD::Parse(std::span(bytes.data(), size))) << size;
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(BUILDRECORD::Parse(longer));
    // A fingerprint for each piece of each entry, no more and no fewer.
    BUILDRECORD fewer = record;
    fewer.pieces.pop_back();
    EXPECT_FALSE(BUILDRECORD::Parse(fewer.Serialize()));
    BUILDRECORD unsized = record;
    unsized.bytes.pop_back();
    EXPECT_FALSE(BUILDRECORD::Parse(unsized.Serialize()));
}

// The record says what each source gave as it was read, not what its status
// said before: the entries after one that shrank or grew meanwhile are taken
// from the record as they were packed.
TEST(BuildRecordTest, ASourceThatChangesSizeWhileItIsPackedLeavesARecordThatAddsUp)
{
    if (!RecordsCanBeTrustedHere())
        GTEST_SKIP() << "the sandbox's file system is not one whose status is trusted";
    struct Case {
        const char* name;
        std::size_t before;
        std::size_t after;
    };
    const Case cases[] = {
        {"shrinks by a whole piece", 192000, 128000},
        {"shrinks within its last piece", 150000, 130000},
        {"grows within its last piece", 128000, 150000},
        {"grows from empty", 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = MakeEmptyFixture(std::string("resized-") + std::to_string(&c - cases));
        AddFile(f, "x.bin", Text(200000, 'x'), model::FL_FORCE_COPY);
        AddFile(f, "b.bin", Text(c.before, 'b'), model::FL_FORCE_COPY);
        AddFile(f, "c.bin", Text(128000, 'c'), model::FL_REPLACE_IF_OLDER);
        const std::u16string changing(f.project.Files.begin()->Src.view());
        const std::u16string resized(std::next(f.project.Files.begin())->Src.view());
        Options resize;
        resize.hook = [&](unsigned code, std::u16string_view text) {
            // While x.bin is read, before b.bin is opened.
            if (code == PROGRESS_CHUNK && text == changing)
                testsupport::WriteFile(platform::ToFsPath(resized), Text(c.after, 'b'));
        };
        ASSERT_EQ(Build(f, kRoomy, resize).result, PKG_OK);
        RewriteRecord(f, Settle);

        const Built again = Build(f, kRoomy);
        const Built clean = Build(f, 0);
        ASSERT_EQ(again.result, PKG_OK);
        EXPECT_EQ(again.reusedEntries, 2u); // all but the one that changed
        EXPECT_TRUE(again.package == clean.package);
        EXPECT_EQ(again.project.TotalFileSize, clean.project.TotalFileSize);
    }
}

// A record whose index does not match what it says of each entry is not used
// for any entry.
TEST(BuildRecordTest, ARecordThatDoesNotAddUpIsNeverUsed)
{
    if (!RecordsCanBeTrustedHere())
        GTEST_SKIP() << "the sandbox's file system is not one whose status is trusted";
    struct Case {
        const char* name;
        std::function<void(BUILDRECORD&)> change;
        bool reused;
    };
    const Case cases[] = {
        {"as it was", [](BUILDRECORD&) {}, true},
        // What a record kept from the status before reading said of a source
        // that shrank by a piece.
        {"an entry one chunk longer",
         [](BUILDRECORD& r) {
             ++r.chunks[0];
             r.bytes[0] += pcg::PIECE_SIZE;
             r.pieces.insert(r.pieces.begin(), platform::ContentFingerprint{});
         },
         false},
        {"an entry one chunk shorter",
         [](BUILDRECORD& r) {
             --r.chunks[0];
             r.bytes[0] -= pcg::PIECE_SIZE;
             r.pieces.erase(r.pieces.begin());
         },
         false},
        {"bytes its chunks do not hold", [](BUILDRECORD& r) { r.bytes[1] -= 1; }, false},
        {"a total that is not the sum", [](BUILDRECORD& r) { r.totalFileSize += 1; }, false},
        {"a chunk missing from the index",
         [](BUILDRECORD& r) {
             r.chunkCount -= 1;
             r.index.resize(r.index.size() - 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = MakeFixture(std::string("adds-up-") + std::to_string(&c - cases));
        ASSERT_EQ(Build(f, kRoomy).result, PKG_OK);
        RewriteRecord(f, [&c](BUILDRECORD& record) {
            Settle(record);
            c.change(record);
        });
        const Built again = Build(f, kRoomy);
        EXPECT_EQ(again.reused, c.reused);
        EXPECT_EQ(again.reusedEntries, c.reused ? f.project.Files.size() : 0u);
        EXPECT_TRUE(again.package == Build(f, 0).package);
    }
}

// A change the status cannot see is found by the content check; trusting the
// status alone ships the recorded bytes, which is what that setting gives up.
TEST(BuildRecordTest, BytesChangedBehindAnUnchangedStatusAreReadAgainUnlessTheStatusIsTrusted)
{
    if (!RecordsCanBeTrustedHere())
        GTEST_SKIP() << "the sandbox's file system is not one whose status is trusted";
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "Build Package" : "Check Package");
        Fixture f = MakeFixture(wrap ? "hidden-wrap" : "hidden-check");
        Options options;
        options.wrap = wrap;
        const Built first = Build(f, kRoomy, options);
        ASSERT_EQ(first.result, PKG_OK);
        // The same size, a few bytes in the second piece, the time put back.
        const fs::path changed = f.Source("long.txt");
        const auto time = platform::GetModificationTime(changed).value();
        std::string bytes = testsupport::ReadFile(changed);
        bytes.replace(100000, 4, "ZZZZ");
        testsupport::WriteFile(changed, bytes);
        platform::SetModificationTime(changed, time);
        HideChangesFromStatus(f);

        const Built checked = Build(f, kRoomy, options);
        const Built clean = Build(f, 0, wrap);
        EXPECT_FALSE(checked.reused);
        EXPECT_EQ(checked.reusedEntries, f.project.Files.size() - 1);
        EXPECT_TRUE(checked.package == clean.package);
        EXPECT_EQ(checked.reports, clean.reports);

        // The record now holds the new bytes; put the status back out of sight
        // once more and change them again: trusted, the status wins.
        bytes.replace(100000, 4, "YYYY");
        testsupport::WriteFile(changed, bytes);
        platform::SetModificationTime(changed, time);
        HideChangesFromStatus(f);
        options.trustFileStatus = true;
        const Built trusted = Build(f, kRoomy, options);
        EXPECT_TRUE(trusted.reused);
        EXPECT_TRUE(trusted.package == clean.package); // the bytes before this change
        EXPECT_FALSE(trusted.package == Build(f, 0, wrap).package);
    }
}

// The sources are checked largest first, several at once, beside the record's
// data area: what one thread finds, four find, whichever source or the data
// area it is and wherever it stands in the project.
TEST(BuildRecordTest, AChangeIsFoundAlikeByOneCheckingThreadAndBySeveral)
{
    if (!RecordsCanBeTrustedHere())
        GTEST_SKIP() << "the sandbox's file system is not one whose status is trusted";
    // Sizes out of order, so that the order of checking is not the project's.
    const std::size_t sizes[] = {3000, 200000, 70, 130000, 0, 64000, 64001, 900, 260000, 5};
    struct Case {
        const char* name;
        std::size_t changed; // the entry whose bytes change behind its status, or none
        bool damageData;
    };
    const Case cases[] = {
        {"largest source changed", 8, false},
        {"small source changed", 2, false},
        {"source of one piece and a byte changed in its last byte", 6, false},
        {"data area damaged", std::size(sizes), true},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Fixture f = MakeEmptyFixture("check-" + std::to_string(&c - cases) + "-" + std::to_string(threads));
            for (std::size_t i = 0; i < std::size(sizes); ++i)
                AddFile(f, "file" + std::to_string(i) + ".txt", Text(sizes[i], static_cast<char>('a' + i)),
                        model::FL_FORCE_COPY);
            Options options;
            options.threads = threads;
            ASSERT_EQ(Build(f, kRoomy, options).result, PKG_OK);
            if (c.damageData) {
                const fs::path record = Records(f.Cache()).at(0);
                std::string bytes = testsupport::ReadFile(record);
                bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x01);
                testsupport::WriteFile(record, bytes);
            } else {
                const fs::path changed = f.Source("file" + std::to_string(c.changed) + ".txt");
                const auto time = platform::GetModificationTime(changed).value();
                std::string bytes = testsupport::ReadFile(changed);
                bytes.back() = static_cast<char>(bytes.back() ^ 0x20);
                testsupport::WriteFile(changed, bytes);
                platform::SetModificationTime(changed, time);
            }
            HideChangesFromStatus(f);
            const Built checked = Build(f, kRoomy, options);
            EXPECT_EQ(checked.result, PKG_OK);
            EXPECT_FALSE(checked.reused);
            EXPECT_EQ(checked.reusedEntries, c.damageData ? 0 : std::size(sizes) - 1);
            const Built clean = Build(f, 0);
            EXPECT_TRUE(checked.package == clean.package);
            EXPECT_EQ(checked.reports, clean.reports);
        }
    }
}
