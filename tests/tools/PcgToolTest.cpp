/*
 * End-to-end tests that start the pcgtool executable as a child process and judge it by exit
 * status, standard output, standard error and the files it leaves. The packages come from
 * CPackager by way of a demo project, from PackageMaker, or from header pieces joined by hand when
 * a fault has to be exact. BuiltPackage() makes one good package for many tests, which only read
 * it; Damages() derives broken copies from its bytes. Status 0 means success, 1 a fault in a
 * package, a file or the output, and 2 wrong usage. Tests that extract do so in temporary folders
 * or demo folders of their own, so leftovers of one cannot disturb another.
 */
#include "PackageMaker.h"

#include "packager/build/Packager.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/RunProgram.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace packager;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs the real executable in `folder`; with a time limit, one that runs
// longer is killed and gives status 124.
// `shell` runs before the tool in the same shell (a limit to set).
Outcome RunTool(const std::vector<std::string>& args, const fs::path& folder = fs::temp_directory_path(),
                int seconds = 0, const std::string& shell = {})
{
    // Zero seconds, the default, sets no limit, so a test that guards against a hang has to pass
    // one or watch the run by other means.
    return RunProgram(CRATELOOM_PCGTOOL, args, folder, seconds, shell);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One package built and wrapped by the packager, shared by the tests.
struct Built {
    fs::path package;
    DemoProject demo;
};

// The first caller builds the package and later callers get the same object. Since the tests share
// it, damage has to be done to a copy of its bytes, never to the file itself.
const Built& BuiltPackage()
{
    static const Built built = [] {
        Built b;
        b.demo = MakeDemoProject("tool", 3);
        // The time has to be set before Build, which puts it in the package. The value counts
        // 100-nanosecond steps from 1601, and the list test expects it back both raw and as
        // 2020-11-16 11:33:20 UTC.
        platform::SetModificationTime(b.demo.root / "src" / "older.bin", 132500000000000000ULL);
        CPackager packager(pcg::DEFAULT_SCRAMBLE_KEY);
        // Build has to come before Wrap. ASSERT macros need a function returning void, so a
        // failure is thrown instead; the static then stays unset and the next caller tries again.
        if (packager.Build(b.demo.project, nullptr) != PKG_OK || packager.Wrap(b.demo.project, nullptr) != PKG_OK)
            throw std::runtime_error("cannot build the test package");
        b.package = b.demo.root / "built" / "demo.pcg";
        return b;
    }();
    return built;
}

TEST(PcgTool, InfoShowsTheRecordAndThePrefix)
{
    const std::string package = BuiltPackage().package.string();
    const Outcome text = RunTool({"info", package});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(Has(text.out, "Name:                 Reader Demo\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "3.2 (wrap 1, build 0)"));
    // Bit 15 is 0x8000, and when set it turns the memory check off. The same bit therefore shows
    // up as "checkDeviceMemory": false in the JSON below.
    EXPECT_TRUE(Has(text.out, "0x8000 (device memory is not checked: bit 15 set)"));
    EXPECT_TRUE(Has(text.out, "Prompt message:       Install now?"));
    EXPECT_TRUE(Has(text.out, "Compressed:           yes"));
    EXPECT_TRUE(Has(text.out, "Scrambled:            yes"));
    EXPECT_TRUE(Has(text.out, "Package size:         " + std::to_string(fs::file_size(package)) + " bytes"));

    const Outcome json = RunTool({"info", "--json", package});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Has(json.out, "\"name\": \"Reader Demo\""));
    EXPECT_TRUE(Has(json.out, "\"checkDeviceMemory\": false"));
    EXPECT_TRUE(Has(json.out, "\"sizeWidth\": 1"));
    EXPECT_TRUE(Has(json.out, "\"platform\": \"PPC\""));
}

TEST(PcgTool, ListShowsFilesInPackageOrder)
{
    const std::string package = BuiltPackage().package.string();
    const Outcome list = RunTool({"list", package});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = {
        "\\Windows\\empty.dat",
        "\\Program Files\\App\\app.exe",
        "\\Program Files\\App\\exact.bin",
        "\\Data\\older.bin",
        "*\\loose.txt",
        "|\\prei.cmd",
        "|\\main.cmd",
    };
    // Each search starts where the previous match was found, so a path that is listed too early is
    // not found and the order is tested along with the presence.
    std::size_t at = 0;
    for (const auto& line : lines) {
        const std::size_t found = list.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << list.out;
        at = found;
    }
    // This is exact.bin, whose 128000 bytes fill two chunks; the 130000 bytes of older.bin spill
    // into a third. The empty file still takes one chunk, which is how the chunk count below comes
    // to ten.
    EXPECT_TRUE(Has(list.out, "128000  no uninstall\n"));
    EXPECT_TRUE(Has(list.out, "130000  replace if older  stored time 2020-11-16 11:33:20 UTC"));
    EXPECT_TRUE(Has(list.out, "10  force copy, auto execute\n"));

    const Outcome chunks = RunTool({"list", package, "--chunks"});
    ASSERT_EQ(chunks.status, 0);
    // A header line, then 1 + 1 + 2 + 3 + 1 + 1 + 1 chunks.
    EXPECT_EQ(std::count(chunks.out.begin(), chunks.out.end(), '\n'), 11);

    const Outcome json = RunTool({"list", package, "--json"});
    ASSERT_EQ(json.status, 0);
    // The C++ literal and JSON each double the backslash, so four in the source are two in the
    // output and one in the path.
    EXPECT_TRUE(Has(json.out, "\"path\": \"\\\\Data\\\\older.bin\""));
    EXPECT_TRUE(Has(json.out, "\"storedTimeRaw\": 132500000000000000"));
    // Every file has the same keys; null where the package keeps no time.
    EXPECT_TRUE(Has(json.out, "\"storedTime\": null,")) << json.out;
}

TEST(PcgTool, ReadingAPackageMakesNoFolders)
{
    // Fresh data, state, configuration and cache folders: a command that
    // only reads leaves them as they were, not made.
    const Built& built = BuiltPackage();
    const fs::path home = MakeTempFolder("toolhome");
    std::string shell;
    // Each assignment ends in a space and not in a semicolon, so together they form a prefix to
    // the tool's command and enter its environment. The folders they name do not exist yet, so
    // creating one would make `home` non-empty.
    for (const char* variable : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        shell += std::string(variable) + "=" + ShellQuote((home / variable).string()) + " ";
    for (const char* command : {"verify", "info", "list"}) {
        const Outcome read = RunTool({command, built.package.string()}, fs::temp_directory_path(), 0, shell);
        EXPECT_EQ(read.status, 0) << command << ": " << read.err;
        // The streamed message is evaluated only when the check fails. That matters, because with
        // an empty folder the iterator would be at its end and could not be dereferenced.
        EXPECT_TRUE(fs::is_empty(home)) << command << ": " << fs::directory_iterator(home)->path();
    }
}

TEST(PcgTool, VerifyPassesAndExtractGivesEveryFileBack)
{
    const Built& built = BuiltPackage();
    const Outcome verify = RunTool({"verify", built.package.string()});
    EXPECT_EQ(verify.status, 0) << verify.err;
    // Verify counts the two scripts as files, hence seven here. A plain extract leaves the scripts
    // out and reports five.
    EXPECT_TRUE(Has(verify.out, "OK: 7 files in 10 chunks")) << verify.out;
    const Outcome json = RunTool({"verify", "--json", built.package.string()});
    EXPECT_TRUE(Has(json.out, "\"ok\": true"));
    EXPECT_TRUE(Has(json.out, "\"fault\": null"));

    const fs::path folder = MakeTempFolder("toolextract");
    const Outcome extract = RunTool({"extract", built.package.string(), "-C", "out"}, folder);
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(Has(extract.out, "Extract Program Files/App/exact.bin\n")) << extract.out;
    EXPECT_TRUE(Has(extract.out, "5 files extracted, 0 skipped"));
    const fs::path out = folder / "out";
    // Device folders turn into folders under the target. The "*" in front of loose.txt has no host
    // counterpart, so that file lands directly in the target folder.
    for (const auto& [relative, source] :
         std::vector<std::pair<std::string, std::string>>{{"Windows/empty.dat", "empty.dat"},
                                                          {"Program Files/App/app.exe", "app.exe"},
                                                          {"Program Files/App/exact.bin", "exact.bin"},
                                                          {"Data/older.bin", "older.bin"},
                                                          {"loose.txt", "loose.txt"}}) {
        EXPECT_EQ(ReadBytes(out / relative), ReadBytes(built.demo.root / "src" / source)) << relative;
    }

    // Again: the copy-if-not-exist file is now skipped.
    const Outcome again = RunTool({"extract", built.package.string(), "-C", "out"}, folder);
    EXPECT_TRUE(Has(again.out, "Skip    loose.txt\n")) << again.out;

    const Outcome scripts = RunTool({"extract", built.package.string(), "-C", "scripts", "--scripts"}, folder);
    ASSERT_EQ(scripts.status, 0) << scripts.err;
    // The script text is compared to the last byte: CR LF between the lines and no line break
    // after the last one.
    EXPECT_EQ(ReadFile(folder / "scripts" / "main.cmd"), "installpackage\r\nstart \"\\Program Files\\App\\app.exe\"");
    EXPECT_EQ(ReadBytes(folder / "scripts" / "prei.cmd"), ReadBytes(built.demo.root / "scripts" / "prei.cmd"));

    // Both ways to give a value are used, a separate argument and "=". The two filters apply
    // together, and no folder is made for files they leave out.
    const Outcome filtered =
        RunTool({"extract", built.package.string(), "-C", "one", "--folder", "\\Data", "--name=older.bin"}, folder);
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_TRUE(Has(filtered.out, "1 file extracted"));
    EXPECT_TRUE(fs::exists(folder / "one" / "Data" / "older.bin"));
    EXPECT_FALSE(fs::exists(folder / "one" / "Windows"));
}

// ---- damaged packages ----------------------------------------------------------

struct Damage {
    // One broken package with what each command should make of it. The statuses differ on purpose:
    // info and list can still succeed where only the data is bad, while extract has to read that
    // data.
    const char* label;
    Bytes bytes;
    std::string fault; // what verify names; empty: verify has nothing to say
    int info;          // exit status of info
    int list;          // exit status of list and list --chunks
    int extract;       // exit status of extract
    // Options added to every run on this package, placed right after its path; only the wrong-key
    // case needs them.
    std::vector<std::string> extra = {};
};

std::vector<Damage> Damages()
{
    const Bytes good = ReadBytes(BuiltPackage().package);
    pcg::PREFIX prefix;
    pcg::ParsePrefix(good.data(), good.size(), prefix);
    // Chunk offsets count from the start of the data area. Cutting or flipping bytes relative to
    // this point decides whether a case hits the header or the data.
    const auto dataStart = static_cast<std::size_t>(prefix.DataStart());
    // `size` must not exceed the length of the good package, as the end iterator is computed from
    // it unchecked.
    auto truncated = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + static_cast<long>(size)); };
    Bytes corrupt = good;
    // XOR with 0xFF changes all eight bits, so the byte is sure to differ. The header stays
    // intact, so info and list still succeed.
    corrupt[dataStart + 3] ^= 0xFF;
    Bytes trailing = good;
    trailing.push_back(0);

    PackageMaker noScript;
    noScript.Add(u"\\A\\x.txt", ToBytes("x"));
    PackageMaker smallNumpacks;
    smallNumpacks.Add(u"\\A\\x.txt", ToBytes("x"));
    smallNumpacks.AddScripts();
    // The property is lowered to 1 although the index holds at least the file and a script, so
    // entries remain after the announced number has been read.
    smallNumpacks.properties.SetInt(pcg::KEY_NUMPACKS, 1);
    PackageMaker escape;
    escape.Add(u"\\..\\..\\evil.txt", ToBytes("evil"));
    escape.AddScripts();

    // The numbers of an entry are offset, stored size, full size and flags. The first chunk takes
    // byte 0 and the second starts at 2, so byte 1 belongs to no chunk and the fault names offset
    // 2 where 1 was due.
    const Bytes gap =
        HandHeader(Concat(Concat(PropertyText(u"numpacks=3;verstr=\"1\""), IndexBytes({0, 1, 1, 0}, u"\\A\\a")),
                          IndexBytes({2, 1, 1, 0x100}, u"|\\main.cmd")),
                   ToBytes("xyz"));
    // Every file chunk reads the same stored bytes: a tiny package that would
    // write far more than it holds.
    Bytes overlapIndex = Concat(PropertyText(u"numpacks=40;verstr=\"1\""), IndexBytes({0, 1, 1, 0}, u"\\A\\a"));
    // With \A\a this makes 31 files that all claim the byte at offset 0. The second of them should
    // start at offset 1, so verify stops there with "starts at data offset 0".
    for (int i = 0; i < 30; ++i)
        overlapIndex = Concat(overlapIndex, IndexBytes({0, 1, 1, 0}, u"\\A\\b" + platform::ToU16(i)));
    overlapIndex = Concat(overlapIndex, IndexBytes({1, 1, 1, 0x100}, u"|\\main.cmd"));
    const Bytes overlap = HandHeader(overlapIndex, ToBytes("xy"));
    // Without numpacks the property text can still be read, so info succeeds, but list and extract
    // cannot tell how long the index is and fail.
    const Bytes noNumpacks =
        HandHeader(Concat(PropertyText(u"verstr=\"1\""), IndexBytes({0, 1, 1, 0}, u"\\A\\a")), ToBytes("x"));

    // Two rows stand apart. Without a main script verify fails, yet extract succeeds because the
    // files are whole. The name that leaves the folder has an empty fault text, since only extract
    // turns it down.
    return {
        {"empty", {}, "truncated", 1, 1, 1},
        {"not a package", ToBytes("#!/bin/sh\necho hello\n"), "Not a package", 1, 1, 1},
        {"cut in the header", truncated(dataStart - 5), "truncated", 1, 1, 1},
        {"cut in the data", truncated(good.size() - 100), "runs past the end of the data area", 0, 0, 1},
        {"corrupt chunk", corrupt, "cannot be decompressed", 0, 0, 1},
        {"another scramble key", good, "scrambled with another key", 0, 0, 1, {"--key", "90"}},
        {"trailing bytes", trailing, "the data area holds", 0, 0, 1},
        {"offsets not back to back", gap, "starts at data offset 2", 0, 0, 1},
        {"overlapping chunks", overlap, "starts at data offset 0", 0, 0, 1},
        {"numpacks too small", smallNumpacks.Make(), "more index entries follow", 0, 0, 1},
        {"numpacks missing", noNumpacks, "numpacks", 0, 1, 1},
        {"main script missing", noScript.Make(), "main script", 0, 0, 0},
        {"name leaving the folder", escape.Make(), "", 0, 0, 1},
    };
}

namespace {

// The keys of a JSON object's own members, in order (its members are
// indented by two spaces, one per line).
std::vector<std::string> TopLevelKeys(const std::string& json)
{
    std::vector<std::string> keys;
    // A nested member has more than two spaces after the line break, so the pattern does not match
    // it. For "{\n  \"ok\": true" the match is at 1, the key starts at 5 and its closing quote is
    // at 7, which gives a length of 7 - 1 - 4 = 2.
    for (std::size_t at = json.find("\n  \""); at != std::string::npos; at = json.find("\n  \"", at + 1)) {
        const std::size_t end = json.find('"', at + 4);
        keys.push_back(json.substr(at + 4, end - at - 4));
    }
    return keys;
}

// The report of the undamaged package serves as the model for key names and their order. It is
// kept, so the tool runs once for it and not once per damage case.
const std::string& GoodVerifyJson()
{
    static const std::string json = RunTool({"verify", "--json", BuiltPackage().package.string()}).out;
    return json;
}

} // namespace

TEST(PcgTool, DamagedPackagesAreNamedNeverCrash)
{
    for (const Damage& d : Damages()) {
        const fs::path folder = MakeTempFolder("tooldamage");
        const fs::path package = folder / "damaged.pcg";
        WriteBytes(package, d.bytes);
        auto run = [&](std::vector<std::string> args) {
            // The insertion point is fixed, so each argument list has to begin with the command
            // and then the package path; a shorter list would put the iterator past the end.
            args.insert(args.begin() + 2, d.extra.begin(), d.extra.end());
            return RunTool(args, folder);
        };
        const Outcome verify = run({"verify", package.string()});
        if (!d.fault.empty()) {
            EXPECT_EQ(verify.status, 1) << d.label;
            EXPECT_TRUE(Has(verify.err, d.fault)) << d.label << ": " << verify.err;
            EXPECT_TRUE(Has(verify.err, "file offset")) << d.label;
            const Outcome json = run({"verify", package.string(), "--json"});
            EXPECT_EQ(json.status, 1) << d.label;
            // Vectors are compared, so the keys must match in order as well as in name. A script
            // reading the report can rely on one shape for good and bad packages.
            EXPECT_TRUE(Has(json.out, "\"ok\": false")) << d.label;
            // The keys of a good package's report, null where nothing is known.
            EXPECT_EQ(TopLevelKeys(json.out), TopLevelKeys(GoodVerifyJson())) << d.label << ": " << json.out;
            EXPECT_TRUE(Has(json.out, "\"dataArea\": null")) << d.label;
        }
        const Outcome info = run({"info", package.string()});
        const Outcome list = run({"list", package.string()});
        const Outcome chunks = run({"list", package.string(), "--chunks"});
        const Outcome extract = run({"extract", package.string(), "-C", "out"});
        EXPECT_EQ(info.status, d.info) << d.label << ": " << info.err;
        EXPECT_EQ(list.status, d.list) << d.label << ": " << list.err;
        EXPECT_EQ(chunks.status, d.list) << d.label << ": " << chunks.err;
        EXPECT_EQ(extract.status, d.extract) << d.label << ": " << extract.err;
        // Whatever the fault, a failing command starts its message with the program name and the
        // path exactly as it was given.
        for (const Outcome* o : {&info, &list, &chunks, &extract}) {
            if (o->status != 0) {
                EXPECT_TRUE(Has(o->err, "pcgtool: " + package.string() + ": ")) << d.label << ": " << o->err;
            }
        }
        // Nothing ever lands beside the extraction folder.
        for (const auto& item : fs::directory_iterator(folder))
            EXPECT_TRUE(item.path() == package || item.path() == folder / "out") << d.label << ": " << item.path();
    }
}

// A package of \A\first.txt and a two-chunk \A\second.bin, and a copy
// whose last chunk (second.bin's) is damaged.
std::pair<Bytes, Bytes> FirstAndSecondPackages()
{
    PackageMaker maker;
    maker.Add(u"\\A\\first.txt", ToBytes("first"));
    // It has to span two chunks, so that the first one decompresses and extraction is already
    // under way when the last one fails.
    maker.Add(u"\\A\\second.bin", PatternBytes(100000, 7)); // two chunks
    maker.AddScripts();
    const Bytes good = maker.Make();
    Bytes damaged = good;
    pcg::PREFIX prefix;
    pcg::ParsePrefix(good.data(), good.size(), prefix);
    // The index has one entry per chunk: 0 is first.txt, 1 and 2 are second.bin. The offset is
    // relative to the data area, so DataStart() is added to get a position in the package.
    damaged[prefix.DataStart() + maker.Index()[2].Chunk.Offset + 2] ^= 0xFF; // second.bin's last chunk
    return {good, damaged};
}

TEST(PcgTool, ExtractNeverLeavesAHalfFileNorHarmsTheFileItWouldReplace)
{
    // The cases below hold references to these two byte arrays, which therefore have to outlive
    // the table.
    const auto [good, damaged] = FirstAndSecondPackages();

    struct Case {
        const char* what;
        const Bytes& package;
        std::string shell;
        const char* reason;
    };
    // The file size limit leaves room for the five bytes of first.txt but not for the 100000 of
    // second.bin. With XFSZ ignored, the write returns an error instead of the signal killing the
    // tool, so its own cleanup is what gets tested.
    const Case cases[] = {
        {"a damaged chunk", damaged, "", "cannot be decompressed"},
        // A disk that fills up: the shell's file size limit, its signal ignored.
        {"a full disk", good, "trap '' XFSZ; ulimit -f 16; ", "second.bin\": File too large"},
    };
    for (const Case& c : cases) {
        const fs::path folder = MakeTempFolder("toolhalf");
        WriteBytes(folder / "p.pcg", c.package);
        // The old file stands under the very name that extraction will want, so that its survival
        // can be checked after the failure.
        WriteFile(folder / "out" / "A" / "second.bin", "the file that was there");
        const Outcome extract = RunTool({"extract", "p.pcg", "-C", "out"}, folder, 0, c.shell);
        EXPECT_EQ(extract.status, 1) << c.what;
        EXPECT_TRUE(Has(extract.err, c.reason)) << c.what << ": " << extract.err;
        EXPECT_FALSE(Has(extract.err, "Error (")) << c.what << ": " << extract.err;
        EXPECT_EQ(ReadFile(folder / "out" / "A" / "first.txt"), "first") << c.what;
        EXPECT_EQ(ReadFile(folder / "out" / "A" / "second.bin"), "the file that was there") << c.what;
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder / "out" / "A"))
            names.push_back(item.path().filename().string());
        // A directory iterator gives names in no set order, so they are sorted before the
        // comparison. A temporary file left behind would show up as an extra name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "second.bin"})) << c.what;
    }
}

