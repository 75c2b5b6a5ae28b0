/*
 * Checks reading, streaming, replacing and saving one whole section of an ini file against the
 * plain key reads of CIniFile. The tests write literal bytes to a temporary file, load them and
 * compare what comes back. The streaming and skipping tests load the same file twice, once whole
 * and once with a section taken out, and expect the same answers for what is left. The saving test
 * builds two documents by different routes and compares the files byte for byte.
 */
#include "platform/IniFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <optional>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::u16string, std::u16string>>;

// A failed load is reported with EXPECT, because ASSERT returns without a value and cannot stand
// in a function that returns one. The test therefore goes on with the object even then.
CIniFile Loaded(std::string_view bytes)
{
    const fs::path file = testsupport::MakeTempFolder("inisection") / "t.ini";
    testsupport::WriteFile(file, bytes);
    CIniFile ini;
    EXPECT_TRUE(ini.Load(file));
    return ini;
}

} // namespace

TEST(IniFileSection, EntriesFollowTheReadRules)
{
    const CIniFile ini = Loaded("[Files]\n"
                                " File1Src = \"a b\" \n"
                                "no equals sign\n"
                                "file1src=second\n"
                                "Long=0123456789\n"
                                "[Other]\n"
                                "x=1\n"
                                "[files]\n"
                                "File2Src=hidden\n");
    // The limit is one more than the characters kept, so 6 leaves five: "second" becomes "secon".
    // Names are not cut, as the eight characters of File1Src show. Both spellings of the repeated
    // key are listed in file order, while the second [files] section adds nothing.
    EXPECT_EQ(ini.SectionEntries(u"FILES", 6),
              (Entries{{u"File1Src", u"a b"}, {u"file1src", u"secon"}, {u"Long", u"01234"}}));
    EXPECT_TRUE(ini.SectionEntries(u"Missing", 10).empty());
}

// A streamed section hands over the lines whose keys a plain load gives for
// it, in ASCII and in decoded text alike, and is left out of the document.
TEST(IniFileSection, SectionStreamGetsTheKeysReadsSee)
{
    struct Case {
        std::string_view bytes;
        std::string_view what;
        std::size_t sectionLines;
    };
    // sectionLines counts lines, not keys: the line without an equals sign in the first case and
    // the blank line in the second each make three lines out of two keys. The 0 for a missing
    // section still requires a call, since an empty optional does not equal 0.
    const Case cases[] = {
        {"x=outside\n[Files]\n File1Src = \"a b\" \nno equals "
         "sign\nfile1src=second\n[Info]\nName=n\n[files]\nFile2Src=hidden\n",
         "ASCII, a repeated section", 3},
        {"\xEF\xBB\xBF[Info]\nName=n\n[FILES]\r\nA=\xC3\xA9\r\n\r\nB= 'q' \n[Files]\nC=3",
         "UTF-8, the section not first", 3},
        {"[Info]\nName=n\n", "no such section", 0},
    };
    const fs::path file = testsupport::MakeTempFolder("inisectionreader") / "t.ini";
    for (const Case& c : cases) {
        testsupport::WriteFile(file, c.bytes);
        CIniFile plain;
        ASSERT_TRUE(plain.Load(file)) << c.what;
        std::optional<std::size_t> announced;
        Entries handed;
        CIniFile ini;
        ASSERT_TRUE(ini.Load(file, {u"Files", [&](std::size_t lines) { announced = lines; },
                                    [&](std::u16string_view line) {
                                        // The count has to arrive before the first line, so that a
                                        // receiver can size its storage by it.
                                        EXPECT_TRUE(announced) << c.what;
                                        const IniLine parsed = ParseIniLine(line);
                                        if (parsed.kind == IniLine::Kind::Key)
                                            handed.emplace_back(parsed.name, parsed.value);
                                    }}))
            << c.what;
        // A limit of 1000 is far above the longest value here, so whole values are compared.
        EXPECT_EQ(handed, plain.SectionEntries(u"Files", 1000)) << c.what;
        // The lines below the first header, counted without reading them: a
        // bound on the keys.
        EXPECT_EQ(announced, c.sectionLines) << c.what;
        // The first two cases repeat the section further down. That copy must be gone as well, or
        // it would now be found as the first.
        EXPECT_FALSE(ini.HasSection(u"Files")) << c.what;
        EXPECT_EQ(ini.Get(u"Info", u"Name", 100), u"n") << c.what;
    }
}

