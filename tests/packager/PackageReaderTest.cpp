#include "PackageMaker.h"

#include "model/Project.h"
#include "packager/build/Packager.h"
#include "packager/read/PackageReader.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using namespace packager;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Extraction writes device folders below the current directory; each test
// runs in a fresh one.
class InFreshFolder {
public:
    // The old directory is recorded while the members are initialised, before the body changes it,
    // so the destructor has the right place to return to.
    explicit InFreshFolder(const std::string& hint) : m_old(fs::current_path()), m_folder(MakeTempFolder(hint))
    {
        fs::current_path(m_folder);
    }
    // Goes back to the earlier directory but leaves the folder on disk. Nested objects unwind in
    // reverse order, so an inner one returns to the folder of the outer one.
    ~InFreshFolder() { fs::current_path(m_old); }
    const fs::path& Folder() const { return m_folder; }

private:
    fs::path m_old;
    fs::path m_folder;
};

std::u16string U16(const fs::path& path)
{
    return platform::FromFsPath(path);
}

// Lists regular files as paths relative to the folder. Directories are not reported, so a test
// that must also rule out stray empty folders needs a further check. Sorting is needed because
// directory iteration has no defined order and the callers compare whole vectors.
std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files.push_back(fs::relative(item.path(), folder));
    std::sort(files.begin(), files.end());
    return files;
}

// One combination of package options and key. The label serves as the temporary folder's hint and
// as the test name suffix, so it must be unique in the suite and hold only characters GoogleTest
// accepts in names.
struct RoundTripCase {
    const char* label;
    std::uint8_t options;
    std::uint8_t key;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, FilesComeBackByteForByte)
{
    const RoundTripCase& c = GetParam();
    InFreshFolder here(c.label);
    PackageMaker maker;
    maker.options = c.options;
    maker.scrambleKey = c.key;
    const Bytes empty;
    const Bytes small = ToBytes("0123456789");
    const Bytes twoChunks = PatternBytes(100000, 1);
    // The sizes sit around the 64000-byte piece limit: 100000 gives 64000 + 36000, 128000 gives
    // two full pieces with no remainder, and 128001 gives two full pieces and a third of one byte.
    const Bytes exactTwo = PatternBytes(128000, 2);
    const Bytes threeChunks = PatternBytes(128001, 3);
    maker.Add(u"\\Windows\\empty.txt", empty, model::FL_FORCE_COPY);
    maker.Add(u"\\Windows\\small.bin", small, model::FL_FORCE_COPY);
    maker.Add(u"\\Program Files\\App\\two.bin", twoChunks, model::FL_FORCE_COPY);
    maker.Add(u"\\Program Files\\App\\exact.bin", exactTwo, model::FL_NO_UNINSTALL);
    // This name has no device folder, so the file is expected below the target argument, while the
    // four before it are expected below the current directory.
    maker.Add(u"*\\nodest.bin", threeChunks, model::FL_FORCE_COPY);
    maker.AddScripts("installpackage\r\nstart \\Windows\\small.bin", "uninstall /w \"Acme Tool\"");
    const fs::path package = maker.Write(here.Folder() / "in.pcg");
    const fs::path target = here.Folder() / "target";

    CPackageExtractor extractor(c.key);
    ExtractList list;
    ASSERT_EQ(extractor.Extract(U16(package), U16(target), u"", u"", &list), PKG_OK)
        << platform::ToUtf8(extractor.LastError());

    EXPECT_EQ(ReadBytes("Windows/empty.txt"), empty);
    EXPECT_EQ(ReadBytes("Windows/small.bin"), small);
    EXPECT_EQ(ReadBytes("Program Files/App/two.bin"), twoChunks);
    EXPECT_EQ(ReadBytes("Program Files/App/exact.bin"), exactTwo);
    EXPECT_EQ(ReadBytes(target / "nodest.bin"), threeChunks);
    EXPECT_FALSE(fs::exists(target / "main.cmd")) << "scripts need the script folder filter";

    // Files and the folders created for them, deepest first.
    std::vector<std::u16string> paths;
    for (const auto& item : list)
        paths.push_back(item.Path);
    const std::u16string root = U16(here.Folder());
    // The order fits a sort by number of separators, most first, then by greater path. A folder
    // ends in a slash, so it ties with the files directly in it and, being their prefix, comes
    // after them. Below the root, "/Program Files/App/two.bin" has three separators;
    // "/target/nodest.bin" and "/Program Files/" have two, and 't' sorts above 'W' and 'P'.
    const std::vector<std::u16string> expected = {
        root + u"/Program Files/App/two.bin",
        root + u"/Program Files/App/exact.bin",
        root + u"/Program Files/App/",
        root + u"/target/nodest.bin",
        root + u"/target/",
        root + u"/Windows/small.bin",
        root + u"/Windows/empty.txt",
        root + u"/Windows/",
        root + u"/Program Files/",
    };
    EXPECT_EQ(paths, expected);
    // Item 1 is exact.bin, which keeps the flags it was packed with. Item 2 is the App folder, and
    // folders are listed with flags 0.
    EXPECT_EQ(list[1].Flags, model::FL_NO_UNINSTALL);
    EXPECT_EQ(list[2].Flags, 0);
}

// Covers the four combinations of the two option bits with one key, then both bits with a second
// key, so that a key fixed inside the reader would show up.
INSTANTIATE_TEST_SUITE_P(Options, RoundTrip,
                         ::testing::Values(RoundTripCase{"plain", 0, 165}, RoundTripCase{"compressed", 1, 165},
                                           RoundTripCase{"scrambled", 2, 165}, RoundTripCase{"both", 3, 165},
                                           RoundTripCase{"otherkey", 3, 0x3C}),
                         [](const auto& info) { return std::string(info.param.label); });

// With the script folder as filter, the added pre-install script and the generated ones go
// straight into the target under their own names, and the ordinary file is left out. The item list
// is optional, hence nullptr.
TEST(Extract, ScriptFilterExtractsOnlyScriptsIntoTheTarget)
{
    InFreshFolder here("scripts");
    PackageMaker maker;
    maker.Add(u"\\Windows\\app.exe", ToBytes("app"), model::FL_FORCE_COPY);
    maker.Add(u"|\\prei.cmd", ToBytes("pre"), model::FL_SCRIPT);
    maker.AddScripts("installpackage", "uninstall /w \"A B\"");
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    const fs::path target = here.Folder() / "out";

    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), U16(target), model::SCRIPT_DEST, u"", nullptr), PKG_OK);
    // Compares everything below the folder, so an app.exe extracted by mistake, in whatever place,
    // would fail here. The package itself is listed because it lies in the same folder.
    EXPECT_EQ(FilesBelow(here.Folder()),
              (std::vector<fs::path>{"out/main.cmd", "out/prei.cmd", "out/unins.cmd", "p.pcg"}));
    EXPECT_EQ(testsupport::ReadFile(target / "main.cmd"), "installpackage");
}

