/*
 * Tests the reading and writing of project files against real files in temporary folders.
 * WriteProject and Read feed the reader with text that no writer produced, while Lines and HasLine
 * look at saved files without going through the reader, so an error shared by both directions
 * cannot hide. Round trips then join the two. Damaged, overlong, misnumbered and oversized input
 * is judged by the resulting CProject together with the ProjectReadReport, and failed saves by the
 * bytes of the old file, which must stay the same.
 */
#include "model/ProjectFile.h"

#include "model/Catalogue.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "settings/Log.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace model;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

// Encodes by hand, so that the reader is not tested with the platform's own conversion. Each unit
// goes out low byte first: U+5009 becomes 09 50. A character beyond U+FFFF is already a surrogate
// pair in the text and comes out as two units.
std::string Utf16LeWithBom(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Stores the bytes exactly as given, so a test decides on line breaks, encoding and stray bytes
// itself. Content with NUL bytes must arrive as a std::string or an sv literal, because a plain
// literal would end at the first NUL.
fs::path WriteProject(std::string_view bytes)
{
    const fs::path path = testsupport::MakeTempFolder("vtp") / "project.vtp";
    testsupport::WriteFile(path, bytes);
    return path;
}

// Drops the result of the read; a failure shows only in the fields that come back. Tests that care
// whether the read succeeded call ReadProjectFile themselves or use the overload with a report.
CProject Read(const fs::path& path)
{
    CProject project;
    ReadProjectFile(path, project);
    return project;
}

// Several tests pass the same report to one read after another. They rely on each read starting it
// afresh, so that a finding from an earlier file does not linger.
CProject Read(const fs::path& path, ProjectReadReport& report)
{
    CProject project;
    ReadProjectFile(path, project, nullptr, &report);
    return project;
}

// Reduces the entries to their source paths in list order, which is enough to tell which entries
// were read and in what sequence.
std::vector<std::u16string> Sources(const CProject& project)
{
    std::vector<std::u16string> sources;
    for (const FILELIST& entry : project.Files)
        sources.push_back(entry.Src.str());
    return sources;
}

// The lines of a file written in ANSI, without their line breaks.
std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : testsupport::ReadFile(path)) {
        if (c == '\n') {
            // A carriage return is dropped only right before the line feed, so files with either
            // kind of line break give the same lines, and a stray one inside a line stays visible.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last line feed is not returned. A writer that left its final line without a
    // break would therefore fail the tests that compare the last line.
    return lines;
}

// Compares whole lines, byte for byte, so File1Src=a is not found inside File1Src=ab. It cannot
// find anything in a file saved as UTF-16, whose lines have a NUL byte beside each ASCII
// character.
bool HasLine(const fs::path& path, std::string_view wanted)
{
    for (const std::string& line : Lines(path))
        if (line == wanted)
            return true;
    return false;
}

// Params, Uninst and the size keep their initial values; tests that need commands set them on the
// returned entry.
FILELIST Entry(std::u16string_view src, std::u16string_view dest, std::u16string_view name, std::uint8_t type,
               std::uint32_t flags)
{
    FILELIST entry;
    entry.Src = src;
    entry.DestDir = dest;
    entry.FileName = name;
    entry.Type = type;
    entry.Flags = flags;
    return entry;
}

CProject SampleProject(std::u16string_view name)
{
    CProject p;
    p.Name = name;
    p.File = std::u16string(name) + u".pcg";
    p.BuildDir = u"/home/ana/Projects/Caf\u00e9/checked/";
    p.WrapDir = u"/home/ana/Projects/Caf\u00e9/built/";
    p.VersionStr = u"1.0";
    p.CommentStr = u"A comment; with = signs and 'quotes'";
    p.VendorName = u"Tarvik";
    p.Type = PACKAGE_TYPE_NO_MEMORY_CHECK;
    p.Processor = u"PENTIUM";
    // Text and code have to agree with the catalogue, where PENTIUM stands for PROCESSOR_X86 and
    // PPC for Windows Mobile.
    p.ProcessorType = PROCESSOR_X86;
    p.Platform = u"PPC";
    p.PlatformType = PLATFORM_WINDOWS_MOBILE;
    p.Osver = u"4.2-10.0";
    p.Wrap = 2;
    p.Build = 0xFFFFFFFF; // written as -1
    p.TotalFileSize = 2000000000u;
    p.ExtraSize = 10240;
    p.TotalPackageSize = 2147483647u; // the largest size that reads back
    p.Format = 1;
    p.Options = OPTION_COMPRESS;
    p.Prompt = true;
    p.PromptMsg = u"Install?";
    p.PromptTimeout = 300;
    FILELIST exe =
        Entry(u"/src/caf\u00e9/app.exe", u"\\Windows\\", u"app.exe", KIND_EXE, FL_FORCE_COPY | FL_AUTO_EXECUTE);
    exe.Params = u"%file% /quiet";
    exe.Uninst = u"\\Windows\\app.exe /remove";
    p.AddEntry(exe);
    p.AddEntry(Entry(u"data/x.bin", u"", u"x.bin", KIND_UPGRADE, FL_COPY_IF_NOT_EXIST));
    // The bit 0x40 next to auto-execute makes 0x48, or 72 in the file. It survives a read here
    // because the project's platform is Windows Mobile; in an Android project the reader would
    // clear it.
    p.AddEntry(Entry(u"/apk/game.apk", u"Internal Storage", u"game.apk", KIND_APK, FL_AUTO_EXECUTE | 0x40));
    p.AddScript(u"scripts/posti.cmd", KIND_POST_INSTALL);
    return p;
}

// Uses EXPECT throughout, so one run reports all differing fields and not just the first. The list
// is kept by hand: a new stored field is covered by the round trip only once it is added here and
// given a value in SampleProject.
void ExpectSameStoredFields(const CProject& a, const CProject& b)
{
    EXPECT_EQ(a.Name.str(), b.Name.str());
    EXPECT_EQ(a.File.str(), b.File.str());
    EXPECT_EQ(a.BuildDir.str(), b.BuildDir.str());
    EXPECT_EQ(a.WrapDir.str(), b.WrapDir.str());
    EXPECT_EQ(a.VersionStr.str(), b.VersionStr.str());
    EXPECT_EQ(a.CommentStr.str(), b.CommentStr.str());
    EXPECT_EQ(a.VendorName.str(), b.VendorName.str());
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.Processor.str(), b.Processor.str());
    EXPECT_EQ(a.Platform.str(), b.Platform.str());
    EXPECT_EQ(a.Osver.str(), b.Osver.str());
    EXPECT_EQ(a.Wrap, b.Wrap);
    EXPECT_EQ(a.Build, b.Build);
    EXPECT_EQ(a.TotalFileSize, b.TotalFileSize);
    EXPECT_EQ(a.ExtraSize, b.ExtraSize);
    EXPECT_EQ(a.TotalPackageSize, b.TotalPackageSize);
    EXPECT_EQ(a.Format, b.Format);
    EXPECT_EQ(a.Options, b.Options);
    EXPECT_EQ(a.Prompt, b.Prompt);
    EXPECT_EQ(a.PromptMsg.str(), b.PromptMsg.str());
    EXPECT_EQ(a.PromptTimeout, b.PromptTimeout);
    EXPECT_EQ(a.ProcessorType, b.ProcessorType);
    EXPECT_EQ(a.PlatformType, b.PlatformType);
    EXPECT_EQ(a.Files, b.Files);
}

} // namespace

