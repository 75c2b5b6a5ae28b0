/*
 * Tests the pcgtool program and the batch build from outside, by exit status, printed text and the
 * files they leave. Packages come from three sources: projects written to disk and built by the
 * batch program, demo projects built in-process with CPackager, and packages put together entry by
 * entry with PackageMaker. The round trip tests unpack a package as a project, build that and
 * expect the same bytes. The diff and unpack tests change or damage a known package and check what
 * is reported. Each test works in its own folder from MakeTempFolder.
 */
#include "CabFixture.h"
#include "PackageMaker.h"

#include "model/Catalogue.h"
#include "model/FileKinds.h"
#include "model/ProjectFile.h"
#include "packager/build/Packager.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/RunProgram.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Relative arguments count from folder, because RunProgram changes into it first. A test that
// passes bare names such as "before.pcg" has to give the folder that holds them.
Outcome Pcgtool(const std::vector<std::string>& args, const fs::path& folder = SandboxRoot())
{
    return RunProgram(CRATELOOM_PCGTOOL, args, folder);
}

// The batch build: builds and wraps into the project's output folder.
Outcome Batch(const fs::path& project)
{
    return RunProgram(CRATELOOM_BINARY, {"-b", project.filename().string()}, project.parent_path());
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The outcome of each step in the order they run. After a failed unpack, build and diff keep their
// status of -1 and rebuilt stays empty, so unpack has to be checked first.
struct RoundTrip {
    Outcome unpack;
    Outcome build;
    Outcome diff;
    fs::path rebuilt;
};

// Unpacks `package` as a project, builds that, and compares the two packages.
RoundTrip RoundTripOf(const fs::path& package)
{
    RoundTrip trip;
    const fs::path folder = MakeTempFolder("unpacked") / "project";
    trip.unpack = Pcgtool({"unpack", package.string(), "-C", folder.string(), "--project"});
    if (trip.unpack.status != 0)
        return trip;
    // The unpacked project is named after the package: Demo.pcg gives Demo.vtp. The extension is
    // replaced on the temporary that filename() returns, so package itself does not change.
    trip.build = Batch(folder / package.filename().replace_extension(".vtp"));
    trip.rebuilt = folder / "built" / package.filename();
    // Runs even when the build failed. ExpectFaithful looks at the build's status before it looks
    // at this one.
    trip.diff = Pcgtool({"diff", package.string(), trip.rebuilt.string()});
    return trip;
}

// What a faithful round trip gives: no note that something could not be
// told, the same content, and, built with the same encoder, the same bytes.
void ExpectFaithful(const RoundTrip& trip, const fs::path& package)
{
    // A failed ASSERT leaves only this function. The calling test goes on, so one platform's
    // failure here does not keep the later platforms from being tried.
    ASSERT_EQ(trip.unpack.status, 0) << trip.unpack.err;
    // These three phrases are pieces of the notes unpack prints when the project cannot express
    // something in the package. Unpack still ends with status 0 then, so only the text tells.
    EXPECT_FALSE(Has(trip.unpack.out, "do not give")) << trip.unpack.out;
    EXPECT_FALSE(Has(trip.unpack.out, "no kind and command")) << trip.unpack.out;
    EXPECT_FALSE(Has(trip.unpack.out, "cannot name")) << trip.unpack.out;
    ASSERT_EQ(trip.build.status, 0) << trip.build.out << trip.build.err;
    EXPECT_EQ(trip.diff.status, 0) << trip.diff.out << trip.diff.err;
    EXPECT_EQ(trip.diff.out, "The packages carry the same content.\n");
    // Compared inside EXPECT_TRUE, so that a failure prints the short message instead of two whole
    // binary packages.
    EXPECT_TRUE(ReadFile(package) == ReadFile(trip.rebuilt)) << "the rebuilt package has other bytes";
}

TEST(PackageRoundTrip, TheExampleBuildsTheSamePackageAgain)
{
    // The build writes its output below the project's folder, so the example is built in a copy
    // and its source folder stays as it was.
    const fs::path example = MakeTempFolder("example") / "demo";
    fs::copy(CRATELOOM_EXAMPLE, example, fs::copy_options::recursive);
    const Outcome built = Batch(example / "Demo.vtp");
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const fs::path package = example / "built" / "Demo.pcg";
    const RoundTrip trip = RoundTripOf(package);
    ExpectFaithful(trip, package);
    // Device folders where the names collide, and the command format told
    // back from the main script.
    EXPECT_TRUE(Has(trip.unpack.out, "Write files/DemoApp.exe  (\\Program Files\\Demo\\DemoApp.exe)"));
    // Equal bytes need the counters as they stood before the build, since building counts on from
    // what the project states.
    EXPECT_TRUE(Has(trip.unpack.out, "counters: Wrap 0, Build 0"));
    // Two steps up from built/Demo.pcg is the unpacked project's folder, where its Demo.vtp lies.
    EXPECT_TRUE(Has(ReadFile(trip.rebuilt.parent_path().parent_path() / "Demo.vtp"), "Params=%file% /install"));
}

// ---- every platform, kind and flag ----------------------------------------

struct KindFile {
    std::uint8_t kind;
    std::string name; // a file name of that kind
};

// Unpack compares an entry's kind with its file name, so each name here has to be one that leads
// to its kind. Two kinds appear twice, because quite different names lead to them. The tests walk
// the list by index modulo its size, so entries can be added freely.
const std::vector<KindFile>& KindFiles()
{
    static const std::vector<KindFile> kinds = {
        {model::KIND_OTHER, "notes.txt"},      {model::KIND_CAB, "fake.cab"},
        {model::KIND_CMD, "run.cmd"},          {model::KIND_REG, "keys.reg"},
        {model::KIND_EXE, "app.exe"},          {model::KIND_DEVICE_CONFIG, "ITCSSConfig.xml"},
        {model::KIND_EXM, "deviceconfig.exm"}, {model::KIND_EXM, "tool.exm"},
        {model::KIND_UPGRADE, "os.upg"},       {model::KIND_UPGRADE, "fw.bin"},
        {model::KIND_XML, "set.xml"},          {model::KIND_LNK, "go.lnk"},
        {model::KIND_APK, "app.apk"},
    };
    return kinds;
}

// Every copy rule with every set of the other entry flags.
std::vector<std::uint32_t> FlagCombinations()
{
    std::vector<std::uint32_t> flags;
    // Each result takes exactly one of these. The rules are alternatives, unlike the options
    // below, which combine freely.
    const std::uint32_t rules[] = {model::FL_FORCE_COPY, model::FL_COPY_IF_NOT_EXIST, model::FL_REPLACE_IF_OLDER};
    const std::uint32_t options[] = {model::FL_NO_UNINSTALL, model::FL_AUTO_EXECUTE, model::FL_WAIT,
                                     model::FL_USER_UNINSTALL};
    for (const std::uint32_t rule : rules)
        for (unsigned set = 0; set < 16; ++set) {
            // The bits of set pick the options: set 5 is binary 0101, so bits 0 and 2 add
            // FL_NO_UNINSTALL and FL_WAIT to the rule. Three rules with 16 sets each give 48
            // values.
            std::uint32_t combined = rule;
            for (unsigned bit = 0; bit < 4; ++bit)
                if (set & (1u << bit))
                    combined |= options[bit];
            flags.push_back(combined);
        }
    return flags;
}

// Keeps a project in memory and its source files on disk in step until Build writes the project
// file and runs the batch program on it. Entries keep the order of the Add calls, and that order
// also gives them their numbers in the project file. The project member is public, so a test can
// fill in the general fields itself.
class CTestProject final {
public:
    explicit CTestProject(const std::string& hint) : m_root(MakeTempFolder(hint) / "original") {}

    void Add(const std::string& source, std::string_view bytes, std::u16string destDir, std::u16string fileName,
             std::uint32_t flags, std::uint8_t kind, std::u16string params = {}, std::u16string uninst = {})
    {
        WriteFile(m_root / "src" / source, bytes);
        model::FILELIST entry;
        entry.Type = kind;
        // Relative to the project's folder, unlike the full path the bytes were written to one
        // step earlier.
        entry.Src = platform::FromUtf8("src/" + source);
        entry.DestDir = destDir;
        entry.FileName = fileName;
        entry.Flags = flags;
        entry.Params = params;
        entry.Uninst = uninst;
        project.Files.push_back(entry);
    }
    void AddScript(std::uint8_t kind, std::u16string_view text)
    {
        // This entry has no source and is dropped again. It is made only to learn the file name
        // that belongs to the script kind.
        const std::string name = platform::ToUtf8(model::MakeScriptEntry(u"", kind).FileName.str());
        // The script is stored as UTF-16 with its byte order mark, so the round trip also covers
        // scripts that are not plain bytes.
        WriteFile(m_root / "scripts" / name, "\xFF\xFE" + Utf16LeBytes(text));
        project.AddScript(platform::FromUtf8("scripts/" + name), kind);
    }
    const fs::path& Root() const { return m_root; }

    // Writes the project and builds it; the package, or nothing on failure.
    fs::path Build()
    {
        project.File = u"rt.pcg";
        project.BuildDir = u"checked/";
        project.WrapDir = u"built/";
        const fs::path file = m_root / "rt.vtp";
        // An EXPECT, since gtest's ASSERT macros return without a value and this function has to
        // return a path.
        EXPECT_TRUE(model::WriteProjectFile(file, project));
        // The writer gives every entry a device folder; a path without one
        // is what names a file without a folder in the package.
        int number = 0;
        // The number goes up for skipped entries too, as the keys count every entry from 1. In the
        // platform test loose.exe comes after 48 flag entries and two more files, so its key is
        // File51Path.
        for (const model::FILELIST& entry : project.Files) {
            ++number;
            if (entry.DestDir.str().empty())
                platform::WritePrivateProfileString(file, model::PROJECT_SECTION_FILES,
                                                    u"File" + platform::ToU16(number) + u"Path", entry.FileName.str());
        }
        const Outcome built = Batch(file);
        EXPECT_EQ(built.status, 0) << built.out << built.err;
        // The empty path tells the caller that there is nothing to unpack, and the caller has to
        // check for it.
        return built.status == 0 ? m_root / "built" / "rt.pcg" : fs::path();
    }

    model::CProject project;

private:
    fs::path m_root;
};

// Derives nearly every general field from variant, so that the projects differ from one another
// yet are the same on each run. Variant 3, for example, sets PACKAGE_TYPE_NO_MEMORY_CHECK because
// it is odd, turns the prompt on because it divides by 3, and gives a timeout of 13, an extra size
// of 3072 and a Wrap counter of 3.
void DescribeTargets(model::CProject& project, const model::CatalogueEntry& platform, unsigned variant)
{
    const auto processors = model::Processors();
    // Wraps around when there are more platforms than processors. The list must not be empty.
    const model::CatalogueEntry& processor = processors[variant % processors.size()];
    project.Name = u"Round Trip " + platform::ToU16(variant);
    project.VersionStr = u"2.7";
    project.CommentStr = u"Every kind and flag";
    project.VendorName = u"Tarvik";
    project.Platform = platform.shortName;
    project.PlatformType = platform.code;
    project.Processor = processor.shortName;
    project.ProcessorType = processor.code;
    project.Osver = u"4.2-6.5";
    project.Type = variant % 2 ? model::PACKAGE_TYPE_NO_MEMORY_CHECK : 0;
    project.Prompt = variant % 3 == 0;
    project.PromptMsg = u"Install the round trip?";
    project.PromptTimeout = 10 + variant;
    project.ExtraSize = 1024 * variant;
    project.Wrap = variant;
    // Goes through the values 0 to 3, one for each on and off pair of the two storage options.
    // Variants start at 1, so the order is 1, 2, 3, 0, and four platforms are enough to meet them
    // all.
    project.Options = static_cast<std::uint8_t>(variant % 4);
}

// One project per platform: every flag combination on every kind in turn,
// with command formats and uninstall commands of every form, and the odd
// files (empty, exactly two pieces, without a device folder, the same name
// in two folders, a real cabinet; the same device path twice is refused by
// the build, so no project gives such a package), the four
// optional scripts, and each pair of the compression and scrambling options.
TEST(PackageRoundTrip, EveryPlatformKindAndFlagBuildsTheSamePackageAgain)
{
    // No command at all, the placeholder bare, the placeholder in quotes, a command without any
    // placeholder, and the %s spelling. Unpack has to find each form again from the main script
    // alone.
    const std::u16string formats[] = {u"", u"%file% /s", u"\"%file%\" -x", u"helper.exe /q", u"%s -y"};
    // The leading blanks of the second command are intended: they have to come back unchanged for
    // the bytes to match.
    const std::u16string uninstalls[] = {u"", u"  Uninstall /x", u"remove.exe"};
    const std::vector<std::uint32_t> flags = FlagCombinations();
    unsigned variant = 0;
    for (const model::CatalogueEntry& target : model::Platforms()) {
        SCOPED_TRACE(platform::ToUtf8(target.displayName));
        CTestProject project("platform");
        // Counted up before use, so the first project is variant 1. The same value shifts the
        // kinds and seeds the random bytes further down.
        DescribeTargets(project.project, target, ++variant);
        for (std::size_t i = 0; i < flags.size(); ++i) {
            // The shift by variant gives a flag set another kind on each platform. Entry 0 takes
            // index 1, fake.cab, in the first project and index 2, run.cmd, in the second.
            const KindFile& kind = KindFiles()[(i + variant) % KindFiles().size()];
            std::uint32_t entryFlags = flags[i];
            if (target.code == model::PLATFORM_ANDROID)
                entryFlags &= ~model::FL_RESERVED_40;
            // The index in the source name and in the device folder keeps repeated names apart. In
            // the first project app.exe comes up for entries 3 and 16, which become \Dir3\app.exe
            // and \Dir16\app.exe. The five formats and three uninstall commands share no factor,
            // so the 48 entries meet all 15 pairs.
            project.Add(std::to_string(i) + "-" + kind.name, "bytes of entry " + std::to_string(i),
                        u"\\Dir" + platform::ToU16(static_cast<std::int64_t>(i)) + u"\\", platform::FromUtf8(kind.name),
                        entryFlags, kind.kind, formats[i % std::size(formats)], uninstalls[i % std::size(uninstalls)]);
            // These entries carry their source's time into the package. Each gets a fixed time of
            // its own, one unit of 100 nanoseconds after the last, so a time rounded to seconds on
            // its way through unpack would show up as other bytes.
            if (entryFlags & model::FL_REPLACE_IF_OLDER)
                platform::SetModificationTime(project.Root() / "src" / (std::to_string(i) + "-" + kind.name),
                                              132500000000000000ULL + i);
        }
        project.Add("empty.dat", "", u"\\Windows\\", u"empty.dat", model::FL_FORCE_COPY, model::KIND_OTHER);
        // 128000 bytes fill two pieces of 64000 with nothing left over, the edge between two
        // pieces and three. Random bytes do not compress, so the stored pieces stay large as well.
        project.Add("exact.bin", RandomBytes(128000, variant), u"\\Data\\", u"exact.bin", model::FL_NO_UNINSTALL,
                    model::KIND_OTHER);
        // The empty folder is what Build looks for when it rewrites the entry's path in the
        // project file.
        project.Add("loose.exe", "no folder", u"", u"loose.exe", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE,
                    model::KIND_EXE);
        // Both entries have the same file name on the device, so unpack has to keep their folders
        // apart. The contents differ, so a mix-up would change the bytes.
        project.Add("a1.txt", "first a", u"\\A\\", u"same.txt", model::FL_FORCE_COPY, model::KIND_OTHER);
        project.Add("a2.txt", "second a", u"\\B\\", u"same.txt", model::FL_FORCE_COPY, model::KIND_OTHER);
        // A real cabinet needs the gcab tool. Where it is absent the test runs without these two
        // entries instead of failing.
        if (cabfixture::HaveGcab()) {
            const fs::path cab = cabfixture::MakeCab(MakeTempFolder("cab"), "tool.cab",
                                                     {{"_setup.000", cabfixture::SetupMember("Tool", "Acme")}});
            project.Add("tool.cab", ReadFile(cab), u"\\Temp\\", u"tool.cab",
                        model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE, model::KIND_CAB);
            // The same bytes under a second name, this time with an uninstall command of its own.
            // The quotes inside the command have to survive the project file.
            project.Add("tool2.cab", ReadFile(cab), u"\\Temp\\", u"tool2.cab",
                        model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE, model::KIND_CAB, u"", u"uninstall /w \"Tool\"");
        }
        // Each script's text holds its own file name, so two scripts that changed places would be
        // noticed.
        for (const std::uint8_t kind : model::ScriptKindsInDialogOrder())
            project.AddScript(kind, u"echo " + std::u16string(model::ScriptFileName(kind)) + u"\r\n");

        const fs::path package = project.Build();
        // Ends the whole test, unlike a failure in ExpectFaithful: the remaining platforms are not
        // tried once a build fails.
        ASSERT_FALSE(package.empty());
        ExpectFaithful(RoundTripOf(package), package);
    }
}

// A package that was only built, never wrapped, holds no sizes: the project
// states the build before it, which the packager builds again.
TEST(PackageRoundTrip, ACheckPackageBuildsAgainWithoutAWrap)
{
    DemoProject demo = MakeDemoProject("check", packager::pcg::OPT_COMPRESS);
    // Any value above zero would do. It shows that unpack carries the real counter and does not
    // fall back to zero.
    demo.project.Build = 6;
    packager::CPackager packager(packager::pcg::DEFAULT_SCRAMBLE_KEY);
    // Build alone leaves the package in "checked". BuildAndWrap would also give one in "built",
    // with the sizes filled in.
    ASSERT_EQ(packager.Build(demo.project, nullptr), packager::PKG_OK);
    const fs::path package = demo.root / "checked" / "demo.pcg";

    const fs::path folder = MakeTempFolder("check-unpacked") / "project";
    const Outcome unpack = Pcgtool({"unpack", package.string(), "-C", folder.string(), "--project"});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_TRUE(Has(unpack.out, "counters: Wrap 0, Build 6, so that a build without a wrap")) << unpack.out;
    EXPECT_TRUE(Has(unpack.out, "extra space: 0")) << unpack.out;

    // Read and built in-process, because the batch program wraps as well and would turn this into
    // another kind of package.
    model::CProject rebuilt;
    ASSERT_TRUE(model::ReadProjectFile(folder / "demo.vtp", rebuilt));
    packager::CPackager again(packager::pcg::DEFAULT_SCRAMBLE_KEY);
    // The unpacked project names its sources relative to its own folder, so the packager has to
    // know that folder before it builds.
    again.SetProjectFolder(platform::FromFsPath(folder));
    fs::create_directories(folder / "checked");
    ASSERT_EQ(again.Build(rebuilt, nullptr), packager::PKG_OK) << platform::ToUtf8(again.LastErrorText());
    const Outcome diff = Pcgtool({"diff", package.string(), (folder / "checked" / "demo.pcg").string()});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    EXPECT_EQ(ReadFile(package), ReadFile(folder / "checked" / "demo.pcg"));
}

// ---- diff -----------------------------------------------------------------

// Another encoder, or other storage options, store the same content in other
// bytes: the packages carry the same content.
TEST(PackageDiff, OtherEncodersAndOptionsCarryTheSameContent)
{
    struct Build {
        packager::ChunkCompressor compressor;
        std::uint8_t options;
    };
    std::vector<fs::path> packages;
    // The first two differ only in the encoder. The third changes the encoder and also switches
    // both storage options off.
    for (const Build build :
         {Build{packager::ChunkCompressor::CHUNK_DEFAULT, 3}, Build{packager::ChunkCompressor::CHUNK_SMALLEST, 3},
          Build{packager::ChunkCompressor::CHUNK_ZLIB9, 0}}) {
        DemoProject demo = MakeDemoProject("encoder", build.options);
        packager::CPackager packager(packager::pcg::DEFAULT_SCRAMBLE_KEY);
        packager.SetChunkCompressor(build.compressor);
        ASSERT_EQ(packager.BuildAndWrap(demo.project, nullptr), packager::PKG_OK);
        packages.push_back(demo.root / "built" / "demo.pcg");
    }
    for (std::size_t i = 1; i < packages.size(); ++i) {
        // Makes sure that the packages really differ in bytes. Without this the verdict of the
        // same content below would prove nothing.
        EXPECT_NE(ReadFile(packages[0]), ReadFile(packages[i]));
        const Outcome diff = Pcgtool({"diff", packages[0].string(), packages[i].string()});
        EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
        EXPECT_TRUE(Has(diff.out, "  package size: ")) << diff.out;
        // Tested at the end of the output, since diff lists the differences it does not count,
        // such as the size, before its verdict.
        EXPECT_TRUE(diff.out.ends_with("The packages carry the same content.\n")) << diff.out;
    }
}

// The common starting point of the diff tests. Their changes pick files by index, so the order
// matters: a.txt is 0, b.txt is 1, the script prei.cmd is 2, and the main script given to
// AddScripts comes last. A file added here shifts those indexes and the expected report texts with
// them.
PackageMaker BasePackage()
{
    PackageMaker maker;
    maker.properties.SetString(packager::pcg::KEY_COMMENT, u"base", true);
    maker.Add(u"\\Windows\\a.txt", ToBytes("aaaaaaaaaa"), model::FL_FORCE_COPY);
    maker.Add(u"\\Windows\\b.txt", ToBytes("bbbbbbbbbb"), model::FL_REPLACE_IF_OLDER);
    maker.Add(u"|\\prei.cmd", ToBytes("echo one\r\necho two\r\n"), model::FL_SCRIPT);
    // The key takes the file's index counted from zero, so this is the time of b.txt, the entry
    // that is replaced only if older.
    maker.properties.SetInt64(packager::pcg::FileTimeKey(1), 132500000000000000LL);
    maker.AddScripts("installpackage\r\nstart \\Windows\\a.txt");
    return maker;
}

TEST(PackageDiff, TellsWhatDiffersAndCountsOnlyWhatThePackageCarries)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing. Each one
        // changes a fresh base package, so no case sees the changes of another.
        void (*change)(PackageMaker&);
        int status;
        std::vector<std::string> texts; // in the report
    };
    const std::vector<Case> cases = {
        {"nothing", [](PackageMaker&) {}, 0, {"The packages carry the same content.\n"}},
        {"an information field",
         [](PackageMaker& m) { m.properties.SetString(packager::pcg::KEY_COMMENT, u"new", true); },
         1,
         {"Information:\n  comment: \"base\" -> \"new\"\n", "1 difference.\n"}},
        {"a field only one has",
         [](PackageMaker& m) { m.properties.SetString(packager::pcg::KEY_VENDORNAME, u"Acme", true); },
         1,
         {"  vendorname: (absent) -> \"Acme\"\n"}},
        {"the content at the same size",
         [](PackageMaker& m) { m.files[0].data = ToBytes("aaaaaXaaaa"); },
         1,
         {"  ~ \\Windows\\a.txt: content (10 -> 10 bytes)\n"}},
        {"the copy rule",
         [](PackageMaker& m) { m.files[0].flags = model::FL_COPY_IF_NOT_EXIST | model::FL_AUTO_EXECUTE; },
         1,
         {"  ~ \\Windows\\a.txt: copy rules and flags: force copy -> copy if not exist, auto execute\n"}},
        {"a file added",
         [](PackageMaker& m) {
             // Put in behind b.txt, so that b.txt keeps index 1 and with it the stored time kept
             // under that index.
             m.files.insert(m.files.begin() + 2, {u"\\Temp\\new.txt", ToBytes("new"), 1});
         },
         1,
         {"Files added:\n  + \\Temp\\new.txt  (3 bytes, force copy)\n"}},
        {"a file removed",
         [](PackageMaker& m) { m.files.erase(m.files.begin()); },
         1,
         {"Files removed:\n  - \\Windows\\a.txt  (10 bytes, force copy)\n"}},
        {"the order", [](PackageMaker& m) { std::swap(m.files[0], m.files[1]); }, 1, {"in another order"}},
        {"the second of a path carried twice",
         [](PackageMaker& m) {
             // Files are paired by path and by how often the path has come before. The first a.txt
             // therefore matches the one in the base package, and only this second one, with its 6
             // bytes, counts as added.
             m.files.insert(m.files.begin() + 1, {u"\\Windows\\a.txt", ToBytes("second"), 1});
         },
         1,
         {"Files added:\n  + \\Windows\\a.txt  (6 bytes, force copy)\n"}},
        {"a script's line",
         [](PackageMaker& m) { m.files[2].data = ToBytes("echo one\r\necho 2\r\n"); },
         1,
         {"--- before.pcg |\\prei.cmd\n+++ after.pcg |\\prei.cmd\n@@ -1,2 +1,2 @@\n echo one\n-echo two\n+echo 2\n"}},
        {"a line of a script in UTF-16",
         [](PackageMaker& m) {
             // The script changes its encoding as well as its second line. Only that line may be
             // reported, which shows that diff decodes both scripts before it compares them.
             m.files[2].data = ToBytes("\xFF\xFE" + Utf16LeBytes(u"echo one\r\necho zwei \u00FC\r\n"));
         },
         1,
         {"@@ -1,2 +1,2 @@\n echo one\n-echo two\n+echo zwei \u00FC\n"}},
        {"a generated script's line",
         [](PackageMaker& m) { m.files.back().data = ToBytes("installpackage\r\nstart /wait \\Windows\\a.txt"); },
         1,
         {"-start \\Windows\\a.txt\n+start /wait \\Windows\\a.txt\n"}},
        {"the counters, the stored time and the storage",
         [](PackageMaker& m) {
             // All three changes are listed, yet the status stays 0. OPT_SCRAMBLE alone also
             // switches compression off, hence the line that goes from "yes" to "no".
             m.properties.SetUInt(packager::pcg::KEY_WRAPVER, 5);
             m.properties.SetInt64(packager::pcg::FileTimeKey(1), 132600000000000000LL);
             m.options = packager::pcg::OPT_SCRAMBLE;
         },
         0,
         {"Not counted", "  wrapver: \"1\" -> \"5\"\n",
          "  stored time of \\Windows\\b.txt: 2020-11-16 11:33:20 UTC -> ", "  compressed: \"yes\" -> \"no\"\n",
          "The packages carry the same content.\n"}},
    };
    const fs::path folder = MakeTempFolder("diff");
    // Written once for all cases, while after.pcg is overwritten by each.
    BasePackage().Write(folder / "before.pcg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageMaker after = BasePackage();
        c.change(after);
        after.Write(folder / "after.pcg");
        // Run inside the folder with bare names, because the report repeats the names as given, as
        // in "--- before.pcg |\prei.cmd".
        const Outcome diff = Pcgtool({"diff", "before.pcg", "after.pcg"}, folder);
        EXPECT_EQ(diff.status, c.status) << diff.out << diff.err;
        for (const std::string& text : c.texts)
            EXPECT_TRUE(Has(diff.out, text)) << text << "\n---\n" << diff.out;
    }
}