TEST(PcgTool, ExtractRemovesANewFileItCannotComplete)
{
    const auto [good, damaged] = FirstAndSecondPackages();

    struct Case {
        const char* what;
        const Bytes& package;
        std::string shell;
    };
    const Case cases[] = {
        {"a damaged chunk", damaged, ""},
        {"a full disk", good, "trap '' XFSZ; ulimit -f 16; "},
    };
    for (const Case& c : cases) {
        // Unlike the test before, nothing stands at second.bin beforehand, so a correct run must
        // leave no such name at all. The completed first.txt stays.
        const fs::path folder = MakeTempFolder("toolnew");
        WriteBytes(folder / "p.pcg", c.package);
        const Outcome extract = RunTool({"extract", "p.pcg", "-C", "out"}, folder, 0, c.shell);
        EXPECT_EQ(extract.status, 1) << c.what;
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder / "out" / "A"))
            names.push_back(item.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"first.txt"})) << c.what;
    }
}

TEST(PcgTool, VerifyNamesADamagedChunkBeforeALaterLayoutFault)
{
    // Chunk 1 holds fewer bytes than its entry says; chunk 2 starts past a gap.
    const Bytes package =
        HandHeader(Concat(Concat(Concat(PropertyText(u"numpacks=3;verstr=\"1\""), IndexBytes({0, 1, 1, 0}, u"\\A\\a")),
                                 IndexBytes({1, 1, 2, 0}, u"\\A\\b")),
                          IndexBytes({5, 1, 1, 0x100}, u"|\\main.cmd")),
                   ToBytes("xyz"));
    const fs::path folder = MakeTempFolder("toolfirst");
    WriteBytes(folder / "p.pcg", package);
    const Outcome verify = RunTool({"verify", "p.pcg"}, folder);
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(Has(verify.err, "Chunk 1 holds 1 bytes where its index entry says 2")) << verify.err;
    EXPECT_TRUE(Has(verify.err, ", chunk 1)")) << verify.err;
    const Outcome json = RunTool({"verify", "p.pcg", "--json"}, folder);
    EXPECT_TRUE(Has(json.out, "\"files\": 2")) << json.out;
    // Chunks are numbered from 0, so this is the second entry, \A\b.
    EXPECT_TRUE(Has(json.out, "\"chunk\": 1")) << json.out;
}

