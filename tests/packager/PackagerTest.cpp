/*
 * Tests for CPackager, run against real files in temporary folders. A Fixture describes a project
 * and remembers the content of its sources; Build turns it into a check package in the "checked"
 * folder, and Wrap turns that into the finished package in "built" and deletes the check package.
 * Read then opens a package with the pcg functions, decodes its chunks and joins them into files,
 * so that tests can compare what went in with what comes out. Failure tests look at the result
 * code, LastError and what is left in the folders. Build and Wrap change the project they are
 * given, so tests that repeat a run start from a copy.
 */
#include "packager/build/Packager.h"
#include "packager/PackagerError.h"

#include "CabFixture.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/PackagerProject.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace packager;
namespace fs = std::filesystem;

namespace {

// The packagers in these tests are constructed with this key and Read passes it to DecodeChunk by
// default, so packing and unpacking agree without each test naming it.
constexpr std::uint8_t kKey = 0x5C;

// The same size and seed give the same bytes on every call, because the sequence of mt19937 is
// fixed by the standard. Tests rely on this when they call Content again to compare instead of
// keeping a copy. Bytes 0, 3, 6 and so on come from the generator; those between hold i / 100 cut
// to a char, so bytes 301 and 302 are both 3.
std::string Content(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Half random, half repetitive, so compression has something to do.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 3 == 0 ? random() : i / 100);
    return bytes;
}

// Bridges std::filesystem paths, which the tests use to inspect folders, to the UTF-16 strings the
// project's path fields and the progress texts hold.
std::u16string U16(const fs::path& path)
{
    return platform::FromFsPath(path);
}

// A project plus what its package should give back. The map is filled by the free function AddFile
// below; entries a test puts into the project directly, or renames later, are not reflected in it.
struct Fixture : testsupport::PackagerProject {
    std::map<std::u16string, std::string> expected; // chunk name -> content
};

// A project in its own folder with a sources folder, check and wrap folders.
Fixture MakeProject(const std::string& hint = "project")
{
    Fixture f;
    f.Start(testsupport::MakeTempFolder(hint), true);
    model::CProject& p = f.project;
    // These values return in the header text that BuildAndWrapCarryEveryFileBackByteForByte
    // compares, so a change here has to be made there too.
    p.VersionStr = u"1.0";
    // Holds a semicolon and double quotes, the characters the property text itself uses as
    // separators, to show that they pass through unchanged.
    p.CommentStr = u"A comment; with \"quotes\"";
    p.VendorName = u"Tarvik";
    p.Processor = u"ARM";
    p.Platform = u"PPC";
    p.Osver = u"4.0-6.5";
    // Written in decimal to the header: 0x8000 appears there as type=32768.
    p.Type = 0x8000;
    p.PromptTimeout = 10;
    p.ProcessorType = 5;
    p.PlatformType = 7;
    // Wrap raises this by one, so a wrapped package carries wrapver=3.
    p.Wrap = 2;
    // Build raises this to 8 and Wrap sets it back to 0; both numbers are checked through the
    // project and the header.
    p.Build = 7;
    p.ExtraSize = 4096;
    return f;
}

// Adds a source with its project entry through the fixture's member of the same name and records
// the content under the name its first chunk will have, which is the key Read uses for the
// reassembled file.
void AddFile(Fixture& f, const std::string& file, const std::string& content, std::u16string_view destDir,
             std::uint8_t kind, std::uint32_t flags, std::u16string_view params = u"")
{
    const model::FILELIST& entry = f.AddFile(file, content, destDir, kind, flags, params);
    // The key is computed from the stored entry, not from the arguments, since an entry without a
    // folder is named differently: nodest.txt with an empty folder becomes "*\nodest.txt". A
    // second file with the same device path would overwrite the first one's content here.
    f.expected[pcg::FirstChunkName(entry.DestDir, entry.FileName)] = content;
}

// Everything Read learns about a package. The fields after result are complete only when result is
// PKG_OK, so callers check it first.
struct ReadBack {
    int result = PKG_OK;
    pcg::PREFIX prefix;
    CPropRecord properties;
    std::vector<pcg::INDEXENTRY> index;
    // The packed bytes from the end of the header to the end of the file. Chunk offsets count from
    // its start, which is why they stay valid when a wrap changes the header's length.
    std::string dataArea;
    std::map<std::u16string, std::string> files; // reassembled by chunk name
    // The sum of the chunks' unpacked sizes, to be compared with the TotalFileSize that the build
    // reports.
    std::uint64_t origTotal = 0;
};

// Reads a package in three steps: the header with its properties, the index, then the data area
// chunk by chunk. An unreadable header or index ends it with that error in result; a bad chunk is
// reported as a test failure and reading goes on.
ReadBack Read(const fs::path& path, std::uint8_t key = kKey)
{
    ReadBack back;
    CSafeFile file;
    if (!file.Open(U16(path), "rb")) {
        back.result = PKG_E_OPEN;
        return back;
    }
    CMemBuf header;
    // Must come before ReadIndex, which works on the header buffer and the properties filled here.
    back.result = pcg::ReadHeader(file, back.prefix, header, back.properties);
    if (back.result == PKG_OK)
        back.result = pcg::ReadIndex(header, back.properties, back.index);
    if (back.result != PKG_OK)
        return back;
    // Reads the file a second time as one string, so that the data area can be cut off at
    // DataStart and chunks addressed by offset.
    const std::string whole = testsupport::ReadFile(path);
    back.dataArea = whole.substr(back.prefix.DataStart());
    // The file that continuation chunks belong to. Their own name is only a marker, so it is
    // carried over from the last chunk that had a real name.
    std::u16string current;
    for (const auto& entry : back.index) {
        // EXPECT rather than ASSERT, as GoogleTest's ASSERT macros can be used only in functions
        // that return void.
        EXPECT_TRUE(pcg::ChunkInDataArea(entry.Chunk, back.dataArea.size()));
        std::vector<std::uint8_t> piece;
        const auto* stored = reinterpret_cast<const std::uint8_t*>(back.dataArea.data()) + entry.Chunk.Offset;
        EXPECT_EQ(
            pcg::DecodeChunk(stored, entry.Chunk.PackedSize, back.prefix.Options, key, piece, entry.Chunk.OrigSize),
            PKG_OK);
        if (!pcg::IsContinuation(entry.Name))
            current = entry.Name;
        // Chunks of one file are joined in index order: data100000.bin comes as 64000 bytes under
        // its name and 36000 under the marker, giving 100000. A continuation at the very start of
        // the index would land under an empty name, and two files with one name would run
        // together.
        back.files[current].append(piece.begin(), piece.end());
        back.origTotal += entry.Chunk.OrigSize;
    }
    return back;
}

// The result of GetString is dropped. The callers compare with text that is not empty, so a value
// left untouched by a failed lookup fails their check.
std::u16string Property(const CPropRecord& properties, std::u16string_view key)
{
    std::u16string value;
    properties.GetString(key, value);
    return value;
}

// fs::is_empty throws when the path does not exist, so this also demands that the folder itself is
// still there.
bool FolderIsEmpty(const fs::path& folder)
{
    return fs::is_empty(folder);
}

// Keeps the progress reports in the order they come and can answer one of them with a stop.
// Callback captures this object's address, so the recorder must outlive the run and must not be
// moved while it is in use.
struct Recorder {
    std::vector<std::pair<unsigned, std::u16string>> calls;
    unsigned stopCode = 0;
    int stopAt = 0; // stop at this occurrence of stopCode (1-based)
    PROGRESSPROC Callback()
    {
        return [this](unsigned code, std::u16string_view text) {
            calls.emplace_back(code, std::u16string(text));
            // stopAt goes down only on reports with the chosen code, because && skips the rest
            // otherwise. With stopCode PROGRESS_CHUNK and stopAt 3, the first two chunk reports
            // leave 2 and 1, and the third reaches 0 and returns 1, which stops the build. The
            // default of 0 goes to -1 at the first match and so never stops.
            if (code == stopCode && --stopAt == 0)
                return 1;
            return 0;
        };
    }
    // Counts reports with one code; the comparison adds 1 for a match and 0 otherwise.
    int Count(unsigned code) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.first == code;
        return n;
    }
};

// Answers the packager's cabinet lookup with a fixed identity without opening the file. The
// tool.cab of FullProject holds generated bytes, not a cabinet, so tests that build that project
// install this first. The scripts put the second field before the first: "Acme Tool".
std::optional<CabIdentity> AcmeTool(const model::FILELIST&)
{
    return CabIdentity{u"Tool", u"Acme"};
}

// Files of 0, 10, 64000, 100000, 128000 and 128001 bytes, a cabinet, a
// registry file and a program that runs after copying.
Fixture FullProject(const std::string& hint = "full")
{
    Fixture f = MakeProject(hint);
    // Each data file gets its own seed, so that chunks mixed up between files would show as wrong
    // content.
    unsigned seed = 1;
    // The sizes lie around the 64000-byte chunk limit: empty, small, exactly one chunk, a chunk
    // and a part, exactly two chunks, and one byte more than two.
    for (const std::size_t size : {0u, 10u, 64000u, 100000u, 128000u, 128001u})
        AddFile(f, "data" + std::to_string(size) + ".bin", Content(size, seed++), u"\\Data\\", model::KIND_OTHER,
                model::FL_FORCE_COPY);
    AddFile(f, "tool.cab", Content(3000, 20), u"\\Temp\\", model::KIND_CAB,
            model::FL_AUTO_EXECUTE | model::FL_FORCE_COPY);
    AddFile(f, "settings.reg", "REGEDIT4\r\n", u"\\Windows\\", model::KIND_REG, model::FL_AUTO_EXECUTE);
    // The only entry with the replace-if-older flag, for which the header records the source's
    // modification time. Entries count from 0, so after six data files, the cabinet and the
    // registry file it is number 8, hence File8-Time.
    AddFile(f, "app.exe", Content(70000, 21), u"\\Program Files\\App\\", model::KIND_EXE,
            model::FL_AUTO_EXECUTE | model::FL_WAIT | model::FL_REPLACE_IF_OLDER);
    AddFile(f, "nodest.txt", "no folder", u"", model::KIND_OTHER, model::FL_COPY_IF_NOT_EXIST);
    return f;
}