TEST(PackageDiff, JsonCarriesTheSameFindings)
{
    const fs::path folder = MakeTempFolder("diff-json");
    BasePackage().Write(folder / "before.pcg");
    PackageMaker after = BasePackage();
    // One letter changes and the size stays 10, so only a comparison of the bytes can find it.
    after.files[0].data = ToBytes("aaaaaXaaaa");
    // A counter is reported but not counted. The content change above is what makes the status 1.
    after.properties.SetUInt(packager::pcg::KEY_BUILDVER, 3);
    after.Write(folder / "after.pcg");
    const Outcome diff = Pcgtool({"diff", "before.pcg", "after.pcg", "--json"}, folder);
    EXPECT_EQ(diff.status, 1) << diff.err;
    // camelCase keys, as every other JSON the programs write (the manual page says so).
    EXPECT_TRUE(Has(diff.out, "\"sameContent\": false")) << diff.out;
    // Looks for any key with an underscore, such as "same_content".
    EXPECT_FALSE(std::regex_search(diff.out, std::regex("\"[a-z]+_[a-z_]*\": "))) << diff.out;
    // JSON doubles each backslash and the C++ literal doubles it once more, so four here stand for
    // one in the path. The text also fixes the line break and the indent between the two keys.
    EXPECT_TRUE(Has(diff.out, "\"path\": \"\\\\Windows\\\\a.txt\",\n      \"content\": true")) << diff.out;
    // Counters come as strings, in the same form as in the text report.
    EXPECT_TRUE(Has(diff.out, "\"what\": \"buildver\",\n        \"before\": \"0\",\n        \"after\": \"3\""))
        << diff.out;
}