TEST(PcgTool, OutputThatCannotBeWrittenFailsTheRun)
{
    const std::string package = BuiltPackage().package.string();
    const fs::path errors = MakeTempFolder("toolfull") / "err.txt";
    for (const char* command : {"info", "list", "verify", "--help"}) {
        // Standard output must go to /dev/full, where each write fails for lack of space, so the
        // shell line is put together here. The "2>" empties the error file on each pass, so the
        // exact comparison sees one run only.
        const std::string line = ShellQuote(CRATELOOM_PCGTOOL) + " " + command + " " + ShellQuote(package) +
                                 " >/dev/full 2>" + ShellQuote(errors.string());
        // std::system returns a wait status, not an exit code. WIFEXITED has to hold before
        // WEXITSTATUS means anything, and it also rules out death by a signal.
        const int raw = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << command;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << command;
        EXPECT_EQ(ReadFile(errors), "pcgtool: write error: No space left on device\n") << command;
    }
}

TEST(PcgTool, ExtractRefusesANameLeavingTheFolder)
{
    PackageMaker maker;
    maker.Add(u"\\A\\..\\..\\evil.txt", ToBytes("evil"));
    maker.AddScripts();
    const fs::path folder = MakeTempFolder("toolescape");
    maker.Write(folder / "p.pcg");
    // The target lies two folders deep so that an escape would still land inside the temporary
    // folder. From deep/out, \A\..\..\evil.txt leads to deep/evil.txt; the second check below
    // covers one level higher.
    const Outcome extract = RunTool({"extract", "p.pcg", "-C", "deep/out"}, folder);
    EXPECT_EQ(extract.status, 1);
    EXPECT_TRUE(Has(extract.err, "Refused to extract \"\\A\\..\\..\\evil.txt\"")) << extract.err;
    EXPECT_FALSE(fs::exists(folder / "deep" / "evil.txt"));
    EXPECT_FALSE(fs::exists(folder / "evil.txt"));
}