TEST(ProjectFile, WrittenProjectReadsBackFieldForField)
{
    // The first name fits the code page and the second, with its Japanese characters, does not, so
    // the loop takes both encodings through the same steps.
    for (const std::u16string_view name : {u"Caf\u00e9 cr\u00e8me", u"\u5009\u5eab \u30c6\u30b9\u30c8 Caf\u00e9"}) {
        SCOPED_TRACE(platform::ToUtf8(name));
        const CProject original = SampleProject(name);
        const fs::path path = testsupport::MakeTempFolder("roundtrip") / "project.vtp";
        ASSERT_TRUE(WriteProjectFile(path, original));
        ExpectSameStoredFields(Read(path), original);

        // Text the code page holds stays ANSI; anything else makes the file UTF-16LE.
        const bool utf16 = testsupport::ReadFile(path).starts_with("\xFF\xFE");
        EXPECT_EQ(utf16, !platform::FitsAnsi(name));

        // Writing again over the file changes nothing.
        const std::string first = testsupport::ReadFile(path);
        ASSERT_TRUE(WriteProjectFile(path, Read(path)));
        EXPECT_EQ(testsupport::ReadFile(path), first);
    }
}

TEST(ProjectFile, ManyEntriesKeepTheirNumbersAndOrder)
{
    // File1 must not be confused with File10 or File100.
    CProject p = SampleProject(u"Many");
    p.ClearEntries();
    for (int i = 1; i <= 1200; ++i) {
        FILELIST entry =
            Entry(u"/src/f" + platform::ToU16(i), u"\\D" + platform::ToU16(i % 7) + u"\\", u"f" + platform::ToU16(i),
                  static_cast<std::uint8_t>(i % 18), static_cast<std::uint32_t>(i));
        p.AddEntry(entry);
    }
    const fs::path path = testsupport::MakeTempFolder("many") / "project.vtp";
    ASSERT_TRUE(WriteProjectFile(path, p));
    EXPECT_TRUE(HasLine(path, "File100Src=/src/f100"));
    // Compares the whole lists, so order and count matter as well as the fields. Sorting the
    // numbers as text, with 10 before 2, would fail here.
    EXPECT_EQ(Read(path).Files, p.Files);
}

TEST(ProjectFile, WriterLinesAndOrder)
{
    CProject p = SampleProject(u"Demo");
    // Overrides the sample's code to show how a platform outside the catalogue is stored: as
    // 65535, while its text is written unchanged.
    p.PlatformType = CODE_NOT_IN_CATALOGUE;
    const fs::path path = testsupport::MakeTempFolder("lines") / "project.vtp";
    ASSERT_TRUE(WriteProjectFile(path, p));
    const std::vector<std::string> expected = {
        "[Fileoptions]",
        "Encrypt=0",
        "Compress=1",
        "Format=1",
        "[Info]",
        "Name=Demo",
        "VersionStr=1.0",
        "CommentStr=A comment; with = signs and 'quotes'",
        "Wrap=2",
        "Build=-1",
        "BuildDir=/home/ana/Projects/Caf\xE9/checked/",
        "WrapDir=/home/ana/Projects/Caf\xE9/built/",
        "File=Demo.pcg",
        "TotalFileSize=2000000000",
        "ExtraSize=10240",
        "TotalPackageSize=2147483647",
        "Processor=PENTIUM",
        "Platform=PPC",
        "ProcessorType=9",
        "PlatformType=65535",
        "Osver=4.2-10.0",
        "VendorName=Tarvik",
        "Type=32768",
        "Prompt=1",
        "PromptMsg=Install?",
        "PromptTimeout=300",
        "[Files]",
        "File1Src=/src/caf\xE9/app.exe",
        "File1Path=\\Windows\\app.exe",
        "File1Flags=9",
        "File1Type=5",
        "File1Params=%file% /quiet",
        "File1Uninst=\\Windows\\app.exe /remove",
        "File2Src=data/x.bin",
        "File2Path=\\x.bin",
        "File2Flags=2",
        "File2Type=8",
        "File2Params=",
        "File2Uninst=",
        "File3Src=/apk/game.apk",
        "File3Path=Internal Storage\\game.apk",
        "File3Flags=72",
        "File3Type=17",
        "File3Params=",
        "File3Uninst=",
        "File4Src=scripts/posti.cmd",
        "File4Path=|\\posti.cmd",
        "File4Flags=256",
        "File4Type=12",
        "File4Params=",
        "File4Uninst=",
    };
    EXPECT_EQ(Lines(path), expected);
}