// A package that cannot be read is exit status 2 for diff, as for cmp, and
// unpack writes nothing of it.
TEST(PackageDiff, DamagedPackagesAreNamedAndUnpackWritesNothing)
{
    const fs::path folder = MakeTempFolder("damaged");
    const Bytes good = BasePackage().Make();
    WriteBytes(folder / "good.pcg", good);
    struct Damage {
        const char* name;
        Bytes bytes;
    };
    Bytes flipped = good;
    // The length stays right and all that comes before is whole, so the damage shows only when the
    // last chunk is read.
    flipped.back() ^= 0x5A; // inside the last chunk's stream
    Bytes foreign = good;
    foreign[0] = 3;
    // Half a package, one with its last byte changed, one with its first byte changed, and a file
    // of no bytes at all.
    const std::vector<Damage> damaged = {
        {"truncated.pcg", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"flipped.pcg", flipped},
        {"foreign.pcg", foreign},
        {"empty.pcg", {}},
    };
    for (const Damage& d : damaged) {
        SCOPED_TRACE(d.name);
        WriteBytes(folder / d.name, d.bytes);
        // The damaged package is given once as the second and once as the first operand. The
        // message has to name that one each time, not simply the first.
        for (const auto& args : {std::vector<std::string>{"diff", "good.pcg", d.name},
                                 std::vector<std::string>{"diff", d.name, "good.pcg"}}) {
            const Outcome diff = Pcgtool(args, folder);
            EXPECT_EQ(diff.status, 2) << diff.out;
            EXPECT_TRUE(Has(diff.err, std::string("pcgtool: ") + d.name + ": ")) << diff.err;
        }
        const Outcome unpack = Pcgtool({"unpack", d.name, "-C", "out", "--project"}, folder);
        EXPECT_EQ(unpack.status, 1);
        // Since the folder is never made, every round can use the name "out" again.
        EXPECT_FALSE(fs::exists(folder / "out"));
    }
    // A missing file, and further down a missing operand, count as trouble too: status 1 is kept
    // for packages that were read and differ.
    EXPECT_EQ(Pcgtool({"diff", "good.pcg", "missing.pcg"}, folder).status, 2);
    // Output that cannot be written leaves the answer open: trouble, not "they differ".
    EXPECT_EQ(RunProgram("/bin/sh",
                         {"-c", std::string("'") + CRATELOOM_PCGTOOL + "' diff good.pcg good.pcg >/dev/full"}, folder)
                  .status,
              2);
    EXPECT_EQ(Pcgtool({"diff", "good.pcg"}, folder).status, 2);
}