TEST(PcgTool, ExtractOfAPackageVerifyRejectsWritesNothing)
{
    for (const Damage& d : Damages()) {
        // Skipped are the name that verify accepts, the package that extracts well, the case that
        // needs an extra option, and the corrupt chunk. Damage inside a chunk is met only while
        // extracting, when earlier files may already be complete. The label is compared as a
        // std::string because comparing two char pointers would compare addresses.
        if (d.fault.empty() || d.extract != 1 || d.extra.size() > 0 || d.label == std::string("corrupt chunk"))
            continue;
        const fs::path folder = MakeTempFolder("toolnothing");
        WriteBytes(folder / "p.pcg", d.bytes);
        const Outcome extract = RunTool({"extract", "p.pcg", "-C", "out"}, folder);
        EXPECT_EQ(extract.status, 1) << d.label;
        // The target folder itself may have been created, as long as nothing is in it.
        EXPECT_TRUE(!fs::exists(folder / "out") || fs::is_empty(folder / "out")) << d.label;
        EXPECT_FALSE(Has(extract.out, "Extract ")) << d.label << ": " << extract.out;
    }
}

TEST(PcgTool, APipeOrAFolderIsRefusedAndNothingWaits)
{
    const fs::path folder = MakeTempFolder("toolfifo");
    testsupport::MakeFifo(folder / "pipe.pcg");
    fs::create_directory(folder / "folder.pcg");
    for (const char* name : {"pipe.pcg", "folder.pcg"}) {
        for (const char* command : {"info", "list", "verify", "extract"}) {
            std::vector<std::string> args = {command, name};
            if (std::string(command) == "extract")
                args.insert(args.end(), {"-C", "out"});
            Outcome outcome;
            // Opening a pipe for reading normally blocks until someone opens it for writing. The
            // run has no time limit of its own, so this wrapper is what notices a tool that waits.
            EXPECT_TRUE(testsupport::EndsWithoutAWriter(folder / "pipe.pcg", [&] { outcome = RunTool(args, folder); }))
                << command << " " << name;
            EXPECT_EQ(outcome.status, 1) << command << " " << name << ": " << outcome.err;
            EXPECT_TRUE(Has(outcome.err, "is not a regular file")) << command << " " << name << ": " << outcome.err;
        }
    }
}