TEST(ProjectFile, HandWrittenAnsiFile)
{
    // Blanks, quotes, other letter case and a Latin-1 byte, as an editor would leave them.
    const fs::path path = WriteProject("; made by hand\r\n"
                                       "[FILEOPTIONS]\r\n"
                                       "encrypt = 0\r\n"
                                       "[Info]\r\n"
                                       "Name = \"Caf\xE9 Project\" \r\n"
                                       "VendorName='  spaced  '\r\n"
                                       "Platform=Windows XP\r\n"
                                       "Processor=PENTIUM\r\n"
                                       "Osver=4.0-5.0\r\n"
                                       "Wrap=  12abc\r\n"
                                       "[Files]\r\n"
                                       "File1Src=C:\\src\\Setup.exe\r\n"
                                       "File1Path=\\Program Files\\\xC9t\xE9\\Setup.exe\r\n"
                                       "File1Flags=9\r\n"
                                       "File1Type=5\n"
                                       "File2Src=data\\readme.txt\n"
                                       "File2Path=readme.txt\n");
    const CProject p = Read(path);
    // The quotes and the blank after them are gone from the name, whereas the blanks inside the
    // quotes of VendorName below are kept. Quoting is thus the way to store a value with blanks at
    // its ends.
    EXPECT_EQ(p.Name.str(), u"Caf\u00e9 Project");
    EXPECT_EQ(p.VendorName.str(), u"  spaced  ");
    // Encrypt = 0 switches scrambling off, and the absent Compress key leaves compression at its
    // default, on.
    EXPECT_EQ(p.Options, OPTION_COMPRESS);
    EXPECT_EQ(p.Format, 1);
    // The file has no PlatformType or ProcessorType, so both codes are looked up from the names.
    EXPECT_EQ(p.PlatformType, PLATFORM_WINDOWS_DESKTOP);
    EXPECT_EQ(p.Platform.str(), u"Windows XP");
    EXPECT_EQ(p.ProcessorType, PROCESSOR_X86);
    // Reading a number skips leading blanks and stops at the first character that is no digit, so
    // 12abc gives 12.
    EXPECT_EQ(p.Wrap, 12u);
    EXPECT_EQ(p.PromptTimeout, 10u);
    ASSERT_EQ(p.Files.size(), 2u);
    const FILELIST& first = p.Files.front();
    EXPECT_EQ(first.Src.str(), u"C:\\src\\Setup.exe");
    EXPECT_EQ(first.DestDir.str(), u"\\Program Files\\\u00c9t\u00e9\\");
    EXPECT_EQ(first.FileName.str(), u"Setup.exe");
    EXPECT_EQ(first.Flags, 9u);
    EXPECT_EQ(first.Type, KIND_EXE);
    EXPECT_EQ(first.Size, 0u);
    const FILELIST& second = p.Files.back();
    // A device path without a separator is all file name. The missing File2Flags line reads as 0.
    EXPECT_EQ(second.DestDir.str(), u"");
    EXPECT_EQ(second.FileName.str(), u"readme.txt");
    EXPECT_EQ(second.Flags, 0u);
}

TEST(ProjectFile, HandWrittenUtf16File)
{
    // Mixes characters outside the code page with \U0001F600, which takes two UTF-16 units, to
    // show that the reader passes surrogate pairs through unharmed.
    const std::u16string text = u"[Info]\r\n"
                                u"Name=\u5009\u5eab\u30c6\u30b9\u30c8 \u00e9t\u00e9 \U0001F600\r\n"
                                u"Platform=Android\r\n"
                                u"Processor=ALL\r\n"
                                u"[Files]\r\n"
                                u"File1Src=/src/\u6587\u4ef6.apk\r\n"
                                u"File1Path=Internal Storage\\\u6587\u4ef6.apk\r\n"
                                u"File1Flags=72\r\n"
                                u"File1Type=17\r\n";
    const CProject p = Read(WriteProject(Utf16LeWithBom(text)));
    EXPECT_EQ(p.Name.str(), u"\u5009\u5eab\u30c6\u30b9\u30c8 \u00e9t\u00e9 \U0001F600");
    EXPECT_EQ(p.PlatformType, PLATFORM_ANDROID);
    EXPECT_EQ(p.ProcessorType, PROCESSOR_ALL);
    ASSERT_EQ(p.Files.size(), 1u);
    EXPECT_EQ(p.Files.front().Src.str(), u"/src/\u6587\u4ef6.apk");
    EXPECT_EQ(p.Files.front().FileName.str(), u"\u6587\u4ef6.apk");
    EXPECT_EQ(p.Files.front().DestDir.str(), u"Internal Storage\\");
    // Android projects drop the meaningless 0x40 bit.
    EXPECT_EQ(p.Files.front().Flags, 8u);
}

TEST(ProjectFile, OnlyANameGivesTheDefaults)
{
    const CProject p = Read(WriteProject("[Info]\nName=Only\n"));
    EXPECT_EQ(p.Name.str(), u"Only");
    EXPECT_EQ(p.Format, 1);
    // Missing option keys count as on, unlike keys that are present without a value. A project
    // with only a name is still not complete.
    EXPECT_EQ(p.Options, OPTION_COMPRESS | OPTION_SCRAMBLE);
    EXPECT_EQ(p.PromptTimeout, 10u);
    EXPECT_FALSE(p.Prompt);
    EXPECT_TRUE(p.Files.empty());
    EXPECT_FALSE(p.IsComplete());
}

TEST(ProjectFile, OptionsAreOnOnlyForOne)
{
    // A missing key keeps the default, on; a key that is present must hold exactly 1 once its
    // quotes are removed. So 01, yes and an empty value all switch the option off, while "1" in
    // quotes switches it on.
    const std::vector<std::pair<std::string, std::uint8_t>> cases = {
        {"", OPTION_COMPRESS | OPTION_SCRAMBLE}, {"Encrypt=1\n", OPTION_COMPRESS | OPTION_SCRAMBLE},
        {"Encrypt=0\n", OPTION_COMPRESS},        {"Encrypt=yes\nCompress=01\n", 0},
        {"Compress=\n", OPTION_SCRAMBLE},        {"Compress=\"1\"\n", OPTION_COMPRESS | OPTION_SCRAMBLE},
    };
    for (const auto& [lines, options] : cases)
        EXPECT_EQ(Read(WriteProject("[Fileoptions]\n" + lines)).Options, options) << lines;
}