// ---- unpack ---------------------------------------------------------------

TEST(PackageUnpack, KeepsDeviceFoldersApartAndEverythingInsideTheFolder)
{
    // Each path tries one rule: two names that differ only in case, a device path carried twice,
    // one that climbs out with "..", one without a device folder, and one with characters that do
    // not suit a file name.
    PackageMaker maker;
    maker.Add(u"\\A\\x.txt", ToBytes("A x"), model::FL_FORCE_COPY);
    maker.Add(u"\\B\\X.TXT", ToBytes("B x"), model::FL_FORCE_COPY);
    maker.Add(u"\\A\\x.txt", ToBytes("A x again"), model::FL_FORCE_COPY);
    maker.Add(u"\\..\\..\\climb.txt", ToBytes("climb"), model::FL_FORCE_COPY);
    maker.Add(u"*\\loose.txt", ToBytes("loose"), model::FL_FORCE_COPY);
    maker.Add(u"\\C\\odd:na*me.txt", ToBytes("odd"), model::FL_FORCE_COPY);
    maker.Add(u"|\\posti.cmd", ToBytes("echo"), model::FL_SCRIPT);
    maker.AddScripts();
    const fs::path root = MakeTempFolder("places");
    maker.Write(root / "places.pcg");

    const Outcome unpack = Pcgtool({"unpack", "places.pcg", "-C", "out", "--project"}, root);
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // In the order of the entries, which the indexes further down rely on. The x.txt names collide
    // when case is ignored, so they keep their device folders, and the repeated path moves into a
    // numbered folder. Names that occur once lie directly in "files", the ".." steps are dropped,
    // and the colon and star become underscores.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"files/A/x.txt", "A x"},      {"files/B/X.TXT", "B x"},     {"files/2/A/x.txt", "A x again"},
        {"files/climb.txt", "climb"},  {"files/loose.txt", "loose"}, {"files/odd_na_me.txt", "odd"},
        {"scripts/posti.cmd", "echo"},
    };
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "out"))
        files += entry.is_regular_file() ? 1 : 0;
    // Seven files and places.vtp make 8. The scripts added by AddScripts are not written out, as a
    // build generates them again.
    EXPECT_EQ(files, expected.size() + 1); // and the project
    for (const auto& [place, bytes] : expected)
        EXPECT_EQ(ReadFile(root / "out" / place), bytes) << place;
    EXPECT_TRUE(fs::exists(root / "out" / "places.vtp"));
    // Followed literally from out/files, the two ".." steps would end exactly here.
    EXPECT_FALSE(fs::exists(root / "climb.txt"));

    // The project names each file by its device path, the one without a
    // folder as the package does.
    model::CProject project;
    ASSERT_TRUE(model::ReadProjectFile(root / "out" / "places.vtp", project));
    ASSERT_EQ(project.Files.size(), expected.size());
    auto entry = project.Files.begin();
    // Only the place on disk was changed. The entry keeps the device path as the package has it,
    // dots included.
    EXPECT_EQ(platform::ToUtf8(model::DevicePathOf(*std::next(entry, 3))), "\\..\\..\\climb.txt");
    // The "*" in front of loose.txt stands for no folder and comes back as an empty one.
    EXPECT_EQ(std::next(entry, 4)->DestDir.str(), u"");
    EXPECT_EQ(platform::ToUtf8(std::next(entry, 2)->Src.str()), "files/2/A/x.txt");
    EXPECT_EQ(std::next(entry, 6)->Type, model::KIND_POST_INSTALL);
}