// An empty filter matches anything, and two given filters must both match. Letter case counts, and
// a filter that matches nothing still gives PKG_OK with no files written.
TEST(Extract, FiltersCompareFolderAndNameExactly)
{
    struct Case {
        std::u16string folder, name;
        std::vector<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {u"\\Windows\\", u"", {"Windows/a.exe", "Windows/b.exe"}},
        {u"\\windows\\", u"", {}},
        {u"", u"b.exe", {"Data/b.exe", "Windows/b.exe"}},
        {u"\\Data\\", u"b.exe", {"Data/b.exe"}},
        {u"\\Data\\", u"B.EXE", {}},
    };
    for (const Case& c : cases) {
        InFreshFolder here("filters");
        PackageMaker maker;
        maker.Add(u"\\Windows\\a.exe", ToBytes("a"));
        maker.Add(u"\\Windows\\b.exe", ToBytes("b"));
        maker.Add(u"\\Data\\b.exe", ToBytes("B"));
        maker.AddScripts();
        // The package is written outside the fresh folder, so FilesBelow reports extracted files
        // alone and an empty expectation really means that nothing came out.
        const fs::path package = maker.Write(fs::temp_directory_path() / "filters.pcg");
        CPackageExtractor extractor;
        ASSERT_EQ(extractor.Extract(U16(package), U16(here.Folder()), c.folder, c.name, nullptr), PKG_OK);
        EXPECT_EQ(FilesBelow(here.Folder()), c.expected) << platform::ToUtf8(c.folder + u" " + c.name);
    }
}

// The variable is removed wherever it stands, in the folder part and in the file part, so the
// stored name becomes \Apps\tool.exe. The filters are given in that shortened form and must match
// it, which shows that removal comes before filtering.
TEST(Extract, StableStoreVariableIsDroppedFromNames)
{
    InFreshFolder here("stable");
    PackageMaker maker;
    maker.Add(u"%VTSTABLESTOREDIR%\\Apps\\%VTSTABLESTOREDIR%tool.exe", ToBytes("tool"));
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"\\Apps\\", u"tool.exe", nullptr), PKG_OK);
    EXPECT_EQ(testsupport::ReadFile("Apps/tool.exe"), "tool");
}

TEST(Extract, NoDestNameGoesToTheTargetWhateverCameBefore)
{
    InFreshFolder here("nodest");
    PackageMaker maker;
    maker.Add(u"\\Windows\\first.bin", PatternBytes(64000, 4));
    maker.Add(u"*\\second.bin", ToBytes("second"));
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), U16(here.Folder() / "t"), u"", u"", nullptr), PKG_OK);
    EXPECT_EQ(ReadBytes("Windows/first.bin"), PatternBytes(64000, 4));
    EXPECT_EQ(testsupport::ReadFile(here.Folder() / "t" / "second.bin"), "second");
}

// An existing file is kept and reported to the trace as not extracted; a missing one is written
// and reported as extracted.
TEST(Extract, CopyIfNotExistLeavesAnExistingFileAlone)
{
    InFreshFolder here("copyifnot");
    WriteFile("Windows/keep.txt", "mine");
    // Writing and then removing the file leaves the Windows folder in place with no fresh.txt in
    // it.
    WriteFile("Windows/fresh.txt", "");
    fs::remove("Windows/fresh.txt");
    PackageMaker maker;
    maker.Add(u"\\Windows\\keep.txt", ToBytes("theirs"), model::FL_COPY_IF_NOT_EXIST);
    maker.Add(u"\\Windows\\fresh.txt", ToBytes("new"), model::FL_COPY_IF_NOT_EXIST);
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    std::vector<std::pair<bool, std::u16string>> trace;
    CPackageExtractor extractor;
    // The path arrives as a view, so it is stored as an owned string that stays valid after the
    // callback returns.
    extractor.SetTrace([&](bool extracted, std::u16string_view path) { trace.emplace_back(extracted, path); });
    ExtractList list;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", &list), PKG_OK);
    EXPECT_EQ(testsupport::ReadFile("Windows/keep.txt"), "mine");
    EXPECT_EQ(testsupport::ReadFile("Windows/fresh.txt"), "new");
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_FALSE(trace[0].first);
    EXPECT_TRUE(trace[1].first);
    // Neither the skipped file nor the Windows folder, which existed beforehand, is listed. The
    // list holds what this extraction created, which matters to a caller that uses it to undo the
    // work.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Path, U16(here.Folder() / "Windows" / "fresh.txt"));
}

TEST(Extract, ReplaceIfOlderComparesWithTheStoredTime)
{
    const platform::FileTime stored = 133000000000000000ULL; // 2022
    struct Case {
        const char* label;
        std::int64_t existingOffset; // relative to the stored time; 0 = no existing file
        bool overwritten;
    };
    // The file exists in all three cases. One second is 10000000 units of 100 ns, so it is a
    // second older than, equal to or a second newer than the stored time. Equal does not count as
    // older, so only the first case overwrites.
    const Case cases[] = {{"older", -10000000, true}, {"same", 0, false}, {"newer", 10000000, false}};
    for (const Case& c : cases) {
        InFreshFolder here(c.label);
        WriteFile("Windows/app.exe", "old");
        // A negative offset converted to unsigned wraps around, and the unsigned addition wraps
        // back, so the sum is the stored time minus 10000000 as intended.
        platform::SetModificationTime("Windows/app.exe", stored + static_cast<std::uint64_t>(c.existingOffset));
        PackageMaker maker;
        // This file takes index 0, which makes app.exe the second named file and explains
        // FileTimeKey(1) below. Without it the test could not tell a lookup by index from one that
        // reads the first key whatever the file.
        maker.Add(u"\\Windows\\other.txt", ToBytes("x"));
        maker.Add(u"\\Windows\\app.exe", ToBytes("new"), model::FL_REPLACE_IF_OLDER);
        maker.properties.SetInt64(pcg::FileTimeKey(1), static_cast<std::int64_t>(stored));
        maker.AddScripts();
        const fs::path package = maker.Write(here.Folder() / "p.pcg");
        CPackageExtractor extractor;
        ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_OK);
        EXPECT_EQ(testsupport::ReadFile("Windows/app.exe"), c.overwritten ? "new" : "old") << c.label;
        // A replaced file must carry the stored time, not the time of extraction; otherwise
        // extracting the same package again would compare against the wrong moment.
        if (c.overwritten) {
            EXPECT_EQ(platform::GetModificationTime("Windows/app.exe"), stored) << c.label;
        }
    }
}

// A read-only mark on the old file must not stop a forced copy; the new content has to be in place
// afterwards and the result is PKG_OK.
TEST(Extract, ReadOnlyFileIsReplaced)
{
    InFreshFolder here("readonly");
    WriteFile("Windows/ro.txt", "old");
    platform::SetReadOnly("Windows/ro.txt", true);
    PackageMaker maker;
    maker.Add(u"\\Windows\\ro.txt", ToBytes("new"), model::FL_FORCE_COPY);
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_OK)
        << platform::ToUtf8(extractor.LastError());
    EXPECT_EQ(testsupport::ReadFile("Windows/ro.txt"), "new");
}

TEST(Extract, ContinuationAfterAShortChunkIsRefusedBeforeAnythingIsWritten)
{
    // A writer never puts a continuation after a short chunk: such a package
    // is damaged, and neither truncates nor glues anything on disk.
    InFreshFolder here("append");
    PackageMaker maker;
    maker.options = 0;
    // Five bytes are far below 64000, so this chunk is short. The next entry is named by the bare
    // NO_DEST prefix, which makes it a continuation, and the two together form the refused layout.
    maker.Add(u"\\Windows\\a.txt", ToBytes("first"));
    maker.Add(std::u16string(pcg::NO_DEST), ToBytes("second"));
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    EXPECT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_E_CORRUPT);
    EXPECT_NE(extractor.LastError().find(u"previous chunk was short"), std::u16string::npos);
    EXPECT_EQ(FilesBelow(here.Folder()), std::vector<fs::path>{"p.pcg"});
}

