/*
 * Checks how script files are read into text and written back. ReadScriptFile tells UTF-16 from
 * ANSI by the marker at the start, turns line ends into CR LF and takes one final break off the
 * text, reporting it in finalLineBreak. WriteScriptFile takes the encoding of the file already
 * there into account, so the write cases first put down a file and then compare the exact bytes.
 * Separate tests cover files that cannot be read or replaced.
 */
#include "app/editing/ScriptText.h"

#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace app;
using testsupport::ReadFile;
using testsupport::Utf16LeBytes;
using testsupport::WriteFile;

namespace {

const std::string kMarker(testsupport::kUtf16Marker);

// ---- reading ----------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string bytes;
    ScriptReadStatus status;
    // Compared only when the status is Read; in the failing rows the encoding and the text merely
    // fill their places.
    ScriptEncoding encoding;
    std::u16string text;
    // Defaults to false so that rows without a final line break can leave it out.
    bool finalLineBreak = false;
};

class ScriptReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ScriptReadTest, DetectsTheEncodingAndJoinsTheLines)
{
    const fs::path file = testsupport::MakeTempFolder("read") / "s.cmd";
    WriteFile(file, GetParam().bytes);
    const ScriptContent content = ReadScriptFile(file);
    EXPECT_EQ(content.status, GetParam().status);
    if (content.status == ScriptReadStatus::Read) {
        EXPECT_EQ(content.encoding, GetParam().encoding);
        EXPECT_EQ(content.text, GetParam().text);
        EXPECT_EQ(content.finalLineBreak, GetParam().finalLineBreak);
    }
}

// "a\n\n" loses one break and keeps the other, giving "a\r\n" with the flag set; a lone carriage
// return counts as a break too. Zero characters make a file NotText, while a lone surrogate or a
// byte without a letter in the code page makes it InvalidText. Strings with zero bytes inside are
// given their length, or they would end at the first one. The surrogate's literal is split so that
// the letter a is not read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Files, ScriptReadTest,
    ::testing::Values(
        ReadCase{"Utf16WindowsLines", kMarker + Utf16LeBytes(u"set a\r\nrun b\r\n"), ScriptReadStatus::Read,
                 ScriptEncoding::Utf16, u"set a\r\nrun b", true},
        ReadCase{"Utf16Accents", kMarker + Utf16LeBytes(u"caf\u00E9"), ScriptReadStatus::Read, ScriptEncoding::Utf16,
                 u"caf\u00E9"},
        ReadCase{"AnsiCodePageLetters", "caf\xE9\r\nna\xEFve", ScriptReadStatus::Read, ScriptEncoding::Ansi,
                 u"caf\u00E9\r\nna\u00EFve"},
        ReadCase{"UnixLines", "a\nb\n", ScriptReadStatus::Read, ScriptEncoding::Ansi, u"a\r\nb", true},
        ReadCase{"OnlyOneTrailingBreakGoes", "a\n\n", ScriptReadStatus::Read, ScriptEncoding::Ansi, u"a\r\n", true},
        ReadCase{"TrailingCarriageReturn", "a\r", ScriptReadStatus::Read, ScriptEncoding::Ansi, u"a", true},
        ReadCase{"NoTrailingBreak", "a\r\nb", ScriptReadStatus::Read, ScriptEncoding::Ansi, u"a\r\nb"},
        ReadCase{"Empty", "", ScriptReadStatus::Read, ScriptEncoding::Ansi, u""},
        ReadCase{"MarkerOnly", kMarker, ScriptReadStatus::Read, ScriptEncoding::Utf16, u""},
        ReadCase{"BinaryAnsi", std::string("MZ\0\0\x90", 5), ScriptReadStatus::NotText, ScriptEncoding::Ansi, u""},
        ReadCase{"BinaryUtf16", kMarker + std::string("a\0\0\0", 4), ScriptReadStatus::NotText, ScriptEncoding::Utf16,
                 u""},
        ReadCase{"OddUtf16Length", kMarker + "a\0b", ScriptReadStatus::InvalidText, ScriptEncoding::Utf16, u""},
        ReadCase{"LoneSurrogate",
                 kMarker + std::string("\x00\xD8"
                                       "a\0",
                                       4),
                 ScriptReadStatus::InvalidText, ScriptEncoding::Utf16, u""},
        ReadCase{"ByteOutsideCodePage", "echo \x81", ScriptReadStatus::InvalidText, ScriptEncoding::Ansi, u""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ScriptReadTest, MissingUnreadableAndHugeFilesAreToldApart)
{
    const fs::path folder = testsupport::MakeTempFolder("read");
    EXPECT_EQ(ReadScriptFile(folder / "none.cmd").status, ScriptReadStatus::Missing);
    // A folder with a script's name exists but has no text to read, so it is Unreadable and not
    // Missing.
    fs::create_directory(folder / "folder.cmd");
    EXPECT_EQ(ReadScriptFile(folder / "folder.cmd").status, ScriptReadStatus::Unreadable);
    const fs::path huge = folder / "huge.cmd";
    WriteFile(huge, "echo");
    // The added part reads as zero bytes. TooLarge instead of NotText shows that the size is
    // judged before the contents.
    fs::resize_file(huge, 50u * 1024u * 1024u); // sparse: no 50 MB written
    EXPECT_EQ(ReadScriptFile(huge).status, ScriptReadStatus::TooLarge);
}

// ---- writing ----------------------------------------------------------------

struct WriteCase {
    const char* name;
    // Written first, because its marker or lack of one steers the encoding of the new text.
    std::string before;
    // False asks for a change to ANSI, which is done only if no character would be lost.
    bool utf16Allowed;
    std::u16string text;
    std::string after;
};

class ScriptWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ScriptWriteTest, KeepsOrChangesTheEncodingAsTheRulesSay)
{
    const fs::path file = testsupport::MakeTempFolder("write") / "s.cmd";
    WriteFile(file, GetParam().before);
    ASSERT_TRUE(WriteScriptFile(file, GetParam().text, GetParam().utf16Allowed));
    EXPECT_EQ(ReadFile(file), GetParam().after);
}