// ---- usage ---------------------------------------------------------------------

TEST(PcgTool, UsageErrorsExitWithTwo)
{
    const std::string package = BuiltPackage().package.string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text; // in standard output for 0, standard error otherwise
    };
    // Several rows mark a boundary. 256 is the first key value out of range, while hexadecimal is
    // accepted. After "--" a leading dash belongs to the file name, so "-odd.pcg" fails as a
    // missing file with status 1, not as an unknown option with status 2.
    const std::vector<Case> cases = {
        {{}, 2, "no command given"},
        {{"frob", package}, 2, "unknown command 'frob'"},
        {{"info"}, 2, "no package given"},
        {{"info", package, "extra"}, 2, "unexpected argument 'extra'"},
        {{"info", package, "--chunks"}, 2, "does not apply to 'info'"},
        {{"list", package, "--scripts"}, 2, "does not apply to 'list'"},
        {{"extract", package, "-C"}, 2, "needs a value"},
        {{"extract", package, "--scripts", "--folder", "\\A\\"}, 2, "cannot be combined"},
        {{"verify", package, "--key", "256"}, 2, "from 0 to 255"},
        {{"verify", package, "--bogus"}, 2, "unknown option '--bogus'"},
        {{"--json", "info", package}, 2, "before the command"},
        {{"info", package, "--json=yes"}, 2, "option '--json' takes no value"},
        {{"extract", package, "-x"}, 2, "unknown option '-x'"},
        {{"info", "--", "-odd.pcg"}, 1, "pcgtool: -odd.pcg: Error opening pcg file"},
        {{"--help"}, 0, "Usage: pcgtool COMMAND PACKAGE"},
        {{"extract", "--help"}, 0, "Exit status:\n  0  success\n  1  a package fault, a file that cannot be read or"},
        {{"--version"}, 0, "pcgtool 14.1.0\n"},
        {{"info", "missing.pcg"},
         1,
         "pcgtool: missing.pcg: Error opening pcg file \"missing.pcg\": No such file or directory"},
        {{"verify", package, "--key", "0xA5"}, 0, "OK:"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunTool(c.args);
        std::string label;
        for (const auto& arg : c.args)
            label += arg + " ";
        EXPECT_EQ(outcome.status, c.status) << label << outcome.err;
        EXPECT_TRUE(Has(c.status == 0 ? outcome.out : outcome.err, c.text)) << label << outcome.out << outcome.err;
        // Each usage error also points to the help text; faults with status 1 are not checked for
        // it.
        if (c.status == 2) {
            EXPECT_TRUE(Has(outcome.err, "Try 'pcgtool --help'.")) << label;
        }
    }
}

} // namespace