TEST(Extract, StoredTimeCountsNamedChunksLikeTheWriter)
{
    // The second file's time is File1-Time although the first file has two chunks.
    InFreshFolder here("counter");
    const platform::FileTime stored = 132000000000000000ULL;
    PackageMaker maker;
    // 70000 bytes become chunks of 64000 and 6000. The second has no name of its own and must not
    // advance the counter, or b.txt would look for index 2 and find no time.
    maker.Add(u"\\A\\big.bin", PatternBytes(70000, 5), model::FL_REPLACE_IF_OLDER);
    maker.Add(u"\\A\\b.txt", ToBytes("b"), model::FL_REPLACE_IF_OLDER);
    // The two times lie 5 units, or 500 ns, apart. The equality checks below therefore catch
    // swapped keys and also any rounding of the stored time on its way to disk.
    maker.properties.SetInt64(pcg::FileTimeKey(0), static_cast<std::int64_t>(stored - 5));
    maker.properties.SetInt64(pcg::FileTimeKey(1), static_cast<std::int64_t>(stored));
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_OK);
    EXPECT_EQ(platform::GetModificationTime("A/big.bin"), stored - 5);
    EXPECT_EQ(platform::GetModificationTime("A/b.txt"), stored);
}

// A time that cannot be applied must not fail the extraction: the file is still written and the
// result is PKG_OK. Which time the file ends up with is not checked.
TEST(Extract, OutOfRangeStoredTimeIsIgnored)
{
    InFreshFolder here("hugetime");
    PackageMaker maker;
    maker.Add(u"\\A\\t.txt", ToBytes("t"), model::FL_REPLACE_IF_OLDER);
    // The number fits a signed 64-bit property, but in units of 100 ns it is about 28500 years.
    maker.properties.SetInt64(pcg::FileTimeKey(0), 9000000000000000000LL);
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_OK);
    EXPECT_EQ(testsupport::ReadFile("A/t.txt"), "t");
}

// ---- names that would leave the folder ---------------------------------------

TEST(Extract, NamesThatLeaveTheFolderAreRefused)
{
    struct Case {
        std::u16string name;
        std::u16string folderFilter;
    };
    // Several cases aim at one rule each. \a\..\..\evil.txt steps back twice after one folder and
    // ends one level above the start; the mixed slashes do the same with the other separator. A
    // name ending in .. or in a separator gives no file name, and neither does
    // *\%VTSTABLESTOREDIR% once the variable is removed. The |\.. entry needs the script filter,
    // or it would be skipped before its name mattered.
    const std::vector<Case> cases = {
        {u"\\..\\evil.txt", u""},
        {u"\\a\\..\\..\\evil.txt", u""},
        {u"..\\evil.txt", u""},
        {u"\\a/../../evil.txt", u""},
        {u"\\a\\..", u""},
        {u"*\\..", u""},
        {u"|\\..", std::u16string(model::SCRIPT_DEST)},
        {u"C:\\evil.txt", u""},
        {u"\\a\\C:evil.txt", u""},
        {u"\\Windows\\", u""},
        {u"*\\%VTSTABLESTOREDIR%", u""},
    };
    for (const Case& c : cases) {
        InFreshFolder here("escape");
        // The current directory is set one level below the fresh folder, so a file that climbed
        // out by one step would land where FilesBelow looks for it.
        const fs::path inner = here.Folder() / "cwd";
        fs::create_directories(inner);
        fs::current_path(inner);
        PackageMaker maker;
        maker.Add(c.name, ToBytes("evil"), model::FL_FORCE_COPY);
        maker.AddScripts();
        const fs::path package = maker.Write(here.Folder() / "p.pcg");
        CPackageExtractor extractor;
        ExtractList list;
        const std::string label = platform::ToUtf8(c.name);
        EXPECT_EQ(extractor.Extract(U16(package), U16(inner / "t"), c.folderFilter, u"", &list), PKG_E_CREATE) << label;
        EXPECT_NE(extractor.LastError().find(u"Refused to extract"), std::u16string::npos) << label;
        EXPECT_TRUE(list.empty()) << label;
        EXPECT_EQ(FilesBelow(here.Folder()), std::vector<fs::path>{"p.pcg"}) << label;
        // FilesBelow ignores directories, so this adds the proof that not even the harmless first
        // folder of a refused name, such as \a, was created.
        EXPECT_TRUE(fs::is_empty(inner)) << label;
    }
}

TEST(Extract, SymbolicLinksBelowTheFolderAreNeverFollowed)
{
    // Links planted below the folder extracted into: a folder link that
    // leads outside, a file link onto a file outside, and links for the
    // files that go straight into the target folder.
    struct Case {
        const char* label;
        std::u16string name;
        std::u16string folderFilter;
        const char* link; // made below the extraction folder
        bool linkToFolder;
    };
    const std::vector<Case> cases = {
        {"folder link", u"\\Windows\\evil.txt", u"", "cwd/Windows", true},
        {"deeper folder link", u"\\A\\Windows\\evil.txt", u"", "cwd/A/Windows", true},
        {"file link", u"\\A\\victim.txt", u"", "cwd/A/victim.txt", false},
        {"file link in the target", u"*\\victim.txt", u"", "cwd/t/victim.txt", false},
        {"script over a file link", u"|\\victim.txt", std::u16string(model::SCRIPT_DEST), "cwd/t/victim.txt", false},
    };
    for (const Case& c : cases) {
        InFreshFolder here("links");
        const fs::path outside = here.Folder() / "outside";
        fs::create_directories(outside);
        testsupport::WriteFile(outside / "victim.txt", "precious");
        const fs::path inner = here.Folder() / "cwd";
        // Creating the full path and then removing its last folder leaves the parents in place and
        // the final name free for the link. It works alike for links at any depth, and it creates
        // cwd itself on the way.
        fs::create_directories(here.Folder() / c.link);
        fs::remove(here.Folder() / c.link);
        if (c.linkToFolder)
            fs::create_directory_symlink(outside, here.Folder() / c.link);
        else
            fs::create_symlink(outside / "victim.txt", here.Folder() / c.link);
        // The directory changes only after the links are made. The package and the outside folder
        // are addressed by absolute paths and are not affected.
        fs::current_path(inner);

        PackageMaker maker;
        maker.Add(c.name, ToBytes("evil"), model::FL_FORCE_COPY);
        maker.AddScripts();
        const fs::path package = maker.Write(here.Folder() / "p.pcg");
        CPackageExtractor extractor;
        ExtractList list;
        EXPECT_EQ(extractor.Extract(U16(package), U16(inner / "t"), c.folderFilter, u"", &list), PKG_E_CREATE)
            << c.label;
        EXPECT_NE(extractor.LastError().find(u"symbolic link"), std::u16string::npos)
            << c.label << ": " << platform::ToUtf8(extractor.LastError());
        EXPECT_EQ(testsupport::ReadFile(outside / "victim.txt"), "precious") << c.label;
        // In the folder link cases the name is evil.txt, so following the link would create it
        // outside; in the file link cases following it would change victim.txt, which the line
        // above checks.
        EXPECT_FALSE(fs::exists(outside / "evil.txt")) << c.label;
        // The link must survive too: replacing it with a regular file would leave the outside file
        // intact but would still count as a failure here.
        EXPECT_TRUE(fs::is_symlink(here.Folder() / c.link)) << c.label;
        EXPECT_TRUE(list.empty()) << c.label;
    }
}