// A package no project of this program could give is unpacked all the same,
// and the output says what a build of the project will not give back.
TEST(PackageUnpack, SaysWhatAProjectCannotGiveBack)
{
    PackageMaker maker;
    maker.properties.SetString(packager::pcg::KEY_CPUNAME, u"ARM", true);
    maker.properties.SetString(packager::pcg::KEY_OEM, u"Acme", true);
    maker.Add(u"\\W\\app.exe", ToBytes("program"), model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE);
    maker.Add(u"\\W\\data.bin", ToBytes("data"), model::FL_REPLACE_IF_OLDER);
    // The second line names app.exe and can be kept as that entry's command. The third names no
    // file of the package, so no entry can carry it, and the note about the scripts has to say so.
    maker.AddScripts("installpackage\r\nfrobnicate \\W\\app.exe\r\nformat c:");
    const fs::path root = MakeTempFolder("foreign");
    maker.Write(root / "foreign.pcg");
    const Outcome unpack = Pcgtool({"unpack", "foreign.pcg", "-C", "out", "--project"}, root);
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // Checked one by one, so that a failure names the note that is absent.
    for (const char* note : {
             "\\W\\app.exe: kind 0, not that of its file name, gives its lines of the main script",
             "\\W\\data.bin: replace if older without a stored time",
             "scripts: the project's entries do not give the package's main and uninstall scripts exactly",
             "property \"cpuname\": a project does not carry it",
             "\"oem\" and \"method\": a project does not store them",
             "extra space: 0, as the package was never wrapped",
         })
        EXPECT_TRUE(Has(unpack.out, note)) << note << "\n---\n" << unpack.out;
    // A bare %file% would be quoted: the command is kept as it stands.
    const std::string written = ReadFile(root / "out" / "foreign.vtp");
    EXPECT_TRUE(Has(written, "File1Params=frobnicate \\W\\app.exe\r\n")) << written;
}