namespace {

TEST(PcgTool, ControlCharactersFromAPackageNeverReachTheTerminal)
{
    PackageMaker maker;
    maker.properties.SetString(pcg::KEY_PACKNAME, u"Evil\x1b]0;title\x07", true);
    // The path below is split into two literals because a hex escape takes in every hex digit
    // after it: "\x9b31" would be read as one larger number, not as U+009B followed by "31".
    maker.Add(u"\\A\\x\x1b[2J\x9b"
              u"31m.txt",
              ToBytes("x"));
    maker.AddScripts();
    const fs::path folder = MakeTempFolder("toolcontrol");
    maker.Write(folder / "p.pcg");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"info", "p.pcg"}, {"list", "p.pcg"}, {"list", "p.pcg", "--chunks"}, {"extract", "p.pcg", "-C", "o"}}) {
        const Outcome outcome = RunTool(args, folder);
        EXPECT_EQ(outcome.status, 0) << args[0] << outcome.err;
        EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos) << args[0] << outcome.out;
        EXPECT_EQ(outcome.out.find('\x07'), std::string::npos) << args[0];
        // U+009B is a control character as well, and in UTF-8 it is the two bytes C2 9B. Looking
        // for the single byte 9B could also hit the inside of another character.
        EXPECT_EQ(outcome.out.find("\xC2\x9B"), std::string::npos) << args[0];
    }
    // Each control character turns into one "?", and the harmless rest of the sequence stays
    // readable.
    EXPECT_TRUE(Has(RunTool({"list", "p.pcg"}, folder).out, "\\A\\x?[2J?31m.txt"));
}

} // namespace