// On POSIX systems, opening a named pipe for reading normally blocks until someone opens it for
// writing, so an extractor that simply opened an existing file could hang. The same refusal is
// expected when a folder occupies the file's name.
TEST(Extract, APipeOrFolderWhereAFileGoesIsNeitherWrittenNorWaitedFor)
{
    for (const bool pipe : {true, false}) {
        InFreshFolder here("notregular");
        const fs::path target = here.Folder() / "A" / "x.txt";
        const fs::path fifo = here.Folder() / "unblock";
        testsupport::MakeFifo(fifo);
        if (pipe)
            testsupport::MakeFifo(target);
        else
            fs::create_directories(target);
        PackageMaker maker;
        // The flag together with the stored time below asks for a comparison with whatever is
        // already at the target, so the check for a regular file has to hold on that route as
        // well.
        maker.Add(u"\\A\\x.txt", ToBytes("x"), model::FL_REPLACE_IF_OLDER);
        maker.properties.SetInt64(pcg::FileTimeKey(0), 132000000000000000LL);
        maker.AddScripts();
        const fs::path package = maker.Write(here.Folder() / "p.pcg");
        CPackageExtractor extractor;
        // Starts as PKG_OK so that the comparison below fails if the call inside the lambda never
        // completes.
        int result = PKG_OK;
        // The helper gets a real pipe in both runs: the target itself in the first, and the
        // otherwise unused "unblock" pipe in the second, where the target is a folder.
        EXPECT_TRUE(testsupport::EndsWithoutAWriter(pipe ? target : fifo, [&] {
            result = extractor.Extract(U16(package), u"\\", u"", u"", nullptr);
        })) << pipe;
        EXPECT_EQ(result, PKG_E_CREATE) << pipe;
        EXPECT_NE(extractor.LastError().find(u"not a regular file"), std::u16string::npos)
            << platform::ToUtf8(extractor.LastError());
        EXPECT_EQ(pipe ? fs::is_fifo(target) : fs::is_directory(target), true);
    }
}

// Links are refused below the extraction folder, but the folder passed as the target may be one,
// and the file then arrives in the folder it points to.
TEST(Extract, TheFolderItselfMayBeALink)
{
    // The folder named by the caller is the caller's choice, link or not.
    InFreshFolder here("linkedtarget");
    fs::create_directories(here.Folder() / "real");
    fs::create_directory_symlink(here.Folder() / "real", here.Folder() / "t");
    PackageMaker maker;
    maker.Add(u"*\\kept.txt", ToBytes("kept"), model::FL_FORCE_COPY);
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), U16(here.Folder() / "t"), u"", u"", nullptr), PKG_OK)
        << platform::ToUtf8(extractor.LastError());
    EXPECT_EQ(testsupport::ReadFile(here.Folder() / "real" / "kept.txt"), "kept");
}

// A single dot and an empty component between two separators are dropped, and two dots inside a
// longer name are ordinary characters. \a\.\b\\c..d.txt therefore becomes a/b/c..d.txt.
TEST(Extract, HarmlessDotsAndDoubleSeparatorsStayInside)
{
    InFreshFolder here("dots");
    PackageMaker maker;
    maker.Add(u"\\a\\.\\b\\\\c..d.txt", ToBytes("ok"));
    maker.AddScripts();
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_OK);
    EXPECT_EQ(testsupport::ReadFile("a/b/c..d.txt"), "ok");
}

// ---- damaged packages --------------------------------------------------------

PackageMaker GoodMaker(std::uint8_t options = 3)
{
    // The index has four entries: 0 is the first 64000 bytes of a.bin, 1 its continuation of 6000
    // bytes, 2 is b.txt and 3 the main script. Tests that damage or cut the last file chunk rely
    // on b.txt being entry 2.
    PackageMaker maker;
    maker.options = options;
    maker.Add(u"\\Windows\\a.bin", PatternBytes(70000, 6), model::FL_FORCE_COPY);
    maker.Add(u"\\Windows\\b.txt", ToBytes("hello"), model::FL_FORCE_COPY);
    maker.AddScripts();
    return maker;
}

Bytes GoodPackage(std::uint8_t options = 3)
{
    return GoodMaker(options).Make();
}

// Parses the prefix to find where the data area begins. A failed check is recorded against the
// running test, but the function still returns, so it is meant for packages known to be well
// formed.
pcg::PREFIX PrefixOf(const Bytes& package)
{
    pcg::PREFIX prefix;
    EXPECT_EQ(pcg::ParsePrefix(package.data(), package.size(), prefix), PKG_OK);
    return prefix;
}

// Takes the bytes by value, so the caller's package stays intact for the next case. Callers pass a
// smaller size; a larger one would pad with zeros.
Bytes Truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Changes one byte in a copy. at() throws if the position does not exist, so a wrong offset fails
// the test instead of writing past the end.
Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