TEST(ProjectFile, TypeCodesFollowTheNamesWhenMissing)
{
    struct Case {
        std::string lines;
        std::uint16_t processorType;
        std::uint16_t platformType;
    };
    // The rows show two different lookups. Without a stored code, PENTIUM is found as a processor
    // name and gives PROCESSOR_X86. With a stored 0, the text is sought among the display names
    // instead, where X86 is found and PENTIUM is not, so the result is CODE_NOT_IN_CATALOGUE.
    const std::vector<Case> cases = {
        {"Platform=PPC\nProcessor=PENTIUM\n", PROCESSOR_X86, PLATFORM_WINDOWS_MOBILE},
        {"Platform=ALL\nProcessor=ALL\n", PROCESSOR_ALL, PLATFORM_ALL},
        {"Platform=Windows XP\n", CODE_NOT_IN_CATALOGUE, PLATFORM_WINDOWS_DESKTOP},
        {"Platform=N/A\nProcessor=xyz\n", CODE_NOT_IN_CATALOGUE, PLATFORM_NONE},
        {"Platform=Unknown\n", CODE_NOT_IN_CATALOGUE, CODE_NOT_IN_CATALOGUE},
        // A stored code wins over the name; an empty one does not count.
        {"Platform=PPC\nPlatformType=3\n", CODE_NOT_IN_CATALOGUE, PLATFORM_WINDOWS_CE},
        {"Platform=PPC\nPlatformType=\n", CODE_NOT_IN_CATALOGUE, PLATFORM_WINDOWS_MOBILE},
        {"ProcessorType=6\nProcessor=PENTIUM\n", PROCESSOR_ARM720, CODE_NOT_IN_CATALOGUE},
        // Zero falls back to the text taken as a display name.
        {"ProcessorType=0\nProcessor=ARM720\n", PROCESSOR_ARM720, CODE_NOT_IN_CATALOGUE},
        {"ProcessorType=0\nProcessor=X86\n", PROCESSOR_X86, CODE_NOT_IN_CATALOGUE},
        {"ProcessorType=0\nProcessor=PENTIUM\n", CODE_NOT_IN_CATALOGUE, CODE_NOT_IN_CATALOGUE},
        {"PlatformType=65535\n", CODE_NOT_IN_CATALOGUE, CODE_NOT_IN_CATALOGUE},
    };
    // Both codes are compared for each row, so a row that names only a platform also shows that
    // the processor's code stays CODE_NOT_IN_CATALOGUE, and the other way round.
    for (const Case& c : cases) {
        const CProject p = Read(WriteProject("[Info]\n" + c.lines));
        EXPECT_EQ(p.ProcessorType, c.processorType) << c.lines;
        EXPECT_EQ(p.PlatformType, c.platformType) << c.lines;
    }

    // An unknown platform is written back as 65535.
    const fs::path path = WriteProject("[Info]\nPlatform=Unknown\n");
    // Saves over the file just read. The unrecognised text must outlive the save, because the code
    // 65535 alone could not bring it back.
    ASSERT_TRUE(WriteProjectFile(path, Read(path)));
    EXPECT_TRUE(HasLine(path, "PlatformType=65535"));
    EXPECT_TRUE(HasLine(path, "Platform=Unknown"));
}

TEST(ProjectFile, AndroidFlagRuleOnlyForAndroid)
{
    // 72 is 0x48, auto-execute plus 0x40. The rule applies whether Android comes from the code 7
    // or from the name, and leaves all 72 in place for another platform.
    const std::string files = "[Files]\nFile1Src=a\nFile1Path=\\a\nFile1Flags=72\n";
    EXPECT_EQ(Read(WriteProject("[Info]\nPlatformType=7\n" + files)).Files.front().Flags, 8u);
    EXPECT_EQ(Read(WriteProject("[Info]\nPlatform=Android\n" + files)).Files.front().Flags, 8u);
    EXPECT_EQ(Read(WriteProject("[Info]\nPlatformType=4\n" + files)).Files.front().Flags, 72u);
}

// The entries do not depend on where "Files" stands: the platform may come
// after them, and only the first of repeated keys and sections counts.
TEST(ProjectFile, EntriesReadTheSameWhereverTheSectionStands)
{
    // Keys and section names match in any letter case, so FILE1SRC repeats File1Src and is
    // ignored, as is the whole second section with File3Src. The entries come out by number, 1, 2,
    // 9, although 2 is written first.
    const std::string files = "[Files]\nfile2src=b\nFile1Src=a\nFile1Flags=72\nFILE1SRC=again\nFile9Src=far\n"
                              "[files]\nFile3Src=hidden\n";
    const std::string info = "[Info]\nPlatformType=7\n";
    // Runs the same text in both orders. With the entries first, the platform is still unknown
    // when their flags go by, so a reader that settled the flags at once would leave 72 here and
    // not 8.
    for (const std::string& text : {info + files, files + info}) {
        const CProject p = Read(WriteProject(text));
        EXPECT_EQ(Sources(p), (std::vector<std::u16string>{u"a", u"b", u"far"})) << text;
        EXPECT_EQ(p.Files.front().Flags, 8u) << text;
    }
}