TEST(PcgTool, ListingAHugeIndexInASmallPackageTakesTimeInProportionToIt)
{
    // A package of a few kilobytes whose header inflates to 150,000
    // properties and 150,000 chunks, each chunk a file of its own. Listing
    // it looks up a stored time for every file: through the property
    // record's index that is linear; a scan per lookup took minutes.
    constexpr int kCount = 150000;
    std::u16string text = u"numpacks=" + platform::ToU16(std::int64_t{kCount});
    for (int i = 0; i < kCount; ++i)
        text += u";a=1";
    CMemBuf header;
    ASSERT_TRUE(header.Reserve(8 << 20)); // the buffer's fixed growth step would make this slow
    ASSERT_TRUE(header.PushWideString(text));
    // Offset and sizes are zero, so the files are empty and no data has to follow the header. The
    // replace-if-older flag is what makes list look for a stored time.
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(pcg::PushIndexEntry(header, pcg::CHUNK{0, 0, 0, model::FL_REPLACE_IF_OLDER}, u"\\a"));
    CMemBuf start;
    pcg::PREFIX prefix;
    ASSERT_EQ(pcg::StoreHeader(header, pcg::OPT_COMPRESS, start, prefix), PKG_OK);
    const fs::path folder = MakeTempFolder("hugeindex");
    const fs::path package = folder / "small.pcg";
    WriteBytes(package, Bytes(start.Data(), start.Data() + start.Length()));
    // Guards the premise of the test: if the package were large, a long run would prove nothing
    // about the cost of the index.
    ASSERT_LT(fs::file_size(package), 32u * 1024);

    // A run over 60 seconds is killed and returns 124, so slow lookups show up as a failed status.
    const Outcome listed = RunTool({"list", package.string()}, folder, 60);
    ASSERT_EQ(listed.status, 0) << listed.err;
    // One line per file and the header line.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), kCount + 1);
    const Outcome json = RunTool({"list", "--json", package.string()}, folder, 60);
    EXPECT_EQ(json.status, 0) << json.err;
}