// A UTF-16 file that may not stay so becomes ANSI for "café" but keeps UTF-16 for characters the
// code page lacks. A file that is ANSI already stays ANSI and loses them: the euro sign becomes
// byte 80, the next character #, and a typed ? stays itself. A surrogate pair is one character, so
// it gives one # and not two.
INSTANTIATE_TEST_SUITE_P(
    Files, ScriptWriteTest,
    ::testing::Values(
        WriteCase{"Utf16Kept", kMarker + Utf16LeBytes(u"x"), true, u"a\r\nb", kMarker + Utf16LeBytes(u"a\r\nb")},
        WriteCase{"Utf16ToAnsiWhenNotAllowed", kMarker + Utf16LeBytes(u"x"), false, u"caf\u00E9", "caf\xE9"},
        WriteCase{"Utf16KeptWhenAnsiWouldLoseACharacter", kMarker + Utf16LeBytes(u"x"), false, u"\u65E5\u672C",
                  kMarker + Utf16LeBytes(u"\u65E5\u672C")},
        WriteCase{"AnsiStaysAnsi", "x", true, u"caf\u00E9\r\n", "caf\xE9\r\n"},
        WriteCase{"UnencodableBecomesHash", "x", true, u"a\u20AC\u65E5?b", "a\x80#?b"},
        WriteCase{"SurrogatePairIsOneHash", "x", true, u"a\U0001F600b", "a#b"},
        WriteCase{"EmptyAnsi", "x", true, u"", ""},
        WriteCase{"EmptyUtf16KeepsItsMarker", kMarker + Utf16LeBytes(u"x"), true, u"", kMarker},
        WriteCase{"NewFileIsAnsi", "", true, u"rem", "rem"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ScriptWriteTest, AFailedWriteLeavesThePreviousFileWhole)
{
    const fs::path file = testsupport::MakeTempFolder("write") / "s.cmd";
    const std::string before = kMarker + Utf16LeBytes(u"keep me\r\n");
    WriteFile(file, before);
    // The read-only mark makes the write fail; the comparison then covers marker and text, so an
    // emptied or half-written file would show.
    ASSERT_TRUE(platform::SetReadOnly(file, true));
    EXPECT_FALSE(WriteScriptFile(file, u"new text", true));
    EXPECT_EQ(ReadFile(file), before);
    // Missing parent folders are reported as a failed write too.
    EXPECT_FALSE(WriteScriptFile(testsupport::MakeTempFolder("write") / "no" / "such" / "s.cmd", u"x", true));
}

} // namespace