// The script expected for FullProject. Commands follow the order of the entries, and each is
// preceded by a line break, so there is none at the end. The cabinet gives two lines, a regset for
// its application and the installation, and waits although its entry has no FL_WAIT. The index
// test also takes the length of main.cmd from this text.
const char* kMainScript = "installpackage"
                          "\r\nregset \"1:\\HKLM\\SOFTWARE\\Apps\\Acme Tool\" Instl dword:0"
                          "\r\nstart /wait wceload.exe /noaskdest \"\\Temp\\tool.cab\""
                          "\r\nregload \"\\Windows\\settings.reg\""
                          "\r\nstart /wait \"\\Program Files\\App\\app.exe\"";

} // namespace

// The main round trip: builds FullProject, reads the check package, wraps it, reads the finished
// package and compares both with each other and with the sources.
TEST(PackagerTest, BuildAndWrapCarryEveryFileBackByteForByte)
{
    // The values 0 to 3 are all combinations of the two option bits. The counts below must hold
    // for each, since the options change how chunks are stored and not how files are cut.
    for (const std::uint8_t options : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
        SCOPED_TRACE(options);
        Fixture f = FullProject();
        f.project.Options = options;
        const fs::path tmp = platform::TempDirectory();
        CPackager packager(kKey);
        packager.SetCabIdentityLookup(AcmeTool);
        Recorder recorder;
        ASSERT_EQ(packager.Build(f.project, recorder.Callback()), PKG_OK);
        // The raised build number goes to the caller's project as well as into the header's
        // buildver, so the two are checked separately.
        EXPECT_EQ(f.project.Build, 8u);
        EXPECT_TRUE(FolderIsEmpty(tmp));

        const fs::path checked = f.root / "checked" / "demo.pcg";
        const ReadBack built = Read(checked);
        ASSERT_EQ(built.result, PKG_OK);
        EXPECT_EQ(built.prefix.Options, options);
        EXPECT_EQ(Property(built.properties, pcg::KEY_BUILDVER), u"8");
        // TotalFileSize counts unpacked bytes and includes the scripts, since origTotal adds up
        // every chunk in the index.
        EXPECT_EQ(f.project.TotalFileSize, built.origTotal);
        // numpacks: 2 + the sum of size / 64000 + 1: 1+1+2+2+3+3 + 1+1+2+1 = 17.
        EXPECT_EQ(Property(built.properties, pcg::KEY_NUMPACKS), u"19");
        // 15 file chunks (64000 and 128000 bytes count one more than they
        // take) and the two scripts.
        EXPECT_EQ(built.index.size(), 17u);
        // One report for each of the ten project entries. The generated scripts are in the index
        // but are reported neither as entries nor as chunks, so 15 chunk reports stand against 17
        // index entries.
        EXPECT_EQ(recorder.Count(PROGRESS_ENTRY), 10);
        EXPECT_EQ(recorder.Count(PROGRESS_CHUNK), 15);

        // Goes on with the same recorder, so that its last call is the last report of the wrap.
        ASSERT_EQ(packager.Wrap(f.project, recorder.Callback()), PKG_OK);
        EXPECT_FALSE(fs::exists(checked));
        const fs::path finished = f.root / "built" / "demo.pcg";
        EXPECT_EQ(f.project.Wrap, 3u);
        EXPECT_EQ(f.project.Build, 0u);
        EXPECT_EQ(f.project.TotalPackageSize, fs::file_size(finished));
        // The final report of the wrap carries the path of the finished package as its text.
        EXPECT_EQ(recorder.calls.back(), (std::pair{104u, U16(finished)}));
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));

        const ReadBack wrapped = Read(finished);
        ASSERT_EQ(wrapped.result, PKG_OK);
        // A wrap rewrites the header only; the packed data must be carried over unchanged,
        // whatever the options.
        EXPECT_EQ(wrapped.dataArea, built.dataArea);
        ASSERT_EQ(wrapped.index.size(), built.index.size());
        for (std::size_t i = 0; i < built.index.size(); ++i) {
            // Offsets are relative to the data area, so they must be equal even though the two
            // headers may differ in length.
            EXPECT_EQ(wrapped.index[i].Chunk, built.index[i].Chunk);
            EXPECT_EQ(wrapped.index[i].Name, built.index[i].Name);
        }
        for (const auto& [name, content] : f.expected)
            EXPECT_EQ(wrapped.files.at(name), content) << platform::ToUtf8(name);
        EXPECT_EQ(wrapped.files.at(u"|\\main.cmd"), kMainScript);
        EXPECT_EQ(wrapped.files.at(u"|\\unins.cmd"), "uninstall /w \"Acme Tool\"");
        // The two scripts are the only files beyond the sources, so a stray or misnamed chunk
        // shows up here even when every expected file is present.
        EXPECT_EQ(wrapped.files.size(), f.expected.size() + 2);

        // The text is compared from its end and from its start, because the part between holds a
        // modification time that differs from run to run.
        const std::u16string text = wrapped.properties.Text();
        // The quotes inside the comment stand unescaped in the text, as the fixture gave them.
        const std::u16string tail = u"wrapver=3;buildver=0;verstr=\"1.0\";comment=\"A comment; with \"quotes\"\";"
                                    u"filesize=" +
                                    platform::ToU16(f.project.TotalFileSize) + u";extrasize=4096";
        // Without this check a shorter text would make the subtraction below wrap around, and
        // substr would throw instead of giving a readable failure.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        // The text opens with the project's fields in a fixed order. Those the fixture leaves
        // alone appear as well, as empty strings or 0: oem, method, prompt and promptmsg.
        EXPECT_TRUE(platform::StartsWith(text, u"packname=\"Demo\";numpacks=19;processor=\"ARM\";platform=\"PPC\";"
                                               u"osver=\"4.0-6.5\";oem=\"\";method=0;vendorname=\"Tarvik\";"
                                               u"type=32768;prompt=0;promptmsg=\"\";prompttimeout=10;"
                                               u"processortype=5;platformtype=7;File8-Time="));
        std::int64_t stamp = 0;
        EXPECT_TRUE(wrapped.properties.GetInt64(pcg::FileTimeKey(8), stamp));
        EXPECT_EQ(static_cast<platform::FileTime>(stamp),
                  platform::GetModificationTime(f.root / "src" / "app.exe").value());
    }
}

// Fixes the layout of the index and the data area chunk by chunk: names, sizes, offsets and flags.
TEST(PackagerTest, IndexFollowsTheChunkRules)
{
    Fixture f = FullProject("rules");
    f.project.Options = 0;
    CPackager packager(kKey);
    packager.SetCabIdentityLookup(AcmeTool);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    const ReadBack back = Read(f.root / "checked" / "demo.pcg");
    ASSERT_EQ(back.result, PKG_OK);
    // With both options off the data area is the sources and scripts back to back.
    std::string concatenated;
    // The order matters: sources in project order, then main.cmd, then unins.cmd. Chunks hold the
    // file bytes as they are here, so a plain comparison covers the whole data area.
    for (const auto& entry : f.project.Files)
        concatenated += testsupport::ReadFile(platform::ToFsPath(entry.Src));
    concatenated += kMainScript;
    concatenated += "uninstall /w \"Acme Tool\"";
    EXPECT_EQ(back.dataArea, concatenated);

    std::vector<std::pair<std::u16string, std::uint16_t>> names;
    // Chunks must lie without gaps or overlaps, each starting where the one before ended. The
    // empty data0.bin takes no room, so data10.bin also starts at 0, data64000.bin at 10 and
    // data100000.bin at 64010.
    std::uint32_t offset = 0;
    for (const auto& entry : back.index) {
        EXPECT_EQ(entry.Chunk.Offset, offset);
        offset += entry.Chunk.PackedSize;
        names.emplace_back(entry.Name, entry.Chunk.OrigSize);
    }
    // A chunk holds at most 64000 bytes, which fits the 16-bit size. An empty file still gets one
    // chunk, or it would be missing on the device. A file that ends exactly on the limit gets no
    // empty chunk after it, while 128001 bytes give 64000, 64000 and 1. The name "*\" alone marks
    // a continuation; "*\nodest.txt" begins the same way but is a file without a folder.
    const std::vector<std::pair<std::u16string, std::uint16_t>> expected = {
        {u"\\Data\\data0.bin", 0},
        {u"\\Data\\data10.bin", 10},
        {u"\\Data\\data64000.bin", 64000},
        {u"\\Data\\data100000.bin", 64000},
        {u"*\\", 36000},
        {u"\\Data\\data128000.bin", 64000},
        {u"*\\", 64000},
        {u"\\Data\\data128001.bin", 64000},
        {u"*\\", 64000},
        {u"*\\", 1},
        {u"\\Temp\\tool.cab", 3000},
        {u"\\Windows\\settings.reg", 10},
        {u"\\Program Files\\App\\app.exe", 64000},
        {u"*\\", 6000},
        {u"*\\nodest.txt", 9},
        {u"|\\main.cmd", static_cast<std::uint16_t>(std::strlen(kMainScript))},
        {u"|\\unins.cmd", 24},
    };
    EXPECT_EQ(names, expected);
    // Flags belong to the file and stand on its first chunk; continuations, such as number 4 here,
    // carry 0.
    EXPECT_EQ(back.index[0].Chunk.Flags, model::FL_FORCE_COPY);
    EXPECT_EQ(back.index[4].Chunk.Flags, 0);
    EXPECT_EQ(back.index[12].Chunk.Flags, model::FL_AUTO_EXECUTE | model::FL_WAIT | model::FL_REPLACE_IF_OLDER);
    EXPECT_EQ(back.index[14].Chunk.Flags, model::FL_COPY_IF_NOT_EXIST);
    // Both scripts carry this flag, which none of the project's files has here.
    EXPECT_EQ(back.index[15].Chunk.Flags, 0x100);
    EXPECT_EQ(back.index[16].Chunk.Flags, 0x100);
}