TEST(PcgTool, PackagesOfEveryEncoderVerifyAndExtract)
{
    for (const ChunkCompressor compressor :
         {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_SMALLEST, ChunkCompressor::CHUNK_ZLIB9}) {
        // The name goes into the folder name too, so each encoder builds in a project folder of
        // its own and no package overwrites another.
        const std::string name = platform::ToUtf8(ChunkCompressorName(compressor));
        SCOPED_TRACE(name);
        DemoProject demo = MakeDemoProject("encoder-" + name, 3);
        CPackager packager(pcg::DEFAULT_SCRAMBLE_KEY);
        // The encoder has to be chosen before Build for it to apply to the chunks.
        packager.SetChunkCompressor(compressor);
        ASSERT_EQ(packager.Build(demo.project, nullptr), PKG_OK);
        ASSERT_EQ(packager.Wrap(demo.project, nullptr), PKG_OK);
        const fs::path package = demo.root / "built" / "demo.pcg";
        const Outcome verified = RunTool({"verify", package.string()}, demo.root);
        EXPECT_EQ(verified.status, 0) << verified.err;
        EXPECT_TRUE(Has(verified.out, "OK: 7 files")) << verified.out;
        const fs::path out = demo.root / "out";
        fs::create_directories(out);
        const Outcome extracted = RunTool({"extract", package.string(), "-C", out.string()}, demo.root);
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        // The content is compared with freshly generated bytes, not with the source file, so a
        // source changed during the build would be noticed too.
        EXPECT_EQ(ReadBytes(out / "Program Files" / "App" / "exact.bin"), PatternBytes(128000, 11));
        EXPECT_EQ(ReadBytes(out / "Data" / "older.bin"), PatternBytes(130000, 12));
    }
}

// A package built from a cold, a warm and a damaged chunk cache is the one a
// build without the cache writes, and each passes verify.
TEST(PcgTool, VerifyPassesOnPackagesBuiltFromTheChunkCache)
{
    const DemoProject demo = MakeDemoProject("toolcache", 3);
    const fs::path cache = demo.root / "cache";
    const auto build = [&demo, &cache](std::uint64_t cacheBytes) {
        // Each build works on a copy, so nothing that Build or Wrap changes in the project can
        // carry over and make the packages differ.
        model::CProject project = demo.project;
        CPackager packager(pcg::DEFAULT_SCRAMBLE_KEY);
        packager.SetChunkCache(cache, cacheBytes);
        // The lambda returns a value, so the ASSERT macros, which return nothing, cannot be used
        // in it.
        EXPECT_EQ(packager.Build(project, nullptr), PKG_OK);
        EXPECT_EQ(packager.Wrap(project, nullptr), PKG_OK);
        const fs::path package = demo.root / "built" / "demo.pcg";
        const Outcome verify = RunTool({"verify", package.string()});
        EXPECT_EQ(verify.status, 0) << verify.err;
        EXPECT_TRUE(Has(verify.out, "OK: 7 files in 10 chunks")) << verify.out;
        return testsupport::TakeFile(package);
    };
    // The order matters: the build without the cache gives the reference, the next one fills the
    // empty cache, and the third finds it filled.
    const std::string clean = build(0);
    const std::string cold = build(std::uint64_t{16} << 20);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(cache))
        if (entry.is_regular_file() && entry.path().filename() != "usage")
            files.push_back(entry.path());
    // Without cached files the warm and damaged builds would repeat the cold one and the
    // comparisons would pass without testing anything.
    ASSERT_FALSE(files.empty());
    const std::string warm = build(std::uint64_t{16} << 20);
    for (const fs::path& file : files) {
        std::string bytes = ReadFile(file);
        // Only the lowest bit of the last byte changes, so length and beginning stay right and the
        // damage can be found only by checking the content.
        bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
        WriteFile(file, bytes);
    }
    const std::string damaged = build(std::uint64_t{16} << 20);
    // Plain == inside EXPECT_TRUE keeps a failure from printing two whole binary packages.
    EXPECT_TRUE(cold == clean);
    EXPECT_TRUE(warm == clean);
    EXPECT_TRUE(damaged == clean);
}
