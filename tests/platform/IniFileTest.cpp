/*
 * Pins down how CIniFile reads, edits and saves ini files, mostly by comparing exact bytes on
 * disk. A typical test writes bytes with WriteIni, loads them with LoadIni, edits the object in
 * memory and calls Save; nothing reaches the file before that. The one-shot functions
 * GetPrivateProfileString and WritePrivateProfileString are held to the same rules in a single
 * call. Other tests cover the choice of encoding, the bounds on lines and characters, and saves
 * that fail, which must leave the old file as it was.
 */
#include "platform/IniFile.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives the byte order mark FF FE and then each unit with its low byte first, so U+65E5 becomes E5
// 65. A character beyond the first plane arrives as two units and is written as two.
std::string Utf16LeBytes(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

fs::path WriteIni(std::string_view bytes, const std::string& name = "t.ini")
{
    const fs::path file = testsupport::MakeTempFolder("ini") / name;
    testsupport::WriteFile(file, bytes);
    return file;
}

// EXPECT is used since ASSERT cannot stand in a function that returns a value; after a failed load
// the test still gets the object.
CIniFile LoadIni(const fs::path& file)
{
    CIniFile ini;
    EXPECT_TRUE(ini.Load(file));
    return ini;
}

} // namespace

TEST(IniFile, ReadRules)
{
    // Line endings are mixed on purpose, CR LF above and a bare LF below, and both must end a
    // line.
    const fs::path file = WriteIni("junk before any section\r\n"
                                   "[Info]\r\n"
                                   "Name = My Package \r\n"
                                   "Dq=\"  quoted  \"\r\n"
                                   "Sq='single'\r\n"
                                   "Mixed=\"open'\r\n"
                                   "Unbalanced=\"abc\r\n"
                                   "Lone=\"\r\n"
                                   "Empty=\r\n"
                                   "no equals sign here\r\n"
                                   "Twice=first\r\n"
                                   "twice=second\r\n"
                                   "Eq=a=b\n"
                                   "  [ Files ]  \n"
                                   "Count=3\n"
                                   "[INFO]\n"
                                   "Name=shadowed\n"
                                   "Other=shadowed\n");
    const CIniFile ini = LoadIni(file);

    struct Case {
        const char16_t* section;
        const char16_t* key;
        std::size_t limit;
        std::optional<std::u16string> expected;
    };
    // Quotes go only as a matching pair around the value, so Mixed, Unbalanced and the single mark
    // of Lone keep theirs, and blanks inside a pair survive. The first equals sign splits the
    // line, which leaves "a=b" for Eq. The limit counts one more than the characters kept: 5 gives
    // "My P", while 1 and 0 both give an empty value, not a missing one.
    const Case cases[] = {
        {u"Info", u"Name", 130, u"My Package"},
        {u"info", u"NAME", 130, u"My Package"},
        {u"Info", u"Dq", 130, u"  quoted  "},
        {u"Info", u"Sq", 130, u"single"},
        {u"Info", u"Mixed", 130, u"\"open'"},
        {u"Info", u"Unbalanced", 130, u"\"abc"},
        {u"Info", u"Lone", 130, u"\""},
        {u"Info", u"Empty", 130, u""},
        {u"Info", u"Twice", 130, u"first"},
        {u"Info", u"Eq", 130, u"a=b"},
        {u"Info", u"no equals sign here", 130, std::nullopt},
        {u"Info", u"Other", 130, std::nullopt}, // the repeated section is never read
        {u"Info", u"Missing", 130, std::nullopt},
        {u"Nope", u"Name", 130, std::nullopt},
        {u"Files", u"Count", 130, u"3"},
        {u"Info", u"Name", 5, u"My P"}, // limit-1 characters
        {u"Info", u"Name", 1, u""},
        {u"Info", u"Name", 0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.Get(c.section, c.key, c.limit), c.expected)
            << ToUtf8(c.section) << "/" << ToUtf8(c.key) << " limit " << c.limit;

    // The default is cut by the same limit: 4 leaves three characters.
    EXPECT_EQ(ini.GetString(u"Info", u"Missing", u"default", 4), u"def");
    // A repeated section is named once, spelt as in its first header and without the blanks inside
    // the brackets.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::u16string>{u"Info", u"Files"}));
    EXPECT_TRUE(ini.HasSection(u"FILES"));
}

TEST(IniFile, WritesInPlaceAtSectionEndAndNewSectionsAtFileEnd)
{
    const fs::path file = WriteIni("; comment\r\n"
                                   "[A]\r\n"
                                   "key=old\r\n"
                                   "text without equals\r\n"
                                   "\r\n"
                                   "[B]\r\n"
                                   "x=1\r\n");
    CIniFile ini = LoadIni(file);
    // Names match without regard to case, and only the value is replaced: the file keeps its own
    // spelling "key".
    ini.Set(u"a", u"KEY", u"new");
    // The new line goes after the last line that is not blank, so the empty line stays as the gap
    // before [B].
    ini.Set(u"A", u"added", u"v");
    // The line break is dropped from the value, since "break" would otherwise become a line of its
    // own in the file.
    ini.Set(u"C", u"k", u"with\r\nbreak");
    // [C] already stands at the end by now, so this line has to be inserted in front of it.
    ini.Set(u"B", u"y", u"2");
    ASSERT_TRUE(ini.Save(file));

    EXPECT_EQ(testsupport::ReadFile(file), "; comment\r\n"
                                           "[A]\r\n"
                                           "key=new\r\n"
                                           "text without equals\r\n"
                                           "added=v\r\n"
                                           "\r\n"
                                           "[B]\r\n"
                                           "x=1\r\n"
                                           "y=2\r\n"
                                           "[C]\r\n"
                                           "k=withbreak\r\n");
}

TEST(IniFile, DeletesKeysAndSectionsWithAllTheirCopies)
{
    const fs::path file = WriteIni("[A]\nk=1\nK=2\nkeep=3\n[B]\nb=1\n[a]\nk=4\n[C]\nc=1\n");
    CIniFile ini = LoadIni(file);
    // The later [a] still holds k=4 after this, but a read stops at the first [A] and finds
    // nothing.
    ini.DeleteKey(u"A", u"k");
    EXPECT_FALSE(ini.Get(u"A", u"k", 32).has_value());
    EXPECT_EQ(ini.Get(u"A", u"keep", 32), u"3");
    // This takes every copy of the section. If only the first went, [a] would become the first and
    // its k=4 would turn up again.
    ini.DeleteSection(u"A");
    // Deleting what is not there changes nothing and adds no section.
    ini.DeleteKey(u"Missing", u"k");
    ini.DeleteSection(u"Missing");
    ASSERT_TRUE(ini.Save(file));
    // The input ended its lines with a bare LF; a save writes CR LF throughout.
    EXPECT_EQ(testsupport::ReadFile(file), "[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
}

TEST(IniFile, Utf16FileIsReadAndKeptAsUtf16)
{
    const fs::path file = WriteIni(Utf16LeBytes(u"[Info]\r\nName=\u65E5\u672C\r\nAscii=x\n"));
    CIniFile ini = LoadIni(file);
    EXPECT_EQ(ini.Encoding(), IniEncoding::Utf16Le);
    EXPECT_EQ(ini.Get(u"Info", u"Name", 130), u"\u65E5\u672C");
    // Plain ASCII would fit any code page, but the encoding found at load stays for the whole
    // file.
    ini.Set(u"Info", u"Ascii", u"y");
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(testsupport::ReadFile(file), Utf16LeBytes(u"[Info]\r\nName=\u65E5\u672C\r\nAscii=y\r\n"));
}

TEST(IniFile, Utf8WithByteOrderMarkIsReadAndKept)
{
    const fs::path file = WriteIni("\xEF\xBB\xBF[S]\nk=\xC3\xA9\xE2\x82\xAC\n");
    CIniFile ini = LoadIni(file);
    EXPECT_EQ(ini.Get(u"S", u"k", 32), u"\u00E9\u20AC");
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(testsupport::ReadFile(file), "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\xE2\x82\xAC\r\n");
}

TEST(IniFile, AnsiFileIsKeptUntilACharacterWouldBeLost)
{
    // The code page is set before the load because it decides which character a byte such as E9
    // stands for.
    SetAnsiCodePage(1252);
    const fs::path file = WriteIni("[S]\r\nk=caf\xE9\r\n");
    CIniFile ini = LoadIni(file);
    EXPECT_EQ(ini.Encoding(), IniEncoding::Ansi);
    EXPECT_EQ(ini.Get(u"S", u"k", 32), u"caf\u00E9");
    ini.Set(u"S", u"euro", u"\u20AC"); // in code page 1252
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(testsupport::ReadFile(file), "[S]\r\nk=caf\xE9\r\neuro=\x80\r\n");

    // One character that does not fit turns the whole file into UTF-16 with a mark, so the letter
    // held as the single byte E9 is now written as E9 00.
    ini.Set(u"S", u"jp", u"\u65E5"); // not in code page 1252
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(testsupport::ReadFile(file), Utf16LeBytes(u"[S]\r\nk=caf\u00E9\r\neuro=\u20AC\r\njp=\u65E5\r\n"));
}

TEST(IniFile, NewFileIsAnsiWhenEveryCharacterFitsElseUtf16)
{
    SetAnsiCodePage(1252);
    const fs::path folder = testsupport::MakeTempFolder("ini-new");
    ASSERT_TRUE(WritePrivateProfileString(folder / "ansi.ini", u"S", u"k", u"\u00E9"));
    EXPECT_EQ(testsupport::ReadFile(folder / "ansi.ini"), "[S]\r\nk=\xE9\r\n");

    ASSERT_TRUE(WritePrivateProfileString(folder / "wide.ini", u"S", u"k", u"\u0416"));
    EXPECT_EQ(testsupport::ReadFile(folder / "wide.ini"), Utf16LeBytes(u"[S]\r\nk=\u0416\r\n"));
    EXPECT_EQ(GetPrivateProfileString(folder / "wide.ini", u"s", u"K", u"", 32), u"\u0416");
    // A file that does not exist reads like one without the key, and the default comes back.
    EXPECT_EQ(GetPrivateProfileString(folder / "none.ini", u"s", u"K", u"dflt", 32), u"dflt");
}

TEST(IniFile, FailedSaveLeavesTheFileUntouched)
{
    const fs::path folder = testsupport::MakeTempFolder("ini-fail");
    CIniFile ini;
    ini.Set(u"S", u"k", u"v");

    // A save does not create the folder it is meant to write into.
    EXPECT_FALSE(ini.Save(folder / "missing-folder" / "x.ini"));
    EXPECT_FALSE(fs::exists(folder / "missing-folder"));

    fs::create_directory(folder / "dir.ini");
    EXPECT_FALSE(ini.Save(folder / "dir.ini"));
    EXPECT_TRUE(fs::is_directory(folder / "dir.ini"));
    EXPECT_FALSE(WritePrivateProfileString(folder / "dir.ini", u"S", u"k", u"v"));

    const fs::path readOnly = folder / "ro.ini";
    testsupport::WriteFile(readOnly, "[S]\r\nk=old\r\n");
    ASSERT_TRUE(SetReadOnly(readOnly, true));
    // Replacing a file by rename asks for rights on the folder, not on the file, so the rename
    // alone would not refuse here; the read-only state has to count by itself.
    EXPECT_FALSE(ini.Save(readOnly));
    EXPECT_FALSE(WritePrivateProfileString(readOnly, u"S", u"k", u"new"));
    EXPECT_EQ(testsupport::ReadFile(readOnly), "[S]\r\nk=old\r\n");
    // A leading dot marks a leftover temporary file. The iterator does not list "." and "..", so
    // those cannot trip the check.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left behind";
}

TEST(IniFile, LoadReportsWhatItFound)
{
    const fs::path folder = testsupport::MakeTempFolder("ini-load");
    CIniFile ini;
    // A missing file is not an error: it loads as an empty document, and only Existed tells it
    // apart from an empty file.
    EXPECT_TRUE(ini.Load(folder / "missing.ini"));
    EXPECT_FALSE(ini.Existed());
    // A folder exists but cannot be read as a file, so this is a failure, unlike the missing file
    // above.
    EXPECT_FALSE(ini.Load(folder));
    EXPECT_TRUE(ini.SectionNames().empty());

    testsupport::WriteFile(folder / "empty.ini", "");
    EXPECT_TRUE(ini.Load(folder / "empty.ini"));
    EXPECT_TRUE(ini.Existed());
    EXPECT_FALSE(ini.Get(u"S", u"k", 32).has_value());

    // Files far beyond any settings or project file are refused, not loaded
    // whole, and a one-shot write leaves them as they are.
    testsupport::WriteFile(folder / "lines.ini", "[S]" + std::string(1'000'000, '\n') + "k=v");
    testsupport::WriteFile(folder / "big.ini", "[S]\nk=v\n");
    // Growing the file fills it with zeros. 17 MiB are 17,825,792 one-byte characters and are
    // refused, while a UTF-16 file of over 18,000,000 bytes loads in the next test, because the
    // bound is on characters.
    fs::resize_file(folder / "big.ini", 17u * 1024u * 1024u);
    for (const char* name : {"lines.ini", "big.ini"}) {
        const auto size = fs::file_size(folder / name);
        EXPECT_FALSE(ini.Load(folder / name)) << name;
        // The key does stand in both files; a refused load must not leave part of the document
        // behind.
        EXPECT_FALSE(ini.Get(u"S", u"k", 32).has_value()) << name;
        EXPECT_FALSE(WritePrivateProfileString(folder / name, u"S", u"k", u"new")) << name;
        EXPECT_EQ(fs::file_size(folder / name), size) << name;
    }
}

TEST(IniFile, WhatASaveWritesALoadReads)
{
    SetAnsiCodePage(1252);
    const fs::path folder = testsupport::MakeTempFolder("ini-size");

    // An ANSI file of 9 million characters that must turn into UTF-16 (twice
    // the bytes) when one character does not fit the code page still loads.
    const fs::path grown = folder / "grown.ini";
    testsupport::WriteFile(grown, "[S]\r\nk=" + std::string(9'000'000, 'a') + "\r\n");
    CIniFile ini = LoadIni(grown);
    ini.Set(u"S", u"jp", u"\u65E5");
    ASSERT_TRUE(ini.Save(grown));
    // 9,000,000 characters take 18,000,000 bytes in UTF-16, and the mark, the header and the other
    // key come on top.
    EXPECT_GT(fs::file_size(grown), 18'000'000u);
    CIniFile again;
    ASSERT_TRUE(again.Load(grown));
    EXPECT_EQ(again.Get(u"S", u"jp", 32), u"\u65E5");

    // A document the reader would refuse is not saved; the file stays.
    const fs::path kept = folder / "kept.ini";
    testsupport::WriteFile(kept, "[S]\r\nk=old\r\n");
    CIniFile tooManyCharacters = LoadIni(kept);
    // The value alone uses up the character bound, so the header and "k=" push the document over
    // it.
    tooManyCharacters.Set(u"S", u"k", std::u16string(CIniFile::kMaxCharacters, u'x'));
    EXPECT_FALSE(tooManyCharacters.Save(kept));
    CIniFile tooManyLines = LoadIni(kept);
    // As many keys as lines are allowed, plus the header [T] and the two lines already loaded, is
    // too many. The equal names do not matter, since ReplaceSection writes a line for each pair.
    std::vector<std::pair<std::u16string, std::u16string>> keys(CIniFile::kMaxLines, {u"k", u"v"});
    tooManyLines.ReplaceSection(u"T", keys);
    EXPECT_FALSE(tooManyLines.Save(kept));
    EXPECT_EQ(testsupport::ReadFile(kept), "[S]\r\nk=old\r\n");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left behind";

    // Right at the bounds a save is read back.
    CIniFile atTheBound;
    // "[S]" with its line break is 5 characters, "k=" is 2 and the last break 2, together 9. With
    // kMaxCharacters - 10 for the value, the file ends one character under the bound.
    atTheBound.Set(u"S", u"k", std::u16string(CIniFile::kMaxCharacters - 10, u'x'));
    // This must be an ASSERT: loading a missing file succeeds, so after a failed save the next
    // check would pass for the wrong reason.
    ASSERT_TRUE(atTheBound.Save(folder / "bound.ini"));
    EXPECT_TRUE(again.Load(folder / "bound.ini"));
}

TEST(IniFile, APipeIsRefusedWithoutWaitingForAWriter)
{
    const fs::path fifo = testsupport::MakeTempFolder("ini-fifo") / "p.vtp";
    testsupport::MakeFifo(fifo);
    CIniFile ini;
    // Starts as true so that the false checked below can only come from Load.
    bool loaded = true;
    // Opening a pipe for reading normally waits until somebody opens it for writing, so Load has
    // to notice the kind of file without waiting.
    EXPECT_TRUE(testsupport::EndsWithoutAWriter(fifo, [&] { loaded = ini.Load(fifo); }));
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(WritePrivateProfileString(fifo, u"S", u"k", u"v"));
    // A refused write must not put a regular file in the place of the pipe.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(IniFile, GarbageAndHugeValuesReadWithoutHarm)
{
    std::string garbage;
    // The bytes come from a formula, so a failure can be repeated. The largest product, 69,999 *
    // 7919, is about 554 million and fits an int.
    for (int i = 0; i < 70000; ++i)
        garbage += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    const std::string huge(3 * 1024 * 1024, 'x');
    // The input with zero bytes needs its length given, as a string made from the bare literal
    // would end at the first zero.
    const std::string inputs[] = {
        garbage,
        "\xFF\xFE" + garbage,     // UTF-16 mark, odd and nonsense units
        "\xEF\xBB\xBF" + garbage, // UTF-8 mark, invalid sequences
        "[S]\nk=" + huge + "\n",
        "[S]\nk=\"" + huge + "\n",
        std::string("[S]\0\nk=a\0b\n", 12),
        "[[[\n]]]\n[S\n=\n==\n[]\n=v\n",
    };
    for (const std::string& bytes : inputs) {
        const fs::path file = WriteIni(bytes);
        CIniFile ini = LoadIni(file);
        const std::optional<std::u16string> value = ini.Get(u"S", u"k", 350);
        // Whether the garbage happens to hold such a key is left open; only the cut is checked, at
        // most 349 characters for a limit of 350.
        if (value) {
            EXPECT_LE(value->size(), 349u);
        }
        // Whatever the load made of the input, a key set now must survive a save and be the one
        // found on the next read.
        ini.Set(u"S", u"k", u"v");
        EXPECT_TRUE(ini.Save(file));
        CIniFile again = LoadIni(file);
        EXPECT_EQ(again.Get(u"S", u"k", 350), u"v");
    }
}

TEST(IniFile, CutNeverSplitsASurrogatePair)
{
    const fs::path file = WriteIni(Utf16LeBytes(u"[S]\r\nk=ab\U0001F600\r\n"));
    const CIniFile ini = LoadIni(file);
    // The value has four units, a, b and a pair. A limit of 4 leaves room for three, which would
    // keep half of the pair, so the cut falls back to two.
    EXPECT_EQ(ini.Get(u"S", u"k", 4), u"ab");
    EXPECT_EQ(ini.Get(u"S", u"k", 5), u"ab\U0001F600");
}

// Reads and writes go through the index made at load: after every kind of
// edit each key is found on its own line, the first of repeated keys and
// sections still wins, and the file keeps every other line where it was.
TEST(IniFile, EditsKeepTheIndexTrue)
{
    const fs::path file = WriteIni("top=before any section\r\n"
                                   "[A]\r\n"
                                   "one=1\r\n"
                                   "two=2\r\n"
                                   "ONE=shadowed\r\n"
                                   "three=3\r\n"
                                   "\r\n"
                                   "[B]\r\n"
                                   "b=1\r\n"
                                   "[a]\r\n"
                                   "one=second section\r\n"
                                   "four=second section\r\n"
                                   "[C]\r\n"
                                   "c=1\r\n");
    CIniFile ini = LoadIni(file);
    EXPECT_FALSE(ini.Get(u"", u"top", 32).has_value()); // lines before any header hold nothing
    EXPECT_EQ(ini.Get(u"a", u"one", 32), u"1");
    EXPECT_FALSE(ini.Get(u"A", u"four", 32).has_value());

    ini.Set(u"A", u"new", u"n");     // appended before the blank line
    ini.Set(u"A", u"newer", u"m");   // and after the key just added
    // Only the first [A] loses the key. The line in the later [a] stays in the file, as the bytes
    // at the end show, and reads still pass it by.
    ini.DeleteKey(u"A", u"one");     // both copies; the lines below move up
    ini.Set(u"A", u"three", u"3b");  // found on its new line
    ini.Set(u"A", u"One", u"again"); // appended, spelt as given
    EXPECT_EQ(ini.Get(u"A", u"ONE", 32), u"again");
    EXPECT_EQ(ini.Get(u"A", u"new", 32), u"n");
    ini.DeleteSection(u"B"); // the sections after it move up
    ini.Set(u"c", u"c", u"2");
    ini.Set(u"B", u"b", u"back"); // a new section at the end
    EXPECT_EQ(ini.Get(u"C", u"c", 32), u"2");
    EXPECT_EQ(ini.Get(u"b", u"B", 32), u"back");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::u16string>{u"A", u"C", u"B"}));
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(testsupport::ReadFile(file), "top=before any section\r\n"
                                           "[A]\r\n"
                                           "two=2\r\n"
                                           "three=3b\r\n"
                                           "new=n\r\n"
                                           "newer=m\r\n"
                                           "One=again\r\n"
                                           "\r\n"
                                           "[a]\r\n"
                                           "one=second section\r\n"
                                           "four=second section\r\n"
                                           "[C]\r\n"
                                           "c=2\r\n"
                                           "[B]\r\n"
                                           "b=back\r\n");
}

// Many keys in one section are each found and changed in place.
TEST(IniFile, EveryKeyOfALargeSectionIsFound)
{
    constexpr int kKeys = 20000;
    std::string text = "[S]\n";
    for (int i = 0; i < kKeys; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    const fs::path file = WriteIni(text);
    CIniFile ini = LoadIni(file);
    // Section and key are given in another case than the file has, so the lookup must fold case
    // for a large section too.
    for (int i = 0; i < kKeys; i += 7)
        ini.Set(u"s", u"KEY" + ToU16(i), u"x" + ToU16(i));
    // ASSERT stops at the first wrong key, where EXPECT could report thousands.
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(ini.Get(u"S", u"key" + ToU16(i), 32), (i % 7 == 0 ? u"x" : u"") + ToU16(i)) << i;
    ASSERT_TRUE(ini.Save(file));
    // Each of the kKeys + 1 lines gains a CR, and each changed value gains one "x". Every seventh
    // key from 0 on was changed, which is 20,000 / 7 rounded up: 20,006 / 7 = 2858.
    EXPECT_EQ(testsupport::ReadFile(file).size(), text.size() + kKeys + 1 + (kKeys + 6) / 7);
}