// A package must depend on the project alone. The two copies live in different folders, so a local
// path or a build time that got into the package would make them differ.
TEST(PackagerTest, IdenticalProjectsGiveIdenticalPackages)
{
    std::string packages[2];
    for (int copy = 0; copy < 2; ++copy) {
        Fixture f = FullProject("copy" + std::to_string(copy));
        CPackager packager(kKey);
        packager.SetCabIdentityLookup(AcmeTool);
        // The recorded time of the replace-if-older entry is part of the content.
        platform::SetModificationTime(f.root / "src" / "app.exe", 130000000000000000ULL);
        ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
        ASSERT_EQ(packager.Wrap(f.project, nullptr), PKG_OK);
        packages[copy] = testsupport::ReadFile(f.root / "built" / "demo.pcg");
    }
    EXPECT_EQ(packages[0], packages[1]);
}

// The smallest package there is: with no entry that installs something there is no unins.cmd, only
// main.cmd with its opening command.
TEST(PackagerTest, AnEmptyProjectHoldsOnlyTheMainScript)
{
    Fixture f = MakeProject("empty");
    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    const ReadBack back = Read(f.root / "checked" / "demo.pcg");
    ASSERT_EQ(back.result, PKG_OK);
    ASSERT_EQ(back.index.size(), 1u);
    EXPECT_EQ(back.files.at(u"|\\main.cmd"), "installpackage");
    // numpacks starts from 2 whatever the project holds, so it is 2 here although the index has a
    // single entry.
    EXPECT_EQ(Property(back.properties, pcg::KEY_NUMPACKS), u"2");
    // The 14 bytes of "installpackage"; generated scripts count towards the total.
    EXPECT_EQ(f.project.TotalFileSize, 14u);
    EXPECT_EQ(packager.SizeWidth(), 1);
}

// Covers failures found before the first byte is written: each must give its code and a single
// report, and leave both the temporary and the check folder empty.
TEST(PackagerTest, FailuresBeforeWritingLeaveNothingBehind)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&)> setUp;
        int expected;
        // The exact sequence of report codes, so a build that went on after the failure would be
        // noticed.
        std::vector<unsigned> codes;
    };
    const std::vector<Case> cases = {
        {"name equals file", [](Fixture& f) { f.project.Name = u"demo.pcg"; }, PKG_E_NAME_IS_FILE, {2}},
        {"missing source",
         [](Fixture& f) {
             // The entry is made by hand, because AddFile would create the source that has to be
             // missing.
             model::FILELIST entry;
             entry.Src = U16(f.root / "missing.bin");
             entry.DestDir = u"\\";
             entry.FileName = u"missing.bin";
             f.project.AddEntry(entry);
         },
         PKG_E_PRESCAN,
         {1}},
        {"source is a folder",
         [](Fixture& f) {
             model::FILELIST entry;
             entry.Src = U16(f.root / "checked");
             entry.DestDir = u"\\";
             entry.FileName = u"x";
             f.project.AddEntry(entry);
         },
         PKG_E_PRESCAN,
         {1}},
        {"chunk name too long for a reader",
         [](Fixture& f) {
             // The source is written under a short name and the device name is replaced
             // afterwards, so the source stays readable and only the device path is too long: 200
             // + 1 + 100 = 301 characters.
             AddFile(f, "a.bin", "x", std::u16string(200, u'd') + u"\\", model::KIND_OTHER, 0);
             f.project.Files.back().FileName = std::u16string(100, u'n');
         },
         PKG_E_PRESCAN,
         {1}},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("early");
        // A sound entry comes first, so the failure is found with a file before it that could
        // already have been packed.
        AddFile(f, "ok.bin", "fine", u"\\", model::KIND_OTHER, 0);
        c.setUp(f);
        CPackager packager(kKey);
        Recorder recorder;
        EXPECT_EQ(packager.Build(f.project, recorder.Callback()), c.expected) << c.what;
        std::vector<unsigned> codes;
        for (const auto& call : recorder.calls)
            codes.push_back(call.first);
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory())) << c.what;
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked")) << c.what;
    }
}

// A source must be a regular file, and the message has to say what was found instead. The kind
// must be known before the source is read: a FIFO with no writer would block and /dev/zero never
// ends.
TEST(PackagerTest, ASourceThatIsNoRegularFileIsRefusedSayingWhatItIs)
{
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> make; // in the given folder
        std::string said;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const fs::path& at) {
             EXPECT_EQ(::mkfifo((at / "pipe").c_str(), 0600), 0);
             return at / "pipe";
         },
         "named pipe (FIFO)"},
        {"a device", [](const fs::path&) { return fs::path("/dev/zero"); }, "a device"},
        {"a folder",
         [](const fs::path& at) {
             fs::create_directories(at / "sub");
             return at / "sub";
         },
         "a folder"},
        {"a loop of links",
         [](const fs::path& at) {
             // Two links that point at each other. Neither leads to a file, and following them
             // ends in an error of the system.
             fs::create_symlink(at / "b", at / "a");
             fs::create_symlink(at / "a", at / "b");
             return at / "a";
         },
         "a loop of symbolic links"},
        {"nothing", [](const fs::path& at) { return at / "missing.bin"; }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("kind");
        AddFile(f, "ok.bin", "fine", u"\\", model::KIND_OTHER, 0);
        model::FILELIST entry;
        entry.Src = U16(c.make(f.root));
        entry.DestDir = u"\\";
        entry.FileName = u"x.bin";
        f.project.AddEntry(entry);
        CPackager packager(kKey);
        EXPECT_EQ(packager.Build(f.project, nullptr), PKG_E_PRESCAN) << c.what;
        const PackagerError& error = packager.LastError();
        // Entries are numbered from 0 here, so 1 is the bad entry added after ok.bin.
        EXPECT_EQ(error.entry, 1) << c.what;
        // The packager's own words take precedence, and the system's text for the error number is
        // used when there are none. The missing file is described by the system's text.
        const std::string message =
            platform::ToUtf8(error.detail.empty() ? platform::ErrorText(error.systemError) : error.detail);
        EXPECT_NE(message.find(c.said), std::string::npos) << c.what << ": " << message;
    }
}

// Checks each field of PackagerError for several kinds of failure, and that nothing of it lingers
// when the same packager is used again.
TEST(PackagerTest, AFailedBuildKeepsOneErrorNamingTheEntryTheFileAndTheReason)
{
    // The second entry's source is replaced by what each case makes of it.
    struct Case {
        const char* what;
        std::function<void(Fixture& f, const fs::path& source)> setUp;
        int code;
        int systemError;      // 0: none, and no file named
        std::string detail;   // a part of it; empty: none
        std::string fileName; // the end of the path named; empty: none
        int entry;
    };
    // The system error is given even where the packager has words of its own: EISDIR for a folder,
    // EINVAL for a pipe. The quote is a fault of the project and not of a file, so it has neither
    // error number nor path; its text counts entries from 1 where the field counts from 0. In the
    // last case the build folder is a regular file with a slash after it, so the package cannot be
    // created, and the entry is -1 because no entry is to blame.
    const std::vector<Case> cases = {
        {"missing source", [](Fixture&, const fs::path& source) { fs::remove(source); }, PKG_E_PRESCAN, ENOENT, "",
         "second.bin", 1},
        {"source is a folder",
         [](Fixture&, const fs::path& source) {
             fs::remove(source);
             fs::create_directory(source);
         },
         PKG_E_PRESCAN, EISDIR, "a folder, not a file", "second.bin", 1},
        {"source is a pipe",
         [](Fixture&, const fs::path& source) {
             fs::remove(source);
             testsupport::MakeFifo(source);
         },
         PKG_E_PRESCAN, EINVAL, "a named pipe (FIFO), not a regular file", "second.bin", 1},
        {"quote in the device path",
         [](Fixture& f, const fs::path&) { f.project.Files.back().DestDir = u"\\Win\"dows\\"; }, PKG_E_PRESCAN, 0,
         "Entry 2 (", "", 1},
        {"package cannot be made", [](Fixture& f, const fs::path& source) { f.project.BuildDir = U16(source) + u"/"; },
         PKG_E_CREATE, ENOTDIR, "", "demo.pcg.part", -1},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("error");
        AddFile(f, "first.bin", "fine", u"\\", model::KIND_OTHER, 0);
        AddFile(f, "second.bin", "fine too", u"\\", model::KIND_OTHER, 0);
        c.setUp(f, f.root / "src" / "second.bin");
        CPackager packager(kKey);
        EXPECT_EQ(packager.Build(f.project, nullptr), c.code) << c.what;
        const PackagerError& error = packager.LastError();
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.systemError, c.systemError) << c.what;
        EXPECT_EQ(error.entry, c.entry) << c.what;
        // An empty string is the end of any path, so this alone proves nothing for cases without a
        // file; the comparison of the two empty() results below covers those. The detail is
        // checked in the same two steps.
        EXPECT_TRUE(platform::ToUtf8(error.path).ends_with(c.fileName))
            << c.what << ": " << platform::ToUtf8(error.path);
        EXPECT_EQ(error.path.empty(), c.fileName.empty()) << c.what;
        EXPECT_EQ(error.NamesAFile(), !c.fileName.empty()) << c.what;
        EXPECT_NE(platform::ToUtf8(error.detail).find(c.detail), std::string::npos)
            << c.what << ": " << platform::ToUtf8(error.detail);
        EXPECT_EQ(error.detail.empty(), c.detail.empty()) << c.what;

        // The next operation on the same packager starts with no error.
        fs::remove_all(f.root / "src" / "second.bin");
        // The path may be a folder or a pipe by now, so it is cleared before a plain file is
        // written. Opening a pipe for writing would wait for a reader.
        testsupport::WriteFile(f.root / "src" / "second.bin", "fine again");
        Fixture sound = MakeProject("sound");
        AddFile(sound, "only.bin", "fine", u"\\", model::KIND_OTHER, 0);
        EXPECT_EQ(packager.Build(sound.project, nullptr), PKG_OK) << c.what;
        EXPECT_FALSE(packager.LastError().Failed()) << c.what;
        // The texts must be cleared along with the code, or a later message could name a file of
        // the earlier run.
        EXPECT_TRUE(packager.LastError().path.empty() && packager.LastError().detail.empty()) << c.what;
    }
}