TEST(PackageUnpack, RefusesAFolderThatIsNotEmptyAndTouchesNothing)
{
    const fs::path root = MakeTempFolder("busy");
    BasePackage().Write(root / "p.pcg");
    WriteFile(root / "out" / "mine.txt", "keep me");
    const Outcome unpack = Pcgtool({"unpack", "p.pcg", "-C", "out", "--project"}, root);
    // A refused folder gives 2, while a package that cannot be read gives 1 in the test of damaged
    // packages.
    EXPECT_EQ(unpack.status, 2);
    EXPECT_TRUE(Has(unpack.err, "out: not an empty folder")) << unpack.err;
    EXPECT_EQ(ReadFile(root / "out" / "mine.txt"), "keep me");
    // The kept text alone would not show a file added beside it, so the entries are counted as
    // well.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()), 1);

    // Without --project only the files and scripts are written.
    const Outcome plain = Pcgtool({"unpack", "p.pcg", "-C", "plain"}, root);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // No other file is called a.txt, so it lies directly in "files" without its device folder.
    EXPECT_EQ(ReadFile(root / "plain" / "files" / "a.txt"), "aaaaaaaaaa");
    EXPECT_TRUE(fs::exists(root / "plain" / "scripts" / "prei.cmd"));
    EXPECT_FALSE(fs::exists(root / "plain" / "p.vtp"));
}

} // namespace