TEST(ProjectFile, PathSplitsAtTheLastSeparator)
{
    struct Case {
        std::u16string_view path;
        std::u16string_view dest;
        std::u16string_view name;
    };
    const std::vector<Case> cases = {
        {u"\\Windows\\app.exe", u"\\Windows\\", u"app.exe"},
        {u"app.exe", u"", u"app.exe"},
        {u"|\\posti.cmd", SCRIPT_DEST, u"posti.cmd"},
        {u"C:\\x\\y.bin", u"C:\\x\\", u"y.bin"},
        {u"dir/sub\\x", u"dir/sub\\", u"x"},
        {u"\\Temp/x", u"\\Temp/", u"x"},
        {u"\\", u"\\", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        FILELIST entry;
        SplitDevicePath(c.path, entry);
        EXPECT_EQ(entry.DestDir.view(), c.dest) << platform::ToUtf8(c.path);
        EXPECT_EQ(entry.FileName.view(), c.name) << platform::ToUtf8(c.path);
    }
}

TEST(ProjectFile, GapsInTheEntryNumbersDropNoEntry)
{
    // Each range in missing holds its first and last number, both included; a single missing entry
    // n appears as {n, n}.
    struct Case {
        const char* what;
        std::string files;
        std::vector<std::u16string> sources;
        std::vector<EntryNumberRange> missing;
    };
    const std::string one = "File1Src=a\nFile1Path=\\a\n";
    const std::string three = "File3Src=c\nFile3Path=\\c\n";
    // An entry counts when it has a source that is not empty, and the highest number on any of its
    // keys sets the end of the search: File2Path alone makes 2 missing. With the entries 1, 4 and
    // 7 the gaps are {2, 3} and {5, 6}. The row with 1000000000 expects one range up to 999999999,
    // so the work must follow the lines in the file and not the numbers. The NUL row gives its
    // length, 12, since the string would otherwise end at once.
    const std::vector<Case> cases = {
        {"no gap", one + "File2Src=b\n" + three, {u"a", u"b", u"c"}, {}},
        {"lines of 2 missing", one + three, {u"a", u"c"}, {{2, 2}}},
        {"empty source", one + "File2Src=\nFile2Path=\\b\n" + three, {u"a", u"c"}, {{2, 2}}},
        {"a NUL before the source's key", one + std::string("\0File2Src=b\n", 12) + three, {u"a", u"c"}, {{2, 2}}},
        {"keys out of order", three + "File2Src=b\n" + one, {u"a", u"b", u"c"}, {}},
        {"no first entry", "File2Src=b\n" + three, {u"b", u"c"}, {{1, 1}}},
        {"gaps merge into ranges", one + "File4Src=d\nFile7Src=g\n", {u"a", u"d", u"g"}, {{2, 3}, {5, 6}}},
        {"a number far beyond the lines",
         one + "File1000000000Src=z\n" + three,
         {u"a", u"c", u"z"},
         {{2, 2}, {4, 999999999}}},
        {"a last entry without a source", one + "File2Path=\\b\n", {u"a"}, {{2, 2}}},
    };
    for (const Case& c : cases) {
        ProjectReadReport report;
        const CProject project = Read(WriteProject("[Files]\n" + c.files), report);
        EXPECT_EQ(Sources(project), c.sources) << c.what;
        EXPECT_EQ(report.missingEntries, c.missing) << c.what;
        // Gaps are reported but do not make the project incomplete as read: each entry that has a
        // source is there.
        EXPECT_TRUE(report.IsWhole()) << c.what;
    }
}

TEST(ProjectFile, EntriesAfterAGapAreSavedUnderNewNumbers)
{
    const fs::path path =
        WriteProject("[Info]\nName=n\n[Files]\nFile1Src=a\nFile1Path=\\a\nFile3Src=c\nFile3Path=\\c\nFile3Flags=8\n");
    // The two entries are numbered afresh by their place in the list, so the former entry 3
    // becomes File2 with its path and flags. The old File3 lines have to go, or the next read
    // would find the entry twice.
    ASSERT_TRUE(WriteProjectFile(path, Read(path)));
    EXPECT_TRUE(HasLine(path, "File2Src=c"));
    EXPECT_TRUE(HasLine(path, "File2Path=\\c"));
    EXPECT_TRUE(HasLine(path, "File2Flags=8"));
    EXPECT_FALSE(HasLine(path, "File3Src=c"));
    ProjectReadReport report;
    EXPECT_EQ(Sources(Read(path, report)), (std::vector<std::u16string>{u"a", u"c"}));
    EXPECT_TRUE(report.missingEntries.empty());
}

TEST(ProjectFile, BadFilesReadAsDefaultsWithoutHarm)
{
    // The bytes are the same on each run. As 151 is odd, each stretch of 256 steps yields each
    // byte value once, NUL and line breaks included. The first byte is 7, so the text does not
    // begin with a byte-order mark.
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 151 + 7) % 256);
    const fs::path folder = testsupport::MakeTempFolder("folder-as-project");

    struct Case {
        const char* what;
        fs::path path;
        bool readable;
    };
    // A missing file counts as a successful read of an empty project; a folder does not. The last
    // row ends in the middle of a UTF-16 unit, and its sv suffix keeps the NUL bytes that would
    // otherwise cut the literal short.
    const std::vector<Case> cases = {
        {"missing", folder / "none.vtp", true},
        {"empty", WriteProject(""), true},
        {"garbage", WriteProject(garbage), true},
        {"folder", folder, false},
        {"only a BOM", WriteProject("\xFF\xFE"), true},
        {"odd UTF-16", WriteProject("\xFF\xFE[\0I\0n\0f\0o\0]\0\n\0N\0=\0x"sv), true},
    };
    // A new project for each row, so that the defaults found afterwards come from this read and
    // not from the one before.
    for (const Case& c : cases) {
        CProject p;
        EXPECT_EQ(ReadProjectFile(c.path, p), c.readable) << c.what;
        EXPECT_FALSE(p.IsComplete()) << c.what;
        EXPECT_EQ(p.Format, 1) << c.what;
        EXPECT_TRUE(p.Files.empty()) << c.what;
    }
}

TEST(ProjectFile, OutOfRangeNumbersWrap)
{
    // Two rules meet here. A number is first read as a 32-bit value, which stops at the limits,
    // and a narrower field then takes its low bits: Format 300 is 256 + 44 and gives 44, Type
    // 98304 is 0x18000 and gives 0x8000, and the entry's type 261 is 256 + 5 and gives 5.
    const fs::path path = WriteProject("[Fileoptions]\nFormat=300\n"
                                       "[Info]\n"
                                       "Name=first\n"
                                       "Name=second\n"
                                       "Type=98304\n"
                                       "Wrap=99999999999999999999\n"
                                       "Build=-1\n"
                                       "TotalFileSize=4294967295\n"
                                       "ExtraSize=-99999999999\n"
                                       "Prompt=-3\n"
                                       "PromptTimeout=" +
                                       std::string(40, '0') +
                                       "25\n"
                                       "[Files]\n"
                                       "File1Src=s\n"
                                       "File1Path=\\d\\f\n"
                                       "File1Type=261\n");
    ProjectReadReport report;
    const CProject p = Read(path, report);
    // A number out of range is no reason to call the read incomplete; only the changed value tells
    // of it.
    EXPECT_TRUE(report.IsWhole());
    EXPECT_EQ(p.Format, 44);           // low 8 bits
    EXPECT_EQ(p.Name.str(), u"first"); // first of repeated keys
    EXPECT_EQ(p.Type, 0x8000);         // low 16 bits
    EXPECT_EQ(p.Wrap, 0x7FFFFFFFu);    // saturates like a 32-bit long
    EXPECT_EQ(p.Build, 0xFFFFFFFFu);
    EXPECT_EQ(p.TotalFileSize, 4294967295u); // a size counts up to what its field holds
    EXPECT_EQ(p.ExtraSize, 0x80000000u);     // saturates at the lowest signed value
    // A value other than 0 turns the prompt on, even -3, unlike the options, which need exactly 1.
    EXPECT_TRUE(p.Prompt);
    EXPECT_EQ(p.PromptTimeout, 25u); // a number is read whole, leading zeros and all
    ASSERT_EQ(p.Files.size(), 1u);
    EXPECT_EQ(p.Files.front().Type, 5);
}