// A package with one compressed chunk whose stream inflates to `size` bytes.
Bytes BombPackage(std::size_t size)
{
    Bytes zeros(size, 0);
    // compressBound gives the worst-case size for the buffer. compress2 then sets length to the
    // bytes really used, and the buffer is cut to that, because the index entry states the same
    // length as the chunk's stored size.
    uLongf length = compressBound(size);
    Bytes stream(length);
    compress2(stream.data(), &length, zeros.data(), size, 9);
    stream.resize(length);
    // The entry claims an original size of 64000 whatever size was asked for, so an argument other
    // than 64000 makes the claim false.
    const Bytes header = Concat(PropertyText(u"packname=\"x\";verstr=\"1\";numpacks=2"),
                                IndexBytes(pcg::CHUNK{0, static_cast<std::uint16_t>(length), 64000, 1}, u"\\A\\bomb"));
    // Store the header compressed, as the option says.
    CMemBuf plain;
    plain.Append(header.data(), static_cast<std::int32_t>(header.size()));
    CMemBuf start;
    pcg::PREFIX prefix;
    pcg::StoreHeader(plain, pcg::OPT_COMPRESS, start, prefix);
    // The data area starts right after the stored header, so the stream appended next lies at
    // chunk offset 0, as the index entry says.
    Bytes out(start.Data(), start.Data() + start.Length());
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// One damaged package with the code its extraction must give. The key has a default so that only a
// case about the key itself needs to name one.
struct DamageCase {
    const char* label;
    Bytes bytes;
    int code;
    std::uint8_t key = pcg::DEFAULT_SCRAMBLE_KEY;
};

std::vector<DamageCase> DamageCases()
{
    const Bytes good = GoodPackage();
    const pcg::PREFIX prefix = PrefixOf(good);
    const std::size_t dataStart = static_cast<std::size_t>(prefix.DataStart());
    std::vector<DamageCase> cases;
    cases.push_back({"empty file", {}, PKG_E_READ});
    cases.push_back({"text file", ToBytes("hello, world\n"), PKG_E_BAD_FORMAT});
    cases.push_back({"first byte 3", WithByte(good, 0, 3), PKG_E_BAD_FORMAT});
    cases.push_back({"first byte 0", WithByte(good, 0, 0), PKG_E_BAD_FORMAT});
    cases.push_back({"one byte", Truncated(good, 1), PKG_E_READ});
    cases.push_back({"cut in the prefix", Truncated(good, 4), PKG_E_READ});
    cases.push_back({"cut after the prefix", Truncated(good, 6), PKG_E_READ});
    cases.push_back({"cut in the header", Truncated(good, dataStart - 3), PKG_E_READ});
    cases.push_back({"cut at the data start", Truncated(good, dataStart), PKG_E_READ});
    cases.push_back({"cut in the first chunk", Truncated(good, dataStart + 10), PKG_E_READ});
    // Chunk offsets count from the start of the data area, so the file position is the sum of
    // both. GoodMaker is called with its default options, as GoodPackage was above; other options
    // would change the stored sizes and with them the offset.
    const std::size_t lastFileChunk = dataStart + GoodMaker().Index().at(2).Chunk.Offset;
    cases.push_back({"cut in the last file chunk", Truncated(good, lastFileChunk + 1), PKG_E_READ});
    // The bytes are undamaged and only the reader's key differs. Descrambling with it gives data
    // that is no zlib stream, so the fault shows as a zlib error.
    cases.push_back({"wrong scramble key", good, PKG_E_ZLIB, 0x5A});
    // With size width 1 the prefix takes six bytes, so byte 6 is the first byte of the stored
    // header.
    cases.push_back({"bad zlib header", WithByte(good, 6, 0x00), PKG_E_ZLIB});
    // A zlib stream opens with a two-byte header, so position 2 is where its compressed data
    // begins. XOR with 0xFF flips every bit, so the byte surely changes whatever it was.
    cases.push_back({"bad zlib chunk",
                     WithByte(good, dataStart + 2, static_cast<std::uint8_t>(good[dataStart + 2] ^ 0xFF)), PKG_E_ZLIB});
    {
        // Read with the highest byte first, the header length is 0x00A00001 = 10485761, exactly
        // one more than 10 MiB. The answer is PKG_E_CORRUPT although the file also lacks the
        // header bytes, so the limit is tested before anything is read.
        Bytes wide = {2, 0, 0x00, 0xA0, 0x00, 0x01, 0, 0, 0, 16};
        cases.push_back({"header length above 10 MiB", wide, PKG_E_CORRUPT});
    }
    {
        Bytes longer = good;
        longer[4] = 0xFF; // stored header length far beyond the file
        longer[5] = 0xFF;
        cases.push_back({"stored length beyond the file", longer, PKG_E_READ});
    }
    {
        // Ten UTF-16 characters need 20 bytes, so a count of 200 asks for far more than the header
        // holds.
        Bytes header = PropertyText(u"numpacks=1");
        header[3] = 200; // byte count beyond the header
        cases.push_back({"property text cannot be popped", HandHeader(header), PKG_E_CORRUPT});
    }
    // Three bytes cannot even hold the byte count that precedes the property text.
    cases.push_back({"header of three bytes", HandHeader({0, 0, 0}), PKG_E_CORRUPT});
    cases.push_back(
        {"no numpacks",
         HandHeader(Concat(PropertyText(u"packname=\"x\";verstr=\"1\""), IndexBytes(pcg::CHUNK{0, 1, 1, 0}, u"\\A\\x")),
                    {'x'}),
         PKG_E_NO_NUMPACKS});
    cases.push_back(
        {"chunk offset beyond the data area",
         HandHeader(Concat(PropertyText(u"numpacks=2"), IndexBytes(pcg::CHUNK{5, 1, 1, 0}, u"\\A\\x")), {'x'}),
         PKG_E_CORRUPT}); // the offset is not where the chunk before it ends
    // Here the offset is right and only the size runs past the single data byte. That counts as
    // missing data, PKG_E_READ, while the wrong offset in the case before counts as a corrupt
    // layout.
    cases.push_back(
        {"chunk size beyond the data area",
         HandHeader(Concat(PropertyText(u"numpacks=2"), IndexBytes(pcg::CHUNK{0, 65535, 65535, 0}, u"\\A\\x")), {'x'}),
         PKG_E_READ});
    // The package is not compressed, so two stored bytes cannot stand for one original byte. The
    // mismatch gives the same code as a failed decompression.
    cases.push_back(
        {"stored size differs from the original size",
         HandHeader(Concat(PropertyText(u"numpacks=2"), IndexBytes(pcg::CHUNK{0, 2, 1, 0}, u"\\A\\x")), {'x', 'y'}),
         PKG_E_ZLIB});
    // The index entry promises 64000 bytes. 64001 is one byte too many and 1000 is far too few;
    // both give PKG_E_ZLIB, so the inflated size has to match exactly.
    cases.push_back({"chunk inflating past 64000 bytes", BombPackage(64001), PKG_E_ZLIB});
    cases.push_back({"chunk inflating past its original size", BombPackage(1000), PKG_E_ZLIB});
    return cases;
}

TEST(Extract, DamagedPackagesGiveTheirCodes)
{
    for (const DamageCase& c : DamageCases()) {
        InFreshFolder here("damaged");
        const fs::path package = here.Folder() / "damaged.pcg";
        WriteBytes(package, c.bytes);
        CPackageExtractor extractor(c.key);
        EXPECT_EQ(extractor.Extract(U16(package), U16(here.Folder()), u"", u"", nullptr), c.code) << c.label;
        EXPECT_FALSE(extractor.LastError().empty()) << c.label;
        // The returned code and the one kept in the error record must agree, since callers may use
        // either.
        EXPECT_EQ(extractor.Error().code, c.code) << c.label;
    }
}

TEST(Reader, APackageThatCannotBeOpenedNamesTheFileAndTheSystemsReason)
{
    InFreshFolder here("unopened");
    // A folder has to give PKG_E_OPEN with EISDIR even though POSIX open() accepts a folder for
    // reading, so a reader that only checks the result of that call would not be enough.
    const struct {
        const char* label;
        fs::path path;
        int systemError;
    } cases[] = {
        {"missing", here.Folder() / "missing.pcg", ENOENT},
        {"a folder", here.Folder(), EISDIR},
    };
    for (const auto& c : cases) {
        CPackageReader reader;
        EXPECT_EQ(reader.Open(U16(c.path)), PKG_E_OPEN) << c.label;
        EXPECT_EQ(reader.Error().code, PKG_E_OPEN) << c.label;
        EXPECT_EQ(reader.Error().path, U16(c.path)) << c.label;
        EXPECT_EQ(reader.Error().systemError, c.systemError) << c.label;
        EXPECT_EQ(reader.LastError(), reader.Error().detail) << c.label;
    }
    // A header the reader refuses: the code and the table's words for it.
    WriteBytes(here.Folder() / "bad.pcg", Bytes{7, 0, 0, 0, 0, 0, 0, 0});
    CPackageReader reader;
    EXPECT_EQ(reader.Open(U16(here.Folder() / "bad.pcg")), PKG_E_BAD_FORMAT);
    EXPECT_EQ(reader.Error().code, PKG_E_BAD_FORMAT);
    EXPECT_EQ(reader.LastError(), u"Not a package: its first byte is neither 1 nor 2");
}

TEST(Extract, DamagedLayoutIsRefusedBeforeAnythingIsWritten)
{
    // Chunks that overlap would let a tiny package write the same bytes over
    // and over; every layout fault that verification names ends extraction
    // before the first folder or file is made.
    struct Case {
        const char* label;
        Bytes bytes;
        int code;
        const char16_t* names;
    };
    // The first two entries both claim the single byte at offset 0, while the third correctly
    // starts at 1. With the two data bytes "xy" no chunk runs past the end, so the overlap is the
    // only fault.
    const Bytes overlapIndex =
        Concat(Concat(IndexBytes(pcg::CHUNK{0, 1, 1, 0}, u"\\A\\a"), IndexBytes(pcg::CHUNK{0, 1, 1, 0}, u"\\A\\b")),
               IndexBytes(pcg::CHUNK{1, 1, 1, 0x100}, u"|\\main.cmd"));
    // The index has two entries, one.txt and the main script, but the property is set to 1. A
    // value set by hand here takes the place of the one the maker would write.
    PackageMaker numpacks;
    numpacks.Add(u"\\A\\one.txt", ToBytes("1"));
    numpacks.AddScripts();
    numpacks.properties.SetInt(pcg::KEY_NUMPACKS, 1);
    Bytes trailing = GoodPackage();
    trailing.push_back(0);
    const std::vector<Case> cases = {
        {"overlapping chunks", HandHeader(Concat(PropertyText(u"numpacks=4"), overlapIndex), ToBytes("xy")),
         PKG_E_CORRUPT, u"starts at data offset 0"},
        {"continuation of no file",
         HandHeader(Concat(PropertyText(u"numpacks=2"), IndexBytes(pcg::CHUNK{0, 1, 1, 0}, u"*\\")), ToBytes("x")),
         PKG_E_CORRUPT, u"continues no file"},
        {"numpacks below the index", numpacks.Make(), PKG_E_CORRUPT, u"more index entries follow"},
        {"index entry cut",
         HandHeader(Concat(Concat(PropertyText(u"numpacks=5"), IndexBytes(pcg::CHUNK{0, 1, 1, 0}, u"\\A\\a")), {0, 0}),
                    ToBytes("x")),
         PKG_E_CORRUPT, u"cannot be read"},
        {"bytes after the last chunk", trailing, PKG_E_CORRUPT, u"the data area holds"},
        {"last chunk cut", Truncated(GoodPackage(), GoodPackage().size() - 1), PKG_E_READ, u"runs past the end"},
    };
    for (const Case& c : cases) {
        InFreshFolder here("layout");
        const fs::path package = here.Folder() / "p.pcg";
        WriteBytes(package, c.bytes);
        CPackageExtractor extractor;
        ExtractList list;
        EXPECT_EQ(extractor.Extract(U16(package), U16(here.Folder() / "t"), u"", u"", &list), c.code) << c.label;
        EXPECT_NE(extractor.LastError().find(c.names), std::u16string::npos)
            << c.label << ": " << platform::ToUtf8(extractor.LastError());
        EXPECT_TRUE(list.empty()) << c.label;
        EXPECT_EQ(FilesBelow(here.Folder()), std::vector<fs::path>{"p.pcg"}) << c.label;
        // Counts direct entries of any kind. FilesBelow cannot see an empty folder, so this is the
        // check that neither the target folder nor a device folder was made.
        EXPECT_EQ(std::distance(fs::directory_iterator(here.Folder()), fs::directory_iterator()), 1) << c.label;
    }
}

TEST(Extract, MissingPackageGivesOpenError)
{
    CPackageExtractor extractor;
    EXPECT_EQ(extractor.Extract(u"/nonexistent/p.pcg", u"\\", u"", u"", nullptr), PKG_E_OPEN);
}

TEST(Extract, NumpacksBoundsTheIndex)
{
    // "numpacks" is an upper bound: an index that ends before it is whole.
    InFreshFolder here("numpacks");
    PackageMaker maker;
    maker.Add(u"\\A\\one.txt", ToBytes("1"));
    maker.Add(u"\\A\\two.txt", ToBytes("2"));
    // The bound is far above the two entries present, so the reader has to stop where the header
    // ends and must not treat the difference as damage.
    maker.properties.SetInt(pcg::KEY_NUMPACKS, 1000);
    const fs::path package = maker.Write(here.Folder() / "p.pcg");
    CPackageReader reader;
    ASSERT_EQ(reader.Open(U16(package)), PKG_OK);
    std::vector<pcg::INDEXENTRY> entries;
    ASSERT_EQ(reader.ReadIndex(entries), PKG_OK);
    EXPECT_EQ(entries.size(), 2u);
    reader.Close();
    CPackageExtractor extractor;
    ASSERT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", nullptr), PKG_OK);
    EXPECT_TRUE(fs::exists("A/one.txt"));
    EXPECT_TRUE(fs::exists("A/two.txt"));
}

TEST(Extract, FilesBeforeAFailureStayAndAreListed)
{
    // A chunk whose data cannot be decompressed is found only when its turn
    // comes; what was extracted before it stays.
    InFreshFolder here("partial");
    // Index offsets depend on the stored sizes, so the maker asked for them below must use the
    // same options as this package, compression without scrambling.
    Bytes good = GoodPackage(1);
    const std::size_t lastFileChunk =
        static_cast<std::size_t>(PrefixOf(good).DataStart()) + GoodMaker(1).Index().at(2).Chunk.Offset;
    // Flipping a byte leaves all lengths and offsets unchanged, so the layout check passes and the
    // fault appears only when b.txt is decompressed, after both chunks of a.bin have been written.
    good.at(lastFileChunk + 2) ^= 0xFF;
    const fs::path package = here.Folder() / "p.pcg";
    WriteBytes(package, good);
    CPackageExtractor extractor;
    ExtractList list;
    EXPECT_EQ(extractor.Extract(U16(package), u"\\", u"", u"", &list), PKG_E_ZLIB);
    EXPECT_EQ(ReadBytes("Windows/a.bin"), PatternBytes(70000, 6));
    ASSERT_FALSE(list.empty());
    // The Windows folder sorts after the files in it, so it is the last item. The caller's list is
    // filled in although the extraction failed.
    EXPECT_EQ(list.back().Path, U16(here.Folder() / "Windows") + u"/");
}

// ---- reader and information record ------------------------------------------

TEST(Reader, GivesPrefixPropertiesAndIndex)
{
    PackageMaker maker;
    maker.Add(u"\\Windows\\a.bin", PatternBytes(70000, 7), model::FL_FORCE_COPY);
    maker.AddScripts();
    const fs::path package = MakeTempFolder("reader") / "p.pcg";
    maker.Write(package);
    CPackageReader reader;
    ASSERT_EQ(reader.Open(U16(package)), PKG_OK);
    EXPECT_EQ(reader.Prefix().SizeWidth, 1);
    EXPECT_EQ(reader.Prefix().Options, 3);
    std::vector<pcg::INDEXENTRY> entries;
    // Starts at a value other than zero, so the check below proves that the reader stored its
    // count of leftover bytes here.
    std::size_t left = 99;
    ASSERT_EQ(reader.ReadIndex(entries, &left), PKG_OK);
    EXPECT_EQ(left, 0u);
    // Two entries belong to a.bin and one to the main script; the second is the nameless
    // continuation.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].Name, pcg::NO_DEST);
    std::vector<std::uint8_t> piece;
    ASSERT_EQ(reader.ReadChunk(1, entries[1].Chunk, piece), PKG_OK);
    // The continuation holds what is left after the first full piece: 70000 - 64000 = 6000 bytes.
    EXPECT_EQ(piece.size(), 6000u);
    // Chunks lie back to back, so the end of the last one is the size of the whole data area. The
    // sum is taken in 64 bits so that it cannot wrap in a narrower type.
    EXPECT_EQ(reader.DataAreaSize(), std::uint64_t{entries[2].Chunk.Offset} + entries[2].Chunk.PackedSize);
}

// The checked values differ from one another, so a property copied into the wrong field would be
// noticed.
TEST(PackageInfo, FillsFromTheProperties)
{
    CPropRecord properties;
    properties.SetString(u"packname", u"App", true);
    properties.SetUInt(u"wrapver", 3);
    properties.SetUInt(u"buildver", 0);
    properties.SetString(u"verstr", u"2.1", true);
    properties.SetString(u"comment", u"A comment", true);
    properties.SetString(u"processor", u"PENTIUM", true);
    properties.SetString(u"platform", u"PPC", true);
    properties.SetString(u"osver", u"4.2-6.0", true);
    properties.SetString(u"vendorname", u"Acme", true);
    properties.SetUInt(u"type", 0x8000);
    properties.SetInt(u"prompt", 1);
    properties.SetString(u"promptmsg", u"Install?", true);
    properties.SetUInt(u"prompttimeout", 30);
    properties.SetUInt(u"processortype", 9);
    properties.SetUInt(u"platformtype", 4);
    properties.SetUInt(u"filesize", 12345);
    properties.SetUInt(u"extrasize", 2048);
    PACKAGEINFO info;
    ASSERT_EQ(FillPackageInfo(properties, info), PKG_OK);
    EXPECT_EQ(info.Name, u"App");
    EXPECT_EQ(info.WrapVersion, 3u);
    EXPECT_EQ(info.VersionStr, u"2.1");
    EXPECT_EQ(info.Comment, u"A comment");
    EXPECT_EQ(info.Processor, u"PENTIUM");
    EXPECT_EQ(info.Platform, u"PPC");
    EXPECT_EQ(info.OsVersions, u"4.2-6.0");
    EXPECT_EQ(info.Vendor, u"Acme");
    EXPECT_EQ(info.Type, 0x8000);
    EXPECT_EQ(info.Prompt, 1);
    EXPECT_EQ(info.PromptMsg, u"Install?");
    EXPECT_EQ(info.PromptTimeout, 30u);
    EXPECT_EQ(info.ProcessorType, 9);
    EXPECT_EQ(info.PlatformType, 4);
    EXPECT_EQ(info.FileSize, 12345u);
    EXPECT_EQ(info.ExtraSize, 2048u);
}

TEST(PackageInfo, ReadsTheOlderKeysFirst)
{
    CPropRecord properties;
    properties.SetString(u"verstr", u"1", true);
    properties.SetString(u"cpuname", u"ARM920", true);
    properties.SetString(u"processor", u"ALL", true);
    // This older key holds a number that is translated into a platform name, and it wins over the
    // text in "platform" when both are present.
    properties.SetInt(u"platfname", 8);
    properties.SetString(u"platform", u"PPC", true);
    PACKAGEINFO info;
    ASSERT_EQ(FillPackageInfo(properties, info), PKG_OK);
    EXPECT_EQ(info.Processor, u"ARM920");
    EXPECT_EQ(info.Platform, u"Honeywell Scanner");

    properties.SetString(u"cpuname", std::u16string(32, u'x'), true); // too long: "processor" instead
    // The two older keys fail differently: a "cpuname" of 32 characters falls back to "processor",
    // while an unknown platform number gives an empty text even though "platform" still says PPC.
    properties.SetInt(u"platfname", 42);                              // no such platform: empty
    ASSERT_EQ(FillPackageInfo(properties, info), PKG_OK);
    EXPECT_EQ(info.Processor, u"ALL");
    EXPECT_EQ(info.Platform, u"");

    // Present but empty: "cpuname" is used as it is.
    properties.SetString(u"cpuname", u"", true);
    // A leftover value shows that the field is really assigned; without it an untouched field
    // could pass for one set to empty.
    info.Processor = u"stale";
    ASSERT_EQ(FillPackageInfo(properties, info), PKG_OK);
    EXPECT_EQ(info.Processor, u"");
    // Absent: "processor".
    properties.Remove(u"cpuname");
    ASSERT_EQ(FillPackageInfo(properties, info), PKG_OK);
    EXPECT_EQ(info.Processor, u"ALL");
}

TEST(PackageInfo, TooLongTextsAreLeftEmptyAndEmptyVersionFails)
{
    CPropRecord properties;
    // A name of 130 characters is too long and is dropped as a whole, not shortened, and the call
    // still succeeds. The old text in info.Name must go as well.
    properties.SetString(u"packname", std::u16string(130, u'n'), true);
    properties.SetString(u"verstr", u"1", true);
    properties.SetString(u"osver", u"10.0-20.0123456", true); // 15 characters fit
    PACKAGEINFO info;
    info.Name = u"stale";
    ASSERT_EQ(FillPackageInfo(properties, info), PKG_OK);
    EXPECT_EQ(info.Name, u"");
    EXPECT_EQ(info.OsVersions, u"10.0-20.0123456");

    // The version text is the one field here whose emptiness ends the call with an error.
    // WrapVersion then keeps the value the caller put in.
    properties.SetString(u"verstr", u"", true);
    info.WrapVersion = 77;
    EXPECT_EQ(FillPackageInfo(properties, info), PKG_E_NO_VERSION);
    EXPECT_EQ(info.WrapVersion, 77u);
}

// Six additions give five items, because the repeated path is kept once. The first three have
// three separators and the last two have two; within a group the greater path comes first. Going
// through the list in order thus reaches the files of a folder before the folder itself.
TEST(ExtractList, DeepestFirstThenGreaterFirst)
{
    ExtractList list;
    AddExtractedItem(list, u"/t/", 0);
    AddExtractedItem(list, u"/t/a/b.txt", 1);
    AddExtractedItem(list, u"/t/a/", 0);
    AddExtractedItem(list, u"/t/z.txt", 2);
    AddExtractedItem(list, u"/t/a/c.txt", 1);
    AddExtractedItem(list, u"/t/a/b.txt", 1);
    std::vector<std::u16string> paths;
    for (const auto& item : list)
        paths.push_back(item.Path);
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"/t/a/c.txt", u"/t/a/b.txt", u"/t/a/", u"/t/z.txt", u"/t/"}));
}

} // namespace