// The pre-scan passes and the source changes before it is read, so the failure comes from the
// packing stage. It must be as precise as a pre-scan failure and leave no partial package.
TEST(PackagerTest, ASourceThatChangesAfterThePreScanIsNamedWithTheReason)
{
    // Changed once the pre-scan has counted every source, before it is read.
    struct Case {
        const char* what;
        std::function<void(const fs::path& source)> change;
        int code;
        int systemError;
        std::string detail;
    };
    const Case cases[] = {
        {"removed", [](const fs::path& source) { fs::remove(source); }, PKG_E_SOURCE_OPEN, ENOENT, ""},
        {"replaced by a folder",
         [](const fs::path& source) {
             fs::remove(source);
             fs::create_directory(source);
         },
         PKG_E_SOURCE_OPEN, EISDIR, "a folder, not a file"},
        {"grown past its counted chunks",
         [](const fs::path& source) { testsupport::WriteFile(source, Content(64'000 * 2, 3)); }, PKG_E_READ, 0,
         "it grew after the build had counted its size"},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("changed");
        AddFile(f, "first.bin", "fine", u"\\", model::KIND_OTHER, 0);
        // 100 bytes are counted as one chunk. The third case grows the file to 128000 bytes, which
        // no longer fit that count.
        AddFile(f, "second.bin", Content(100, 2), u"\\", model::KIND_OTHER, 0);
        const fs::path source = f.root / "src" / "second.bin";
        CPackager packager(kKey);
        // The PROGRESS_PRESCANNED report falls between counting and reading, which makes the
        // change happen at the same point in every run, without threads or waiting. Returning 0
        // lets the build go on.
        const auto callback = [&](unsigned code, std::u16string_view) {
            if (code == PROGRESS_PRESCANNED)
                c.change(source);
            return 0;
        };
        EXPECT_EQ(packager.Build(f.project, callback), c.code) << c.what;
        const PackagerError& error = packager.LastError();
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.entry, 1) << c.what;
        EXPECT_EQ(error.path, U16(source)) << c.what;
        // Growth is found by the packager's own count and not by a failed system call, so its
        // system error is 0.
        EXPECT_EQ(error.systemError, c.systemError) << c.what;
        EXPECT_EQ(platform::ToUtf8(error.detail), c.detail) << c.what;
        EXPECT_TRUE(error.NamesAFile()) << c.what;
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked")) << c.what;
    }
}

// Walks the list of failure codes, so a code added there without a text makes this test fail.
TEST(PackagerTest, EveryFailureHasATextOfItsOwnForTheBuildAndTheReader)
{
    for (const int code : kPackagerFailures) {
        EXPECT_FALSE(BuildResultText(code).empty()) << code;
        // A text of the form "... (-16)" is the fallback for codes without words of their own. The
        // build must not use it for any listed failure, while the reader may.
        EXPECT_EQ(BuildResultText(code).find(u" ("), std::u16string::npos) << code;
        EXPECT_FALSE(ReadResultText(code).empty()) << code;
    }
    EXPECT_EQ(BuildResultText(PKG_OK), u"");
    // A header that cannot be read for a reason without words of its own says its code.
    EXPECT_EQ(ReadResultText(PKG_E_STOPPED), u"The package header cannot be read (-16)");
    EXPECT_EQ(ReadResultText(PKG_E_BAD_FORMAT), u"Not a package: its first byte is neither 1 nor 2");
}

// The parameters hold a line break with a command of its own after it. Copied into main.cmd they
// would run a program the project does not list, so the pre-scan refuses them.
TEST(PackagerTest, ACommandThatWouldAddALineToTheScriptFailsTheBuild)
{
    Fixture f = MakeProject("injection");
    AddFile(f, "app.exe", "MZ", u"\\Windows\\", model::KIND_EXE, model::FL_AUTO_EXECUTE,
            u"%file%\r\nstart \\Windows\\evil.exe");
    CPackager packager(kKey);
    EXPECT_EQ(packager.Build(f.project, nullptr), PKG_E_PRESCAN);
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
}

TEST(PackagerTest, AnEntryThatWouldBreakTheScriptsIsRefusedByName)
{
    // A double quote ends a quoted device path early; a control character in
    // a command ends its line. Either is refused before anything is written,
    // and the message says which entry and what in it.
    struct Case {
        const char* what;
        std::u16string destDir;
        std::string file;
        std::u16string params;
        std::vector<std::string> named;
    };
    // The message has to name the file and the character, and the script for a command or "device
    // path" for a path. The NUL is joined on as a single character, since a literal passed to the
    // string constructor would end at it.
    const std::vector<Case> cases = {
        {"quote in the folder", u"\\Win\"dows\\", "a b.exe", u"", {"app", "a b.exe", "double quote"}},
        {"quote in the file name", u"\\Windows\\", "a\"b.exe", u"", {"a\"b.exe", "double quote"}},
        {"NUL in the parameters",
         u"\\Windows\\",
         "a.exe",
         std::u16string(u"%file% x") + u'\0' + u"y",
         {"a.exe", "main.cmd", "U+0000"}},
        {"escape in the parameters", u"\\Windows\\", "a.exe", u"%file% \x1B[2J", {"a.exe", "U+001B"}},
        // One rule for every control character, in commands and device paths.
        {"tab in the parameters", u"\\Windows\\", "a.exe", u"%file%\t/install", {"a.exe", "main.cmd", "U+0009"}},
        {"tab in the file name", u"\\Windows\\", "a\tb.exe", u"", {"a\tb.exe", "U+0009", "device path"}},
        {"bell in the folder", u"\\Win\adows\\", "a.exe", u"", {"Entry 2", "a.exe", "U+0007", "device path"}},
        {"line feed in the file name", u"\\Windows\\", "a\nb.exe", u"", {"U+000A", "device path"}},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("quote");
        AddFile(f, "first.bin", "fine", u"\\", model::KIND_OTHER, 0);
        fs::create_directories(f.root / "src" / "app");
        // Sources with a quote, a tab or a line feed in their names can really be created, as
        // Linux file names bar only the slash and NUL. The refusal therefore concerns the device
        // path and not a source that could not be opened.
        AddFile(f, "app/" + c.file, "MZ", c.destDir, model::KIND_EXE, model::FL_AUTO_EXECUTE, c.params);
        // The device file name is the bare name, without the app folder the source lies in.
        f.project.Files.back().FileName = platform::FromUtf8(c.file);
        CPackager packager(kKey);
        EXPECT_EQ(packager.Build(f.project, nullptr), PKG_E_PRESCAN) << c.what;
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked")) << c.what;
        const std::string message = platform::ToUtf8(packager.LastErrorText());
        for (const std::string& part : c.named)
            EXPECT_NE(message.find(part), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(packager.LastError().entry, 1) << c.what; // the second entry, for the output to lead to
    }
}

// On the device the second of two entries with one device path replaces the
// first; the device tells paths apart by neither letter case nor characters
// that give no bytes of their own (lone surrogates).
TEST(PackagerTest, TwoEntriesWithOneDevicePathAreRefused)
{
    struct Case {
        const char* what;
        std::u16string first;
        std::u16string second;
        bool refused;
    };
    // The two surrogates are different code units, so the strings are unequal, but neither gives
    // bytes of its own: both names come down to a.txt. The last case shows that different names in
    // one folder still build.
    const std::vector<Case> cases = {
        {"the same path", u"a.txt", u"a.txt", true},
        {"letter case only", u"Readme.TXT", u"readme.txt", true},
        {"lone surrogates only", std::u16string(u"a") + char16_t(0xD800) + u".txt",
         std::u16string(u"a") + char16_t(0xDC01) + u".txt", true},
        {"different names", u"a.txt", u"b.txt", false},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("twice");
        AddFile(f, "one.bin", "1", u"\\Windows\\", model::KIND_OTHER, 0);
        AddFile(f, "two.bin", "2", u"\\Windows\\", model::KIND_OTHER, 0);
        AddFile(f, "three.bin", "3", u"\\Windows\\", model::KIND_OTHER, 0);
        // The names are changed after the sources were written, so three separate files exist and
        // only their device paths collide. The first entry gets a name of its own, which makes the
        // clashing pair entries 2 and 3 and shows that the message counts properly.
        auto entry = f.project.Files.begin();
        (entry++)->FileName = u"other.txt";
        (entry++)->FileName = c.first;
        entry->FileName = c.second;
        CPackager packager(kKey);
        const int result = packager.Build(f.project, nullptr);
        EXPECT_EQ(result, c.refused ? PKG_E_PRESCAN : PKG_OK) << c.what;
        if (!c.refused)
            continue;
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked")) << c.what;
        const std::string message = platform::ToUtf8(packager.LastErrorText());
        // The message must lead to both entries, each by its number counted from 1 and its source.
        EXPECT_NE(message.find("Entries 2 ("), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("two.bin) and 3 ("), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("three.bin) have the same device path"), std::string::npos) << c.what << ": " << message;
    }
}

// The header's file size counts up to 4 GiB less a byte; sources that add
// up to more are refused before a byte is read or written.
TEST(PackagerTest, SourcesPastWhatTheHeadersFileSizeHoldsAreRefused)
{
    Fixture f = MakeProject("huge");
    AddFile(f, "one.bin", "", u"\\Windows\\", model::KIND_OTHER, 0);
    AddFile(f, "two.bin", "", u"\\Windows\\", model::KIND_OTHER, 0);
    // Each file alone fits a 32-bit size and only the sum does not: 2 * (2^31 + 1) = 4294967298,
    // which is 3 above the limit of 4294967295. A sum kept in 32 bits would wrap to 2 and pass.
    constexpr std::uintmax_t kHalfAndMore = (std::uintmax_t{1} << 31) + 1;
    fs::resize_file(f.root / "src" / "one.bin", kHalfAndMore); // sparse: nothing is stored
    fs::resize_file(f.root / "src" / "two.bin", kHalfAndMore);
    Recorder recorder;
    CPackager packager(kKey);
    EXPECT_EQ(packager.Build(f.project, recorder.Callback()), PKG_E_PRESCAN);
    // No entry was started, so the refusal came from the sizes alone and not from reading 4 GiB.
    EXPECT_EQ(recorder.Count(PROGRESS_ENTRY), 0);
    EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
    const std::string message = platform::ToUtf8(packager.LastErrorText());
    EXPECT_NE(message.find("would hold 4294967298 bytes, more than the limit of 4294967295 bytes"), std::string::npos)
        << message;
}

// A stop must be obeyed at every stage: after the pre-scan, between entries, between chunks and
// while the data area is copied into the package.
TEST(PackagerTest, StoppingEndsTheBuildCleanly)
{
    struct Case {
        unsigned code;
        int occurrence;
    };
    for (const Case c : {Case{PROGRESS_PRESCANNED, 1}, Case{PROGRESS_ENTRY, 2}, Case{PROGRESS_CHUNK, 3},
                         Case{PROGRESS_COPY, 1}, Case{PROGRESS_COPY, 2}}) {
        SCOPED_TRACE(testing::Message() << c.code << "#" << c.occurrence);
        Fixture f = FullProject("stop");
        CPackager packager(kKey);
        packager.SetCabIdentityLookup(AcmeTool);
        Recorder recorder;
        recorder.stopCode = c.code;
        recorder.stopAt = c.occurrence;
        EXPECT_EQ(packager.Build(f.project, recorder.Callback()), PKG_E_STOPPED);
        // The report that was answered with a stop is the last one, so the build does no further
        // reported work.
        EXPECT_EQ(recorder.calls.back().first, c.code);
        EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
        // For the two PROGRESS_COPY cases the partial package already exists at the stop, so it
        // has to be deleted again.
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
    }
}

TEST(PackagerTest, AFullDiskIsAFailureNeverASuccess)
{
    // A file-size limit makes writes fail with EFBIG as a full disk would:
    // once just below the size of the package (the data area fits the
    // temporary file, the package does not) and once far below it (the
    // temporary data area itself cannot be written).
    for (const bool large : {false, true}) {
        // Both a package with many chunks and one with only the main script are tried, because a
        // small write may reach the disk at a different step than a large one.
        const Fixture f = large ? FullProject("fullbuild") : MakeProject("smallbuild");
        const fs::path package = f.root / "checked" / "demo.pcg";
        // Builds run on copies, so each starts from the same build number and the size measured
        // here holds for the limited runs.
        model::CProject measured = f.project;
        CPackager measure(kKey);
        measure.SetCabIdentityLookup(AcmeTool);
        ASSERT_EQ(measure.Build(measured, nullptr), PKG_OK);
        const auto size = fs::file_size(package);
        // The measured package is removed, or the checks below would find it and take it for one
        // the failed build left.
        fs::remove(package);
        for (const std::uint64_t limit : {static_cast<std::uint64_t>(size - 1), std::uint64_t{20}}) {
            SCOPED_TRACE(testing::Message() << (large ? "large" : "small") << ", limit " << limit);
            model::CProject project = f.project;
            CPackager packager(kKey);
            packager.SetCabIdentityLookup(AcmeTool);
            int result = PKG_OK;
            {
                // The limit ends with this scope, so it covers the build and not the checks and
                // later file writes of the test.
                const testsupport::ScopedFileSizeLimit full(limit);
                result = packager.Build(project, nullptr);
            }
            EXPECT_EQ(result, PKG_E_WRITE);
            EXPECT_FALSE(fs::exists(package));
            EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
            EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
        }
    }

    Fixture f = MakeProject("fullwrap");
    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    const fs::path finished = f.root / "built" / "demo.pcg";
    // A finished package from an earlier wrap stands where the new one will go. A failed wrap must
    // leave it whole, so it cannot be opened for writing before the new one is complete.
    testsupport::WriteFile(finished, "previous package");
    {
        // Half the check package's size, so the limit is reached while the wrap is writing its
        // output.
        const testsupport::ScopedFileSizeLimit full(fs::file_size(f.root / "checked" / "demo.pcg") / 2);
        EXPECT_EQ(packager.Wrap(f.project, nullptr), PKG_E_WRITE);
    }
    EXPECT_TRUE(fs::exists(f.root / "checked" / "demo.pcg")); // the check copy is kept
    EXPECT_EQ(testsupport::ReadFile(finished), "previous package");
    // Counts the entries in the folder: the earlier package only, with no partial file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.root / "built"), fs::directory_iterator()), 1);
}

TEST(PackagerTest, APlantedPartialFileIsNeverFollowed)
{
    // Links planted where the package is written first ("<package>.part"):
    // one to a file of someone else, one to a file that does not exist yet.
    // The build and the wrap write beside them and touch neither target.
    Fixture f = MakeProject("planted");
    AddFile(f, "data.bin", Content(100000, 3), u"\\Data\\", model::KIND_OTHER, model::FL_FORCE_COPY);
    const fs::path victim = f.root / "victim.txt";
    testsupport::WriteFile(victim, "not yours");
    const fs::path checked = f.root / "checked" / "demo.pcg";
    const fs::path finished = f.root / "built" / "demo.pcg";
    fs::create_symlink(victim, checked.string() + ".part");
    // This link points at nothing. Opening it to create a file would follow it and make the
    // target, so the test later checks that the target does not exist.
    fs::create_symlink(f.root / "created-by-the-build", finished.string() + ".part");
    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    EXPECT_EQ(Read(checked).result, PKG_OK);
    ASSERT_EQ(packager.Wrap(f.project, nullptr), PKG_OK);
    const ReadBack back = Read(finished);
    EXPECT_EQ(back.result, PKG_OK);
    EXPECT_EQ(back.files.at(u"\\Data\\data.bin"), f.expected.at(u"\\Data\\data.bin"));
    EXPECT_EQ(testsupport::ReadFile(victim), "not yours");
    EXPECT_FALSE(fs::exists(f.root / "created-by-the-build"));
    // The links themselves must survive as well: the packager works beside them and does not clear
    // them away to free the name.
    EXPECT_TRUE(fs::is_symlink(checked.string() + ".part"));
    EXPECT_TRUE(fs::is_symlink(finished.string() + ".part"));
}

// Finds a project whose header only just fits the 16-bit length, then lets the wrap push it over.
TEST(PackagerTest, WrapKeepsTheOptionsAndWidensTheHeaderWhenItMustGrow)
{
    // Enough replace-if-older entries to bring the header close to 65535
    // bytes; the wrap then adds a long comment and crosses the limit.
    Fixture f = MakeProject("wide");
    f.project.Options = 2;
    // The comment is empty for now and filled before the wrap, so its whole length counts as
    // growth.
    f.project.CommentStr = u"";
    // The flag adds a time property to the header for each entry, and the sources are empty, so
    // the header grows quickly while the builds stay cheap.
    for (int i = 0; i < 800; ++i)
        AddFile(f, "f" + std::to_string(i), "", u"\\D\\", model::KIND_OTHER, model::FL_REPLACE_IF_OLDER);
    const auto entries = f.project.Files;
    std::size_t low = 1, high = entries.size();
    // Find the largest entry count whose built header still fits 16 bits.
    while (low < high) {
        // Rounds up so that the search always moves: with low 1 and high 2 it tries 2 and then
        // sets low to 2 or high to 1. Rounding down would try 1 again and again.
        const std::size_t mid = (low + high + 1) / 2;
        f.project.Files.assign(entries.begin(), std::next(entries.begin(), static_cast<long>(mid)));
        CPackager probe(kKey);
        ASSERT_EQ(probe.Build(f.project, nullptr), PKG_OK);
        if (probe.HeaderLength() <= 65535)
            low = mid;
        else
            high = mid - 1;
    }
    // The last probe may have used a count that did not fit, so the project is set to the count
    // that was found.
    f.project.Files.assign(entries.begin(), std::next(entries.begin(), static_cast<long>(low)));
    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    ASSERT_EQ(packager.SizeWidth(), 1);
    // Guards the setup: with the header further than 520 bytes from the limit, the long comment
    // might not cross it and the rest would prove nothing.
    ASSERT_GT(packager.HeaderLength() + 520, 65535u) << "the fixture no longer reaches the limit";
    f.project.CommentStr = std::u16string(259, u'c');
    f.project.Options = 3; // a changed project does not change the package's options
    ASSERT_EQ(packager.Wrap(f.project, nullptr), PKG_OK);
    EXPECT_EQ(packager.SizeWidth(), 2);
    const ReadBack back = Read(f.root / "built" / "demo.pcg");
    ASSERT_EQ(back.result, PKG_OK);
    EXPECT_EQ(back.prefix.SizeWidth, 2);
    EXPECT_EQ(back.prefix.Options, 2);
    // The files plus main.cmd. No cabinet is installed, so there is no unins.cmd.
    EXPECT_EQ(back.index.size(), low + 1);
}

// The wrap deletes the check package after success only. A file it cannot read stays for the user
// to look at, and no finished package appears.
TEST(PackagerTest, WrapRefusesABrokenCheckCopyAndKeepsIt)
{
    struct Case {
        const char* what;
        std::string content; // empty: no file at all
        int expected;
    };
    // The lengths are given because the contents hold zero bytes, at which a plain literal would
    // be cut. The third case has a valid first byte but ends inside the header.
    const Case cases[] = {
        {"missing", "", PKG_E_OPEN},
        {"foreign first byte", std::string("\x03\x00\x00\x10\x00\x10", 6), PKG_E_BAD_FORMAT},
        {"truncated header", std::string("\x01\x00\x00\x10\x00\x10\x00", 7), PKG_E_READ},
    };
    for (const Case& c : cases) {
        Fixture f = MakeProject("badwrap");
        const fs::path checked = f.root / "checked" / "demo.pcg";
        if (!c.content.empty())
            testsupport::WriteFile(checked, c.content);
        CPackager packager(kKey);
        EXPECT_EQ(packager.Wrap(f.project, nullptr), c.expected) << c.what;
        EXPECT_EQ(fs::exists(checked), !c.content.empty()) << c.what;
        EXPECT_TRUE(FolderIsEmpty(f.root / "built")) << c.what;
    }
}

// The wrap after a build on the same packager takes the chunk index the
// build kept instead of reading the header back: the finished package is the
// one a packager that only wraps makes of the check package. A check package
// replaced between build and wrap is wrapped as it is on disk.
TEST(PackagerTest, AWrapAfterTheBuildEqualsAWrapOfTheCheckPackageAsItIs)
{
    Fixture f = MakeProject("wrapkept");
    AddFile(f, "a.bin", Content(150000, 1), u"\\Windows\\", 0, 1);
    AddFile(f, "b.txt", Content(3000, 2), u"\\Windows\\", 0, 1);
    const fs::path checked = f.root / "checked" / "demo.pcg";
    const fs::path built = f.root / "built" / "demo.pcg";

    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    // The wrap deletes the check package and changes the project, so the bytes and the project's
    // state are both kept for the second wrap.
    const std::string checkPackage = testsupport::ReadFile(checked);
    const model::CProject afterBuild = f.project;
    ASSERT_EQ(packager.Wrap(f.project, nullptr), PKG_OK);
    const std::string wrapped = testsupport::ReadFile(built);
    testsupport::WriteFile(checked, checkPackage);
    model::CProject again = afterBuild;
    // This packager has not built anything, so it has no index in memory and must read the one in
    // the file.
    CPackager wrapOnly(kKey);
    ASSERT_EQ(wrapOnly.Wrap(again, nullptr), PKG_OK);
    // Compared inside EXPECT_TRUE, so that a failure does not print both packages as text.
    EXPECT_TRUE(testsupport::ReadFile(built) == wrapped);

    // Another build's package put in place of the one this packager built:
    // stored as they are, the two sources' contents swapped, so that prefix
    // and size are the same and only the index tells them apart.
    Fixture g = MakeProject("wrapreplaced");
    g.project.Options = 0;
    AddFile(g, "a.bin", Content(150000, 1), u"\\Windows\\", 0, 1);
    AddFile(g, "b.txt", Content(3000, 2), u"\\Windows\\", 0, 1);
    // Copied before the first build, so both builds write the same build number and their headers
    // differ in nothing but the index.
    const model::CProject fresh = g.project;
    CPackager first(kKey);
    ASSERT_EQ(first.Build(g.project, nullptr), PKG_OK);
    // With the contents swapped the total stays 153000 bytes and the chunk count stays 4, but
    // a.bin now has one chunk of 3000 and b.txt has 64000, 64000 and 22000.
    testsupport::WriteFile(platform::ToFsPath(g.project.Files.front().Src), Content(3000, 2));
    testsupport::WriteFile(platform::ToFsPath(std::next(g.project.Files.begin())->Src), Content(150000, 1));
    model::CProject other = fresh;
    CPackager second(kKey);
    // Writes over the check package that the first packager built and whose index it still holds.
    ASSERT_EQ(second.Build(other, nullptr), PKG_OK);
    ASSERT_EQ(first.Wrap(g.project, nullptr), PKG_OK);
    ReadBack back = Read(g.root / "built" / "demo.pcg");
    ASSERT_EQ(back.result, PKG_OK);
    // With the stale index a.bin would be cut as 150000 bytes. The new contents show that the wrap
    // noticed the change and read the file.
    EXPECT_TRUE(back.files[u"\\Windows\\a.bin"] == Content(3000, 2));
    EXPECT_TRUE(back.files[u"\\Windows\\b.txt"] == Content(150000, 1));
}

TEST(PackagerTest, BuildAndWrapLeavesWhatBuildThenWrapLeave)
{
    // The same package, project, reports and folders as the two steps, in
    // every option and when both steps share a folder; a check package left
    // by an earlier run goes as the wrap would delete it.
    for (const std::uint8_t options : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
        for (const bool sameFolder : {false, true}) {
            SCOPED_TRACE(testing::Message() << "options " << int{options} << (sameFolder ? ", one folder" : ""));
            Fixture f = FullProject("together");
            f.project.Options = options;
            if (sameFolder)
                f.project.WrapDir = f.project.BuildDir;
            const fs::path finished = platform::ToFsPath(f.project.WrapDir) / "demo.pcg";
            // The two steps run on a copy, so that the combined run below starts from the same
            // numbers.
            model::CProject twoSteps = f.project;
            CPackager first(kKey);
            first.SetCabIdentityLookup(AcmeTool);
            // One recorder takes the reports of both steps, giving the sequence the combined run
            // has to match.
            Recorder stepsReports;
            ASSERT_EQ(first.Build(twoSteps, stepsReports.Callback()), PKG_OK);
            ASSERT_EQ(first.Wrap(twoSteps, stepsReports.Callback()), PKG_OK);
            const std::string expected = testsupport::ReadFile(finished);
            // Removed so that the later comparison cannot succeed on the file the two steps left.
            fs::remove(finished);
            // With separate folders this file must be gone afterwards. With one folder it has the
            // finished package's own path and must be replaced.
            testsupport::WriteFile(f.root / "checked" / "demo.pcg", "an earlier check package");

            CPackager packager(kKey);
            packager.SetCabIdentityLookup(AcmeTool);
            Recorder reports;
            ASSERT_EQ(packager.BuildAndWrap(f.project, reports.Callback()), PKG_OK);
            EXPECT_TRUE(testsupport::ReadFile(finished) == expected);
            EXPECT_EQ(reports.calls, stepsReports.calls);
            EXPECT_EQ(f.project.Wrap, twoSteps.Wrap);
            EXPECT_EQ(f.project.Build, twoSteps.Build);
            EXPECT_EQ(f.project.TotalFileSize, twoSteps.TotalFileSize);
            EXPECT_EQ(f.project.TotalPackageSize, twoSteps.TotalPackageSize);
            EXPECT_EQ(packager.ChunkCount(), first.ChunkCount());
            // With one folder the finished package lies in it, so it is expected to be empty only
            // when the folders differ.
            if (!sameFolder) {
                EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
            }
            EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
        }
    }
}

TEST(PackagerTest, BuildAndWrapKeepsTheCheckPackageWhenTheWrapFails)
{
    // A wrap folder that cannot be written: the check package Build alone
    // writes is left, byte for byte, and the failure is the wrap's. A stop
    // while the data area would be copied into it leaves nothing.
    Fixture f = FullProject("wrapfails");
    // The parent folder does not exist, so creating the finished package fails with PKG_E_CREATE.
    f.project.WrapDir = U16(f.root / "missing" / "built") + u"/";
    const fs::path checked = f.root / "checked" / "demo.pcg";
    model::CProject alone = f.project;
    CPackager builder(kKey);
    builder.SetCabIdentityLookup(AcmeTool);
    ASSERT_EQ(builder.Build(alone, nullptr), PKG_OK);
    const std::string expected = testsupport::ReadFile(checked);
    // Cleared so that the file compared below can only come from the combined run.
    fs::remove(checked);

    CPackager packager(kKey);
    packager.SetCabIdentityLookup(AcmeTool);
    EXPECT_EQ(packager.BuildAndWrap(f.project, nullptr), PKG_E_CREATE);
    EXPECT_TRUE(testsupport::ReadFile(checked) == expected);
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));

    Fixture g = FullProject("wrapstopped");
    Recorder recorder;
    recorder.stopCode = PROGRESS_COPY;
    recorder.stopAt = 1;
    CPackager stopped(kKey);
    stopped.SetCabIdentityLookup(AcmeTool);
    EXPECT_EQ(stopped.BuildAndWrap(g.project, recorder.Callback()), PKG_E_STOPPED);
    // The stop comes before the wrap has reported its header, so the wrap's part never began in
    // the reports.
    EXPECT_EQ(recorder.Count(PROGRESS_WRAP_HEADER), 0);
    EXPECT_TRUE(FolderIsEmpty(g.root / "checked"));
    EXPECT_TRUE(FolderIsEmpty(g.root / "built"));
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
}

// The check and the finished package share one path here, so deleting the check package after the
// wrap would delete the result. The wrapver of 3 shows that the file left is the wrapped one.
TEST(PackagerTest, WrapIntoTheCheckFolderKeepsTheFinishedPackage)
{
    Fixture f = MakeProject("samefolder");
    f.project.WrapDir = f.project.BuildDir;
    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    ASSERT_EQ(packager.Wrap(f.project, nullptr), PKG_OK);
    const ReadBack back = Read(f.root / "checked" / "demo.pcg");
    ASSERT_EQ(back.result, PKG_OK);
    EXPECT_EQ(Property(back.properties, pcg::KEY_WRAPVER), u"3");
}

TEST(PackagerTest, APackageFileNameThatIsAPathIsRefused)
{
    // Both kinds of slash are refused, although a backslash is an ordinary character in a Linux
    // file name, and so is "..", which names a folder.
    for (const char16_t* file : {u"../escape.pcg", u"sub/x.pcg", u"sub\\x.pcg", u".."}) {
        Fixture f = MakeProject("badname");
        // The sub folder exists, so "sub/x.pcg" could really be written if the name were accepted;
        // its failure must come from the refusal and not from a missing folder.
        fs::create_directories(f.root / "checked" / "sub");
        f.project.File = file;
        CPackager packager(kKey);
        EXPECT_EQ(packager.Build(f.project, nullptr), PKG_E_CREATE);
        EXPECT_EQ(packager.Wrap(f.project, nullptr), PKG_E_OPEN);
        // Where "../escape.pcg" leads from the check folder.
        EXPECT_FALSE(fs::exists(f.root / "escape.pcg"));
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked" / "sub"));
        EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    }
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
TEST(PackagerTest, MemoryDoesNotGrowWithTheSizeOfASource)
{
    // A sparse 30 MB source: the heap in use, sampled at every progress
    // report, stays far below the file's size.
    Fixture f = MakeProject("large");
    AddFile(f, "big.bin", "", u"\\", model::KIND_OTHER, 0);
    fs::resize_file(platform::ToFsPath(f.project.Files.back().Src), 30u << 20);
    const std::size_t before = mallinfo2().uordblks;
    // Starting from the first reading keeps the peak from falling below it, so the unsigned
    // difference at the end cannot wrap around.
    std::size_t peak = before;
    CPackager packager(kKey);
    ASSERT_EQ(packager.Build(f.project,
                             [&](unsigned, std::u16string_view) {
                                 peak = std::max(peak, mallinfo2().uordblks);
                                 return 0;
                             }),
              PKG_OK);
    EXPECT_EQ(f.project.TotalFileSize, (30u << 20) + 14); // and the main script
    // A budget of 2 MiB against a source of 30 MiB: room for buffers and chunks in flight, but not
    // for holding the file.
    EXPECT_LT(peak - before, std::size_t{2} << 20);
}
#endif

// The counterpart to the fixed AcmeTool lookup: no lookup is installed, so the name in the scripts
// has to come out of a real cabinet's setup member. The lines are those the fixed lookup gives for
// the same identity.
TEST(PackagerTest, ARealCabinetNamesItsApplicationInTheScripts)
{
    if (!cabfixture::HaveGcab())
        GTEST_SKIP() << "gcab is not installed";
    Fixture f = MakeProject("realcab");
    const fs::path cab =
        cabfixture::MakeCab(testsupport::MakeTempFolder("cabsource"), "tool.cab",
                            {{"_setup.000", cabfixture::SetupMember("Tool", "Acme")}, {"tool.exe", Content(5000, 3)}});
    AddFile(f, "tool.cab", testsupport::ReadFile(cab), u"\\Temp\\", model::KIND_CAB, model::FL_AUTO_EXECUTE);
    CPackager packager(kKey); // inspects the cabinet on disk
    ASSERT_EQ(packager.Build(f.project, nullptr), PKG_OK);
    const ReadBack back = Read(f.root / "checked" / "demo.pcg");
    ASSERT_EQ(back.result, PKG_OK);
    EXPECT_EQ(back.files.at(u"\\Temp\\tool.cab"), testsupport::ReadFile(cab));
    EXPECT_EQ(back.files.at(u"|\\main.cmd"), "installpackage"
                                             "\r\nregset \"1:\\HKLM\\SOFTWARE\\Apps\\Acme Tool\" Instl dword:0"
                                             "\r\nstart /wait wceload.exe /noaskdest \"\\Temp\\tool.cab\"");
    EXPECT_EQ(back.files.at(u"|\\unins.cmd"), "uninstall /w \"Acme Tool\"");
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
}

TEST(PackagerTest, CopyLoopsEndWithThePieceThatReachesTheEnd)
{
    // The build's and the wrap's copy loops end after the piece that reaches
    // the end. A data area of exactly two pieces is reported
    // twice, so a stop answered to a third report cannot turn a complete
    // build into "Terminated by user", and the wrap prints no extra dot.
    {
        Fixture f = MakeProject("twopieces");
        f.project.Options = 0; // the data area is the sources and "installpackage" (14 bytes)
        // With the 14 bytes of main.cmd this makes 128000 bytes, exactly two pieces of the build's
        // copy loop. A loop that ended only on an empty read would report a third time and meet
        // the stop.
        AddFile(f, "a.bin", Content(2 * 64000 - 14, 1), u"\\D\\", model::KIND_OTHER, model::FL_FORCE_COPY);
        Recorder recorder;
        recorder.stopCode = PROGRESS_COPY;
        recorder.stopAt = 3;
        CPackager packager(kKey);
        EXPECT_EQ(packager.Build(f.project, recorder.Callback()), PKG_OK);
        EXPECT_EQ(recorder.Count(PROGRESS_COPY), 2);
        EXPECT_EQ(Read(f.root / "checked" / "demo.pcg").dataArea.size(), 2u * 64000);
    }
    {
        Fixture f = MakeProject("twowrappieces");
        f.project.Options = 0;
        // The wrap copies in pieces of 65535 bytes, so this size gives it exactly two. The build,
        // with pieces of 64000, needs three for the same 131070 bytes: 64000, 64000 and 3070.
        AddFile(f, "a.bin", Content(2 * 65535 - 14, 2), u"\\D\\", model::KIND_OTHER, model::FL_FORCE_COPY);
        CPackager packager(kKey);
        Recorder recorder;
        ASSERT_EQ(packager.Build(f.project, recorder.Callback()), PKG_OK);
        EXPECT_EQ(recorder.Count(PROGRESS_COPY), 3);
        Recorder wrap;
        ASSERT_EQ(packager.Wrap(f.project, wrap.Callback()), PKG_OK);
        EXPECT_EQ(wrap.Count(PROGRESS_WRAP_COPY), 2);
        const ReadBack back = Read(f.root / "built" / "demo.pcg");
        EXPECT_EQ(back.dataArea.size(), 2u * 65535);
        EXPECT_EQ(back.files.at(u"\\D\\a.bin"), f.expected.at(u"\\D\\a.bin"));
    }
}

TEST(PackagerTest, AHeaderBeyondTheReadersLimitIsRefusedBeforeAnythingIsWritten)
{
    // 22,000 entries with long device paths (one empty source for all): an
    // index of some 10.8 MB. A reader refuses a header above 10 MiB, so the
    // build refuses it, naming the limit and the length, before it writes or
    // packs anything.
    Fixture f = MakeProject("hugeheader");
    const fs::path source = f.root / "src" / "empty.bin";
    testsupport::WriteFile(source, "");
    const std::u16string folder = u"\\" + std::u16string(230, u'd') + u"\\";
    for (int i = 0; i < 22000; ++i) {
        // Entries go in directly and share one source, which avoids creating 22,000 files.
        model::FILELIST entry;
        entry.Src = U16(source);
        entry.DestDir = folder;
        entry.FileName = u"f" + platform::ToU16(i);
        f.project.Files.push_back(entry);
    }
    Recorder recorder;
    CPackager packager(kKey);
    EXPECT_EQ(packager.Build(f.project, recorder.Callback()), PKG_E_PRESCAN);
    EXPECT_EQ(recorder.Count(PROGRESS_ENTRY), 0);
    EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    const std::string message = platform::ToUtf8(packager.LastErrorText());
    EXPECT_NE(message.find("more than the limit of 10485760 bytes (10 MiB)"), std::string::npos) << message;
    // Only the first digits are compared, so small changes of the header do not break the test.
    EXPECT_NE(message.find("would hold 108"), std::string::npos) << message;
}

TEST(PackagerTest, AMainScriptBeyondItsChunkIsRefusedWithItsSize)
{
    // 4,500 programs run after copying: main.cmd passes the 64000 bytes of
    // its chunk. The message names the script, its size and the limit.
    Fixture f = MakeProject("longscript");
    const fs::path source = f.root / "src" / "tool.exe";
    testsupport::WriteFile(source, "MZ");
    // The quoted path takes at least 21 characters in each command, so 4,500 entries give more
    // than 94,500 bytes whatever else the lines hold.
    for (int i = 0; i < 4500; ++i) {
        model::FILELIST entry;
        entry.Src = U16(source);
        entry.Type = model::KIND_EXE;
        entry.DestDir = u"\\Program Files\\";
        entry.FileName = u"t" + platform::ToU16(i) + u".exe";
        entry.Flags = model::FL_AUTO_EXECUTE;
        f.project.Files.push_back(entry);
    }
    CPackager packager(kKey);
    EXPECT_EQ(packager.Build(f.project, nullptr), PKG_E_PRESCAN);
    EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    const std::string message = platform::ToUtf8(packager.LastErrorText());
    EXPECT_NE(message.find("The generated script main.cmd would hold "), std::string::npos) << message;
    EXPECT_NE(message.find("more than the limit of 64000 bytes"), std::string::npos) << message;
    // The size is read from the message: "would hold " is 11 characters long and stoul stops at
    // the first character after the digits. The exact number is left open; it must only lie above
    // the limit.
    const std::size_t at = message.find("would hold ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoul(message.substr(at + 11)), 64000u) << message;
}

TEST(PackagerTest, AnEntryWithoutADeviceFileNameIsRefused)
{
    // An entry's first chunk is named DestDir + FileName. With no file
    // name that is exactly the continuation marker (or a folder), and its
    // chunks would be glued to the file before it: refused, nothing written.
    for (const std::u16string_view destDir : {u"", u"\\Windows\\"}) {
        Fixture f = MakeProject("noname");
        // The first file has a continuation chunk of its own, so the second file's data would
        // follow on it unnoticed if the names were accepted.
        AddFile(f, "first.bin", Content(100000, 1), u"\\D\\", model::KIND_OTHER, model::FL_FORCE_COPY);
        const fs::path second = f.root / "src" / "second.bin";
        testsupport::WriteFile(second, Content(70000, 2));
        model::FILELIST entry;
        entry.Src = U16(second);
        entry.DestDir = destDir;
        f.project.Files.push_back(entry);
        CPackager packager(kKey);
        EXPECT_EQ(packager.Build(f.project, nullptr), PKG_E_PRESCAN) << platform::ToUtf8(destDir);
        EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
        EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
        const std::string message = platform::ToUtf8(packager.LastErrorText());
        EXPECT_NE(message.find("Entry 2 ("), std::string::npos) << message;
        EXPECT_NE(message.find("has no device file name"), std::string::npos) << message;
    }
}

namespace {

// Runs a build in a child process that waits at the first report `code`
// until the parent sends it `signal`. The child's wait status.
int BuildEndedBySignal(const Fixture& f, unsigned code, int signal)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // The build changes its project, and the fixture is const here, so the child works on a
        // copy.
        model::CProject project = f.project;
        CPackager packager(kKey);
        packager.SetCabIdentityLookup(AcmeTool);
        // One byte through the pipe tells the parent that the report was reached. The child then
        // waits without end, in a loop since pause returns after a handled signal, so the signal
        // arrives at a known point. A child that never reaches the report leaves with _exit, which
        // keeps it from running the test program's own clean-up a second time.
        const int result = packager.Build(project, [&](unsigned reported, std::u16string_view) {
            if (reported == code) {
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                for (;;)
                    ::pause();
            }
            return 0;
        });
        ::_exit(result == PKG_OK ? 0 : 100 - result);
    }
    ::close(ready[1]);
    // The parent has closed its writing end, so if the child ends without the report this read
    // returns 0 instead of waiting for ever, and the test fails below.
    char byte = 0;
    const bool reached = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(reached);
    // The temporary data area has no name, so the temporary folder stays
    // empty; while the data area is copied the partial package exists beside
    // the check copy.
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    EXPECT_EQ(FolderIsEmpty(f.root / "checked"), code != PROGRESS_COPY);
    ::kill(child, signal);
    // The wait comes after the signal, so the caller looks at the folders only once the child has
    // ended, and no zombie is left.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(PackagerTest, EndedBySignalTheBuildLeavesNoTemporaryFileBehind)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        // The two points differ in what is on disk: during chunks nothing has a name yet, during
        // the copy the partial package does. Both must leave the check folder empty.
        for (const unsigned code : {unsigned{PROGRESS_CHUNK}, unsigned{PROGRESS_COPY}}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << " at report " << code);
            const Fixture f = FullProject("signal");
            const int status = BuildEndedBySignal(f, code, signal);
            // The process still ends by the signal, as it would have.
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
            EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
        }
    }
}