// No value is cut to fit its field: the read notes the first too long (with
// its entry and limit) and counts them, and the project is not whole.
TEST(ProjectFile, ValuesLongerThanTheirFieldAreNotedNotCut)
{
    using Field = LongValue::Field;
    // Entry 0 stands for a property of the project itself; entries of the file list count from 1.
    // The length is that of the full value in the file, not of what would fit.
    struct Case {
        const char* what;
        std::string info;
        std::string files;
        Field field;
        std::u16string key;
        std::size_t entry;
        std::size_t length;
        std::size_t limit;
    };
    const std::string d240(240, 'D');
    const std::vector<Case> cases = {
        {"name", "Name=" + std::string(10000, 'n') + "\n", "", Field::Property, u"Name", 0, 10000, 129},
        {"version", "VersionStr=" + std::string(130, 'v') + "\n", "", Field::Property, u"VersionStr", 0, 130, 129},
        {"OS versions", "Osver=4.20-10.00-extra-long\n", "", Field::Property, u"Osver", 0, 21, 15},
        {"processor", "Processor=" + std::string(32, 'p') + "\n", "", Field::Property, u"Processor", 0, 32, 31},
        {"device path", "", "File1Src=a.exe\nFile1Path=\\Program Files\\" + d240 + "\\a.exe\n", Field::DevicePath,
         u"File1Path", 1, 261, 259},
        {"device file name", "", "File1Src=a.exe\nFile1Path=\\" + std::string(130, 'f') + "\n", Field::DeviceFileName,
         u"File1Path", 1, 130, 129},
        {"source", "", "File2Src=" + std::string(260, 's') + "\nFile1Src=a\n", Field::Source, u"File2Src", 2, 260, 259},
        {"command", "", "File1Src=a.exe\nFile1Params=" + std::string(70000, 'p') + "\n", Field::Command, u"File1Params",
         1, 70000, 259},
        {"uninstall command", "", "File1Src=a.exe\nFILE1UNINST=" + std::string(260, 'u') + "\n",
         Field::UninstallCommand, u"FILE1UNINST", 1, 260, 259},
    };
    for (const Case& c : cases) {
        ProjectReadReport report;
        const CProject p = Read(WriteProject("[Info]\n" + c.info + "[Files]\n" + c.files), report);
        EXPECT_FALSE(report.IsWhole()) << c.what;
        EXPECT_EQ(report.longValues, 1u) << c.what;
        // Has to stop the test when nothing was noted, since the next line dereferences the
        // optional.
        ASSERT_TRUE(report.firstLongValue) << c.what;
        const LongValue& v = *report.firstLongValue;
        EXPECT_EQ(v.field, c.field) << c.what;
        EXPECT_EQ(v.key, c.key) << c.what;
        EXPECT_EQ(v.entry, c.entry) << c.what;
        EXPECT_EQ(v.length, c.length) << c.what;
        EXPECT_EQ(v.limit, c.limit) << c.what;
        // In these rows the first entry's source is a.exe, which lets a message name the file.
        // Properties have no source, and for entry 2 the source is itself the long value.
        if (c.entry == 1) {
            EXPECT_EQ(v.source, u"a.exe") << c.what;
        }
    }

    // Values that just fit are whole; every long value is counted.
    ProjectReadReport report;
    // Name and device file name have exactly 129 characters and the platform 259, so a limit that
    // is one too strict would show here.
    Read(WriteProject("[Info]\nName=" + std::string(129, 'n') + "\nPlatform=" + std::string(259, 'p') +
                      "\n[Files]\nFile1Src=a\nFile1Path=\\" + std::string(129, 'f') + "\n"),
         report);
    EXPECT_TRUE(report.IsWhole());
    Read(WriteProject("[Info]\nName=" + std::string(130, 'n') + "\nCommentStr=" + std::string(260, 'c') + "\n"),
         report);
    // One property is over its limit by a single character each time, 130 and 260, and both are
    // counted, although only the first is described in the report.
    EXPECT_EQ(report.longValues, 2u);
}

// The bounds of settings files, small enough to be passed in a test.
constexpr platform::IniBounds kSmallBounds = platform::CIniFile::kSmallFileBounds;