// ---- packages made by the build ----------------------------------------------

class BuiltPackage : public ::testing::TestWithParam<int> {};

// Runs the full circle for one option set: build and wrap a project from disk, then extract it
// with a separate CPackager that has the same key and nothing else in common.
TEST_P(BuiltPackage, ExtractsEveryFileByteForByte)
{
    const auto options = static_cast<std::uint8_t>(GetParam());
    DemoProject p = MakeDemoProject("built", options);
    const fs::path older = p.root / "src" / "older.bin";
    // The time is set before the build so that the builder can store it; the same value is
    // expected on the extracted file below.
    platform::SetModificationTime(older, 132500000000000000ULL);
    CPackager builder(0x77);
    ASSERT_EQ(builder.Build(p.project, nullptr), PKG_OK);
    ASSERT_EQ(builder.Wrap(p.project, nullptr), PKG_OK);
    const std::u16string package = U16(p.root / "built" / "demo.pcg");

    InFreshFolder here("builtout");
    CPackager reader(0x77);
    ExtractList list;
    ASSERT_EQ(reader.Extract(package, U16(here.Folder() / "loose"), u"", u"", &list), PKG_OK)
        << platform::ToUtf8(reader.LastErrorText());
    EXPECT_EQ(ReadBytes("Windows/empty.dat"), Bytes{});
    EXPECT_EQ(ReadBytes("Program Files/App/app.exe"), ToBytes("0123456789"));
    EXPECT_EQ(ReadBytes("Program Files/App/exact.bin"), PatternBytes(128000, 11));
    EXPECT_EQ(ReadBytes("Data/older.bin"), PatternBytes(130000, 12));
    EXPECT_EQ(platform::GetModificationTime("Data/older.bin"), 132500000000000000ULL);
    EXPECT_EQ(ReadBytes("loose/loose.txt"), ToBytes("no folder"));
    // The folders are Windows, Program Files, Program Files/App, Data and loose. The nested App
    // folder and its parent count as two items.
    EXPECT_EQ(list.size(), 10u); // five files and the five folders made for them
    EXPECT_EQ(reader.Prefix().Options, options);

    // The scripts come out with the script folder filter, the generated ones included.
    const fs::path scripts = here.Folder() / "scripts";
    ASSERT_EQ(reader.Extract(package, U16(scripts), model::SCRIPT_DEST, u"", nullptr), PKG_OK);
    EXPECT_EQ(ReadBytes(scripts / "prei.cmd"), ReadBytes(p.root / "scripts" / "prei.cmd"));
    EXPECT_EQ(testsupport::ReadFile(scripts / "main.cmd"), "installpackage\r\nstart \"\\Program Files\\App\\app.exe\"");
    // The demo project yields no uninstall script in the package, so this file must be absent, not
    // present and empty.
    EXPECT_FALSE(fs::exists(scripts / "unins.cmd"));

    // Another key cannot read a compressed package; it is never silently wrong there.
    if ((options & pcg::OPT_COMPRESS) != 0 && (options & pcg::OPT_SCRAMBLE) != 0) {
        CPackager wrongKey(0x78);
        // A second fresh folder keeps the failed attempt away from the files checked above. It is
        // left again at the end of this block, which returns to the first one.
        InFreshFolder other("wrongkey");
        EXPECT_EQ(wrongKey.Extract(package, u"\\", u"", u"", nullptr), PKG_E_ZLIB);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, BuiltPackage, ::testing::Values(0, 1, 2, 3));

TEST(PackagerReader, ReadInfoGivesTheProjectBack)
{
    DemoProject p = MakeDemoProject("info", 3);
    CPackager builder(pcg::DEFAULT_SCRAMBLE_KEY);
    ASSERT_EQ(builder.Build(p.project, nullptr), PKG_OK);
    ASSERT_EQ(builder.Wrap(p.project, nullptr), PKG_OK);
    const fs::path package = p.root / "built" / "demo.pcg";

    // Reading with a new object ensures that the values come out of the package file and not from
    // what the builder still holds.
    CPackager reader(pcg::DEFAULT_SCRAMBLE_KEY);
    PACKAGEINFO info;
    ASSERT_EQ(reader.ReadInfo(U16(package), info), PKG_OK);
    EXPECT_EQ(info.Name, u"Reader Demo");
    EXPECT_EQ(info.WrapVersion, 1u);
    EXPECT_EQ(info.BuildVersion, 0u);
    EXPECT_EQ(info.VersionStr, u"3.2");
    EXPECT_EQ(info.Comment, u"Reads back");
    EXPECT_EQ(info.Processor, u"PENTIUM");
    EXPECT_EQ(info.Platform, u"PPC");
    EXPECT_EQ(info.OsVersions, u"4.2-6.0");
    EXPECT_EQ(info.Vendor, u"Tarvik");
    EXPECT_EQ(info.Type, model::PACKAGE_TYPE_NO_MEMORY_CHECK);
    // Compared with the total in the project object after the build, not with a fixed number, so
    // the demo files can change without touching this line.
    EXPECT_EQ(info.FileSize, p.project.TotalFileSize);
    EXPECT_EQ(info.ExtraSize, 8192u);
    // This is the size of the package file on disk, unlike FileSize, which is the total of the
    // packed project files.
    EXPECT_EQ(info.PackageSize, fs::file_size(package));
    EXPECT_EQ(info.Prompt, 1);
    EXPECT_EQ(info.PromptMsg, u"Install now?");
    EXPECT_EQ(info.PromptTimeout, 30u);
    EXPECT_EQ(info.ProcessorType, 9);
    EXPECT_EQ(info.PlatformType, 4);
    EXPECT_EQ(reader.SizeWidth(), 1);
    EXPECT_EQ(reader.Options(), 3);
}

TEST(PackagerReader, OpenPackageCodes)
{
    const fs::path folder = MakeTempFolder("open");
    // One object serves all calls below, so the test also covers whether state from an earlier
    // failure leaks into a later read.
    CPackager reader(pcg::DEFAULT_SCRAMBLE_KEY);
    PACKAGEINFO opened;
    EXPECT_EQ(reader.ReadInfo(U16(folder / "missing.pcg"), opened), PKG_E_OPEN);
    EXPECT_FALSE(reader.LastErrorText().empty());
    WriteBytes(folder / "three.pcg", WithByte(GoodPackage(), 0, 3));
    EXPECT_EQ(reader.ReadInfo(U16(folder / "three.pcg"), opened), PKG_E_BAD_FORMAT);
    WriteBytes(folder / "good.pcg", GoodPackage());
    EXPECT_EQ(reader.ReadInfo(U16(folder / "good.pcg"), opened), PKG_OK);
    // A success must clear the error text that the two failures before it left behind.
    EXPECT_TRUE(reader.LastErrorText().empty());
    std::int32_t numpacks = 0;
    // The properties of the package read last stay available after ReadInfo; only the presence of
    // the key is checked, not its value.
    EXPECT_TRUE(reader.Properties().GetInt(pcg::KEY_NUMPACKS, numpacks));

    PackageMaker noVersion;
    // Replaces the maker's version with an empty text. The other properties stay, which is why the
    // name "Demo" can be expected below.
    noVersion.properties.SetString(pcg::KEY_VERSTR, u"", true);
    noVersion.AddScripts();
    noVersion.Write(folder / "noversion.pcg");
    PACKAGEINFO info;
    info.PackageSize = 4321; // fields after "verstr" stay as they were
    EXPECT_EQ(reader.ReadInfo(U16(folder / "noversion.pcg"), info), PKG_E_NO_VERSION);
    // The name is filled in before the version is checked and the package size after it, so a
    // failed call leaves the record partly updated. Callers must go by the code and not by whether
    // fields have changed.
    EXPECT_EQ(info.Name, u"Demo");
    EXPECT_EQ(info.PackageSize, 4321u);
}