TEST(IniFileSection, ReplaceSectionWritesItAnewAtTheEnd)
{
    CIniFile ini = Loaded("[Files]\nold=1\n[Info]\nName=x\n[FILES]\nolder=2\n");
    // Both old copies go, the one spelt [FILES] too; a copy left behind would stand before the new
    // section and be the one read. The break inside the second value is dropped, because written
    // out it would start a line of its own.
    ini.ReplaceSection(u"Files", {{u"A", u"1"}, {u"B", u"two\r\nlines"}});
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::u16string>{u"Info", u"Files"}));
    EXPECT_EQ(ini.SectionEntries(u"Files", 100), (Entries{{u"A", u"1"}, {u"B", u"twolines"}}));
    EXPECT_EQ(ini.Get(u"Files", u"b", 100), u"twolines");
    EXPECT_EQ(ini.Get(u"Info", u"Name", 100), u"x");

    // An empty list leaves no bare header behind.
    ini.ReplaceSection(u"Files", {});
    EXPECT_FALSE(ini.HasSection(u"Files"));
}

// Lines made while saving write the bytes that the same section held as
// lines would: after the document, line breaks dropped, none when it has no
// lines, counted in the bounds, and kept as UTF-16 when a character needs it.
TEST(IniFileSection, LinesMadeWhileSavingSaveAsReplaceSectionLinesWould)
{
    struct Case {
        std::vector<std::u16string> lines;
        std::string_view what;
    };
    const Case cases[] = {
        {{u"A=1", u"B=two\r\nlines"}, "ASCII with a line break"},
        {{}, "no lines"},
        {{u"C=\u0416"}, "a character ANSI cannot hold"},
    };
    const fs::path folder = testsupport::MakeTempFolder("initrailing");
    for (const Case& c : cases) {
        CIniFile held = Loaded("[Info]\nName=x\n[Files]\nold=1\n");
        held.ReplaceSectionLines(u"Files", c.lines);
        CIniFile made = Loaded("[Info]\nName=x\n[Files]\nold=1\n");
        // Without this the loaded [Files] would be saved ahead of the trailing lines, and readers
        // would find the old section first.
        made.DeleteSection(u"Files");
        const CIniFile::MoreLines trailing = [&c](const CIniFile::LineVisitor& emit) {
            // ReplaceSectionLines leaves no header when it is given no lines, so the header is
            // held back here too, or the bytes would differ.
            if (!c.lines.empty())
                emit(u"[Files]");
            for (const std::u16string& line : c.lines)
                emit(line);
        };
        CIniFile::SaveOutcome heldSave;
        CIniFile::SaveOutcome madeSave;
        ASSERT_TRUE(held.Save(folder / "held.ini", nullptr, &heldSave)) << c.what;
        ASSERT_TRUE(made.Save(folder / "made.ini", &trailing, &madeSave)) << c.what;
        EXPECT_EQ(madeSave.lines, heldSave.lines) << c.what;
        EXPECT_EQ(madeSave.characters, heldSave.characters) << c.what;
        EXPECT_EQ(madeSave.written, heldSave.written) << c.what;
        EXPECT_EQ(testsupport::ReadFile(folder / "made.ini"), testsupport::ReadFile(folder / "held.ini")) << c.what;
    }
}