TEST(ProjectFile, AFilePastTheBoundsIsReportedAsSuch)
{
    ProjectReadReport report;
    // Keeps only the report, which the lambda shares by reference with the checks after each call;
    // the project is thrown away.
    const auto read = [&report](const std::string& bytes) {
        CProject project;
        ReadProjectFile(WriteProject(bytes), project, nullptr, &report, kSmallBounds);
    };
    // The two lines at the start and 1,000,001 empty ones go past the bound of 1,000,000 lines
    // while staying far below the bound on characters, so just one of the two flags may be set.
    read("[Info]\nName=n\n" + std::string(1'000'001, '\n'));
    EXPECT_TRUE(report.tooManyLines);
    EXPECT_FALSE(report.tooManyCharacters);
    EXPECT_FALSE(report.IsWhole());
    // The value alone uses up all the characters allowed, and the section and key in front of it
    // push the file over, all in very few lines.
    read("[Info]\nName=" + std::string(platform::CIniFile::kMaxCharacters, 'n') + "\n");
    EXPECT_TRUE(report.tooManyCharacters);
    EXPECT_FALSE(report.IsWhole());
    // 999,990 empty lines and the two before them stay below the bound, and the report has to lose
    // the findings of the earlier reads.
    read("[Info]\nName=n\n" + std::string(999'990, '\n'));
    EXPECT_TRUE(report.IsWhole());
    const fs::path folder = testsupport::MakeTempFolder("folder-as-project");
    Read(folder, report);
    // A folder fails with a system error, which is kept apart from the two flags for files that
    // are too large.
    EXPECT_NE(report.error, 0);
    EXPECT_FALSE(report.IsWhole());
}

// A project file holds millions of lines; one just past the line bound is
// refused, and so is a file too large to hold no more characters than the
// bound, told from its size without reading it.
TEST(ProjectFile, AProjectFileHoldsMillionsOfLinesUpToItsBounds)
{
    const std::string head = "[Info]\nName=n\n[Files]\nFile1Src=a\nFile1Path=\\a\n";
    // Must equal the number of line breaks in head. The next two files depend on it to reach the
    // bound exactly and then go one line past it.
    constexpr std::size_t kHeadLines = 5;
    ProjectReadReport report;
    CProject p = Read(WriteProject(head + std::string(kProjectFileBounds.lines - kHeadLines, '\n')), report);
    EXPECT_TRUE(report.IsWhole());
    EXPECT_EQ(p.Files.size(), 1u);
    p = Read(WriteProject(head + std::string(kProjectFileBounds.lines - kHeadLines + 1, '\n')), report);
    EXPECT_TRUE(report.tooManyLines);
    EXPECT_FALSE(report.IsWhole());
    // The entry stands before the line that breaks the bound, yet it is not delivered: a refused
    // file yields no partial list.
    EXPECT_TRUE(p.Files.empty());

    const fs::path huge = WriteProject(head);
    // Growing the file adds no data to write. The product is computed as uintmax_t, so that three
    // bytes for each allowed character do not overflow a narrower type.
    fs::resize_file(huge, 3 * std::uintmax_t{kProjectFileBounds.characters} + 4); // sparse
    p = Read(huge, report);
    EXPECT_TRUE(report.tooManyCharacters);
    // Refusing a file for its size is not a system error, so the code stays 0 and
    // tooManyCharacters gives the reason.
    EXPECT_EQ(report.error, 0);
    EXPECT_TRUE(p.Files.empty());
    EXPECT_EQ(p.Name.str(), u"");
}

TEST(ProjectFile, OutOfRangeNumbersSaturateAndAreRewrittenSaturated)
{
    // The decimal conversion of a 32-bit long; a
    // value above 2^31 is kept as 2147483647, not as 4294967295 rewritten -1.
    const fs::path path = WriteProject("[Info]\nName=n\nWrap=3000000000\nBuild=-3000000000\n"
                                       "TotalFileSize=4294967295\nTotalPackageSize=2147483648\n"
                                       "PromptTimeout=99999999999\n"
                                       "[Files]\nFile1Src=a\nFile1Path=\\a\nFile1Flags=5000000000\n");
    // 3000000000 exceeds 2147483647 and stops there; -3000000000 stops at the lowest value, which
    // the unsigned field holds as 0x80000000. The two sizes go through an unsigned conversion and
    // keep their full value.
    CProject p = Read(path);
    EXPECT_EQ(p.Wrap, 2147483647u);
    EXPECT_EQ(p.Build, 0x80000000u);
    // Sizes are unsigned: read in full, past 2^31 too.
    EXPECT_EQ(p.TotalFileSize, 4294967295u);
    EXPECT_EQ(p.TotalPackageSize, 2147483648u);
    EXPECT_EQ(p.PromptTimeout, 2147483647u);
    ASSERT_EQ(p.Files.size(), 1u);
    EXPECT_EQ(p.Files.front().Flags, 2147483647u);
    // Saves what was read, so the lines below show that saturated values are stable: Build goes
    // back out as signed -2147483648, while the sizes are written unsigned and do not turn
    // negative.
    ASSERT_TRUE(WriteProjectFile(path, p));
    EXPECT_TRUE(HasLine(path, "Wrap=2147483647"));
    EXPECT_TRUE(HasLine(path, "Build=-2147483648"));
    EXPECT_TRUE(HasLine(path, "TotalFileSize=4294967295"));
    EXPECT_TRUE(HasLine(path, "TotalPackageSize=2147483648"));
    EXPECT_TRUE(HasLine(path, "PromptTimeout=2147483647"));
    EXPECT_TRUE(HasLine(path, "File1Flags=2147483647"));
}

TEST(ProjectFile, SaveKeepsForeignKeysAndDropsStaleEntries)
{
    // File9Path has no source beside it, so it gives no entry, but its line is still in the file
    // and must not survive the save. The unknown keys and the section Other belong to someone else
    // and have to.
    const fs::path path = WriteProject("[Fileoptions]\n"
                                       "Future=keep me\n"
                                       "[Info]\n"
                                       "Name=Old\n"
                                       "Custom=also kept\n"
                                       "[Files]\n"
                                       "File9Path=\\stale\n"
                                       "[Other]\n"
                                       "x=1\n");
    CProject p = Read(path);
    for (int i = 1; i <= 5; ++i) {
        const std::u16string src = u"/src/f" + platform::ToU16(i) + u".exe";
        p.AddEntry(MakeFileEntry(src, u"\\Windows", 0).entry);
    }
    ASSERT_TRUE(WriteProjectFile(path, p));
    EXPECT_EQ(Read(path).Files.size(), 5u);

    // Shortening the list makes the entries 3 to 5 on disk stale. Saving must remove their lines,
    // or the next read would bring them back.
    p.Files.resize(2);
    ASSERT_TRUE(WriteProjectFile(path, p));
    const std::vector<std::string> lines = Lines(path);
    std::vector<std::string> fileKeys;
    // Gathers the keys of the entries in file order. File= is left out because it is the project's
    // own key in the Info section, and the section headers begin with a bracket.
    for (const std::string& line : lines)
        if (line.starts_with("File") && !line.starts_with("File="))
            fileKeys.push_back(line.substr(0, line.find('=')));
    EXPECT_EQ(fileKeys, (std::vector<std::string>{"File1Src", "File1Path", "File1Flags", "File1Type", "File1Params",
                                                  "File1Uninst", "File2Src", "File2Path", "File2Flags", "File2Type",
                                                  "File2Params", "File2Uninst"}));
    EXPECT_TRUE(HasLine(path, "Future=keep me"));
    EXPECT_TRUE(HasLine(path, "Custom=also kept"));
    EXPECT_TRUE(HasLine(path, "x=1"));
    // The entries stand last in the file.
    EXPECT_EQ(lines.back(), "File2Uninst=");
}

TEST(ProjectFile, FailedSaveReturnsFalseAndLeavesTheFile)
{
    const CProject p = SampleProject(u"Demo");
    const fs::path folder = testsupport::MakeTempFolder("nosave");
    // Three targets that cannot be written: a parent folder that does not exist, and must not be
    // created on the way, a parent that is a plain file, and a path that is itself a folder.
    EXPECT_FALSE(WriteProjectFile(folder / "missing" / "p.vtp", p));
    EXPECT_FALSE(fs::exists(folder / "missing"));
    testsupport::WriteFile(folder / "plain", "x");
    EXPECT_FALSE(WriteProjectFile(folder / "plain" / "p.vtp", p));
    EXPECT_FALSE(WriteProjectFile(folder, p)); // a folder is no project file

    // A read-only project file stays as it was.
    const std::string before = "[Info]\r\nName=Kept\r\n";
    const fs::path readOnly = WriteProject(before);
    ASSERT_TRUE(platform::SetReadOnly(readOnly, true));
    EXPECT_FALSE(WriteProjectFile(readOnly, p));
    EXPECT_EQ(testsupport::ReadFile(readOnly), before);
    // Makes the file writable again, so that the test leaves nothing read-only behind.
    platform::SetReadOnly(readOnly, false);
}

TEST(ProjectFile, AProjectTooBigToBeReadBackIsNotSaved)
{
    const std::string before = "[Info]\r\nName=Kept\r\n";
    const fs::path path = WriteProject(before);
    CProject p = SampleProject(u"Big");
    // Source and both commands have 259 characters, the longest that read back whole, so it is the
    // number of entries and not a single value that makes the project too big.
    FILELIST wide = Entry(std::u16string(259, u's'), u"\\Windows\\", u"f.exe", KIND_EXE, FL_FORCE_COPY);
    wide.Params = std::u16string(259, u'p');
    wide.Uninst = std::u16string(259, u'u');
    // The sample's 4 entries count too, which leaves 21,996 wide ones. Their three long values
    // alone take 21,996 * 777 = 17,090,892 characters, more than the 16,777,216 allowed, while six
    // lines for each entry stay far below the line bound.
    while (p.Files.size() < 22'000)
        p.Files.push_back(wide);

    const fs::path log = testsupport::MakeTempFolder("biglog") / "test.log";
    // Sends the log to a file of this test until the call with nullopt. Only EXPECT stands in
    // between, since a failed ASSERT would leave the test with the log still redirected.
    settings::SetLogOptionsForTests(settings::LogOptions{log});
    EXPECT_FALSE(WriteProjectFile(path, p, nullptr, kSmallBounds));
    settings::SetLogOptionsForTests(std::nullopt);
    // The size has to be judged before the old file is touched or replaced, so its bytes are still
    // the same.
    EXPECT_EQ(testsupport::ReadFile(path), before);
    const std::string text = testsupport::ReadFile(log);
    EXPECT_NE(text.find("more than the 16777216 characters or 1000000 lines a project file can hold"),
              std::string::npos)
        << text;

    // Half as many entries with a character outside the code page: written as
    // UTF-16, twice the bytes, and still read back whole.
    p.Files.resize(11'000);
    p.Files.back().FileName = u"\u65E5.exe";
    // The long values come to about 8.5 million characters, within the bound, but to more than 17
    // million bytes in UTF-16. The save succeeds only if the bound counts characters and not
    // bytes.
    ASSERT_TRUE(WriteProjectFile(path, p, nullptr, kSmallBounds));
    CProject back;
    // Reads with the same bounds as the save, because the promise under test is that whatever was
    // saved can be read again.
    ASSERT_TRUE(ReadProjectFile(path, back, nullptr, nullptr, kSmallBounds));
    ASSERT_EQ(back.Files.size(), 11'000u);
    EXPECT_EQ(back.Files.back().FileName.str(), u"\u65E5.exe");
}

TEST(ProjectFile, SaveThroughASymbolicLinkWritesItsTarget)
{
    const fs::path target = WriteProject("[Info]\r\nName=Old\r\nWrap=1\r\n");
    // The link lies in a different folder from its target, so a save that put a new file beside
    // the link would miss the project.
    const fs::path link = testsupport::MakeTempFolder("link") / "Linked.vtp";
    fs::create_symlink(target, link);
    CProject p = Read(link);
    p.Wrap = 2;
    ASSERT_TRUE(WriteProjectFile(link, p));
    // symlink_status looks at the link itself, where status would follow it. A save that replaced
    // the link with a regular file would fail here, even though reading through the path would
    // still give the new value.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_TRUE(HasLine(target, "Wrap=2"));
    EXPECT_EQ(Read(link).Wrap, 2u);
}

TEST(ProjectFile, SaveIntoALockedFolderFails)
{
    // Folder permissions mean nothing to root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: folder permissions are not enforced";
    const CProject p = SampleProject(u"Demo");
    const std::string before = "[Info]\r\nName=Kept\r\n";
    const fs::path locked = WriteProject(before);
    // Without write permission on the folder, no file in it can be created, renamed or removed,
    // though the project file itself could still be opened for writing. The save is expected to
    // fail all the same and leave the old bytes.
    fs::permissions(locked.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteProjectFile(locked, p));
    EXPECT_EQ(testsupport::ReadFile(locked), before);
    // Gives the permissions back, as the folder's content could not be deleted otherwise. The
    // checks above use EXPECT, so this line is reached even when one of them fails.
    fs::permissions(locked.parent_path(), fs::perms::owner_all);
}