TEST(PackagerTest, AKilledBuildLeavesNoTemporaryDataArea)
{
    // SIGKILL cannot be caught: only a data area that never had a name (or
    // lost it at once) is gone with the process.
    for (const unsigned code : {unsigned{PROGRESS_CHUNK}, unsigned{PROGRESS_COPY}}) {
        SCOPED_TRACE(testing::Message() << "killed at report " << code);
        const Fixture f = FullProject("killed");
        // The check folder is not examined afterwards: a process ended by SIGKILL cannot delete
        // the partial package it had at PROGRESS_COPY.
        const int status = BuildEndedBySignal(f, code, SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    }
}

TEST(PackagerTest, AFileSizeLimitIsAWriteFailureNotAKill)
{
    // "ulimit -f": the limit with SIGXFSZ at its default action, as a shell
    // leaves it. The build reports -3 instead of being killed by SIGXFSZ.
    const Fixture f = FullProject("ulimit");
    // Runs in a child, so the lowered limit and the signal setting do not reach the other tests
    // and a kill would end only the child.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; the hard limit keeps the value read before. 4096 bytes
        // are far less than the data of FullProject.
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        model::CProject project = f.project;
        CPackager packager(kKey);
        packager.SetCabIdentityLookup(AcmeTool);
        const int result = packager.Build(project, nullptr);
        ::_exit(result == PKG_OK ? 0 : 100 - result);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Must come first, as WEXITSTATUS means something only for a process that exited by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // Exit statuses run from 0 to 255, so the child turns the negative result into a positive one:
    // -3 gives 103.
    EXPECT_EQ(WEXITSTATUS(status), 100 - PKG_E_WRITE);
    EXPECT_TRUE(FolderIsEmpty(platform::TempDirectory()));
    EXPECT_TRUE(FolderIsEmpty(f.root / "checked"));
}

// Each encoder must give packages that read back, and the number of threads must not change a byte
// of them.
TEST(PackagerTest, EveryEncoderBuildsPackagesThatReadBack)
{
    for (const ChunkCompressor compressor :
         {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_SMALLEST, ChunkCompressor::CHUNK_ZLIB9}) {
        SCOPED_TRACE(platform::ToUtf8(ChunkCompressorName(compressor)));
        Fixture f = FullProject("encoders");
        // Added empty and filled below with purely random bytes, so the expected content is
        // corrected by hand. Such bytes do not compress, which tests the encoders on chunks they
        // cannot shrink.
        AddFile(f, "noise.bin", std::string(), u"\\Data\\", model::KIND_OTHER, 0);
        std::mt19937 random(17);
        std::string noise(200000, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        testsupport::WriteFile(f.root / "src" / "noise.bin", noise);
        f.expected[u"\\Data\\noise.bin"] = noise;
        // Holds the package of the single-threaded build, which the one with three threads has to
        // equal: chunks may finish in any order but must be stored in project order.
        std::string first;
        for (const unsigned threads : {1u, 3u}) {
            // A fresh copy for each thread count, or the second build would carry on from the
            // numbers the first build and wrap left in the project.
            model::CProject project = f.project;
            CPackager packager(kKey);
            packager.SetCabIdentityLookup(AcmeTool);
            packager.SetBuildThreads(threads);
            packager.SetChunkCompressor(compressor);
            ASSERT_EQ(packager.Build(project, nullptr), PKG_OK);
            const std::string bytes = testsupport::ReadFile(f.root / "checked" / "demo.pcg");
            if (first.empty())
                first = bytes;
            EXPECT_TRUE(bytes == first) << threads << " threads";
            ASSERT_EQ(packager.Wrap(project, nullptr), PKG_OK);
            const ReadBack back = Read(f.root / "built" / "demo.pcg");
            ASSERT_EQ(back.result, PKG_OK);
            for (const auto& [name, content] : f.expected)
                EXPECT_EQ(back.files.at(name), content) << platform::ToUtf8(name);
            EXPECT_EQ(back.origTotal, project.TotalFileSize);
        }
    }
}