TEST(IniFileSection, ALoadThatSkipsASectionReadsTheOthersAsAWholeLoad)
{
    // Whatever stands where, a load that leaves the entries out gives what
    // a whole load gives for the other sections.
    std::string utf16 = "\xFF\xFE";
    // The braces append two bytes, the character and a zero, which together are one little-endian
    // UTF-16 unit. A zero appended as a C string would add nothing.
    for (char c : std::string_view("[Files]\r\nFile1Src=a\r\n[Info]\r\nTotalFileSize=16\r\n"))
        utf16 += {c, '\0'};
    std::string tooManyLines = "[Info]\r\nTotalFileSize=1\r\nTotalPackageSize=2\r\n[Files]\r\n";
    // Four lines already stand before these breaks, so the total passes kMaxLines and the load is
    // refused even when the entries are skipped. Both keys lie near the top and must still read as
    // missing.
    tooManyLines.append(CIniFile::kMaxLines, '\n');
    using Values = std::vector<std::optional<std::u16string>>;
    // In the case "not a header", "[Info" lacks its closing bracket, so the key below it belongs
    // to no section. A lone carriage return ends a line there, and the value of 34 characters is
    // cut to 31 by the limit of 32.
    const struct {
        const char* what;
        std::string bytes;
        Values values;
    } cases[] = {
        {"info first",
         "[Fileoptions]\r\nA=1\r\n[Info]\r\nTotalFileSize=10\r\nTotalPackageSize=5\r\n[Files]\r\nB=2\r\n",
         {u"10", u"5"}},
        {"info after the entries",
         "[Files]\r\nTotalFileSize=7\r\n[Info]\r\nTotalPackageSize=3\r\nTotalFileSize=8\r\n",
         {u"8", u"3"}},
        {"repeated info section",
         "[Info]\r\nTotalFileSize=1\r\n[Files]\r\n[info]\r\nTotalFileSize=2\r\nTotalPackageSize=9\r\n",
         {u"1", std::nullopt}},
        {"repeated keys",
         "[Info]\r\ntotalfilesize = \"4\" \r\nTotalFileSize=5\r\nTotalPackageSize=6\r\nTOTALPACKAGESIZE=7\r\n",
         {u"4", u"6"}},
        {"missing keys", "[Info]\r\nName=x\r\n[Files]\r\nTotalFileSize=1\r\n", {std::nullopt, std::nullopt}},
        {"no info", "[Fileoptions]\r\nTotalFileSize=1\r\n", {std::nullopt, std::nullopt}},
        {"not a header",
         "[Info\r\nTotalFileSize=1\r\n  [ INFO ]  "
         "\nTotalFileSize=2\rTotalPackageSize=0123456789012345678901234567890123\n",
         {u"2", u"0123456789012345678901234567890"}},
        {"utf-16", utf16, {u"16", std::nullopt}},
        {"ansi", "[Info]\r\nTotalFileSize=3\r\nName=\xE9t\xE9\r\n", {u"3", std::nullopt}},
        {"past the line bound", tooManyLines, {std::nullopt, std::nullopt}},
    };
    constexpr std::u16string_view kKeys[] = {u"TotalFileSize", u"TotalPackageSize"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = testsupport::MakeTempFolder("inikeys") / "t.vtp";
        testsupport::WriteFile(file, c.bytes);
        CIniFile ini;
        // The result is not checked, because the case past the line bound fails to load; what
        // counts is that the object then holds no values.
        ini.Load(file);
        EXPECT_EQ((Values{ini.Get(u"Info", kKeys[0], 32), ini.Get(u"Info", kKeys[1], 32)}), c.values);
        CIniFile skipped;
        // With both callbacks empty the lines of [Files] go to nobody: the section is dropped
        // instead of streamed.
        skipped.Load(file, {u"Files", {}, {}});
        EXPECT_EQ((Values{skipped.Get(u"Info", kKeys[0], 32), skipped.Get(u"Info", kKeys[1], 32)}), c.values);
    }
}
