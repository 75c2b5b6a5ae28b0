/*
 * Pins down the exact text CScriptGenerator produces for the main and uninstall scripts. Entries
 * go in one by one through AddEntry, which appends commands by kind, flags and format, and asks a
 * lookup function for the names of a cabinet. MainText and UninstallText show the collected UTF-16
 * text, while MainScript and UninstallScript convert it to the ANSI code page and return nothing
 * if it holds a control character or is too long. A fake lookup keyed by source path replaces real
 * cabinets, except in one test that builds one with gcab. The code page is shared state, so a test
 * that changes it has to put it back.
 */
#include "packager/build/ScriptGenerator.h"

#include "model/ProjectFile.h"

#include "CabFixture.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace packager;
using namespace model;

namespace {

// Builds an entry from the fields the generator's output depends on in these tests. Omitted
// parameters mean no format of its own, no uninstall command and no source path.
FILELIST Entry(std::uint8_t kind, std::u16string_view destDir, std::u16string_view fileName, std::uint32_t flags,
               std::u16string_view params = u"", std::u16string_view uninst = u"", std::u16string_view src = u"")
{
    FILELIST entry;
    entry.Type = kind;
    entry.DestDir = destDir;
    entry.FileName = fileName;
    entry.Flags = flags;
    entry.Params = params;
    entry.Uninst = uninst;
    entry.Src = src;
    return entry;
}

// Without this flag an entry adds no command, whatever its other fields say.
constexpr std::uint32_t AUTO = FL_AUTO_EXECUTE;
constexpr std::uint32_t AUTO_WAIT = FL_AUTO_EXECUTE | FL_WAIT;

// Cabinet entries name their cabinet by source path: acme.cab and beta.cab
// carry names, blank.cab carries two empty names, any other cannot be read.
std::optional<CabIdentity> FakeCabinets(const FILELIST& entry)
{
    static const std::map<std::u16string, CabIdentity> cabinets = {
        {u"acme.cab", {u"Tool", u"Acme"}},
        {u"beta.cab", {u"App", u"Beta"}},
        {u"blank.cab", {u"", u""}},
    };
    // The lookup goes by the source path alone, so an entry's name on the device can differ from
    // its key here. An unknown key such as broken.cab stands for a cabinet that cannot be read.
    const auto found = cabinets.find(entry.Src.str());
    if (found == cabinets.end())
        return std::nullopt;
    return found->second;
}

// The main script: "installpackage", then each line after a CR LF.
std::string Main(const std::vector<std::string>& lines)
{
    // The break goes before each line and not after it, so the script has no trailing CR LF, and
    // an empty list gives just the first word.
    std::string text = "installpackage";
    for (const std::string& line : lines)
        text += "\r\n" + line;
    return text;
}

// One generator run: the entries in the order they are added, and the complete text expected of
// both scripts.
struct ScriptCase {
    const char* label;
    std::vector<FILELIST> entries;
    std::string main;
    std::string uninstall;
};

void ExpectScripts(const ScriptCase& test)
{
    SCOPED_TRACE(test.label);
    // Each case gets a new generator, because commands pile up in one and would leak into the next
    // case.
    CScriptGenerator generator(FakeCabinets);
    for (const FILELIST& entry : test.entries)
        generator.AddEntry(entry);
    // The scripts are optional strings, so a refused script fails this comparison even where the
    // expected text is empty.
    EXPECT_EQ(generator.MainScript(), test.main);
    EXPECT_EQ(generator.UninstallScript(), test.uninstall);
}

// Without a format, the path is quoted when it has a space anywhere but at its first position.
// With a format, the character before the first %file% decides for all of them: if it is a quote,
// paths go in bare, otherwise each one gets quotes. So /i:%file% "%file%" yields a doubled pair of
// quotes around the second path. The placeholder is case-sensitive, and %FILE% stays as it is.
TEST(ScriptGenerator, ProgramsAndOtherFilesFillThePathFormat)
{
    // The %s case shows that this placeholder takes the path without quotes, even with a space in
    // it: %s -x becomes \My Apps\app.exe -x. Files of the other kind run by their path alone, so
    // the wait flag has no effect on them.
    const std::vector<ScriptCase> cases = {
        {"nothing auto-executed", {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", 0)}, "installpackage", ""},
        {"wait, path with a space is quoted",
         {Entry(KIND_EXE, u"\\Program Files\\App\\", u"app.exe", AUTO_WAIT)},
         Main({R"(start /wait "\Program Files\App\app.exe")"}),
         ""},
        {"no wait, path without a space stays bare",
         {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", AUTO)},
         Main({R"(start \Windows\app.exe)"}),
         ""},
        {"a space only at the first position does not quote",
         {Entry(KIND_EXE, u" \\", u"app.exe", AUTO)},
         Main({R"(start  \app.exe)"}),
         ""},
        {"empty destination", {Entry(KIND_EXE, u"", u"app.exe", AUTO)}, Main({R"(start \app.exe)"}), ""},
        {"destination without its backslash",
         {Entry(KIND_EXE, u"\\Windows", u"app.exe", AUTO)},
         Main({R"(start \Windows\app.exe)"}),
         ""},
        {"bare %file% is quoted",
         {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", AUTO, u"%file% /s")},
         Main({R"(start "\Windows\app.exe" /s)"}),
         ""},
        {"quoted %file% is not quoted twice",
         {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", AUTO, u"\"%file%\" /s")},
         Main({R"(start "\Windows\app.exe" /s)"}),
         ""},
        {"the first %file% decides for all: bare",
         {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", AUTO, u"/i:%file% \"%file%\"")},
         Main({R"(start /i:"\Windows\app.exe" ""\Windows\app.exe"")"}),
         ""},
        {"the first %file% decides for all: quoted",
         {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", AUTO, u"\"%file%\" %file%")},
         Main({R"(start "\Windows\app.exe" \Windows\app.exe)"}),
         ""},
        {"a format without %file% is kept",
         {Entry(KIND_EXE, u"\\Windows\\", u"app.exe", AUTO_WAIT, u"setup.exe /q %FILE%")},
         Main({R"(start /wait setup.exe /q %FILE%)"}),
         ""},
        {"%s in the format also becomes the path",
         {Entry(KIND_EXE, u"\\My Apps\\", u"app.exe", AUTO, u"%s -x")},
         Main({R"(start \My Apps\app.exe -x)"}),
         ""},
        {"other kinds run without start",
         {Entry(KIND_OTHER, u"\\Docs\\", u"read me.txt", AUTO), Entry(KIND_OTHER, u"\\Docs\\", u"a.txt", AUTO_WAIT)},
         Main({R"("\Docs\read me.txt")", R"(\Docs\a.txt)"}),
         ""},
    };
    for (const ScriptCase& test : cases)
        ExpectScripts(test);
}

// A readable cabinet adds a regset line ahead of its install line, and the install waits even
// without FL_WAIT. The second name comes first in the key, so Tool and Acme give "Acme Tool". An
// unreadable cabinet still installs, but has neither a regset line nor a default uninstall
// command; two empty names leave a key of one space and no uninstall command either.
TEST(ScriptGenerator, CabinetsRegisterInstallAndUninstall)
{
    const std::string acmeRegset = R"(regset "1:\HKLM\SOFTWARE\Apps\Acme Tool" Instl dword:0)";
    // The default install line quotes the path even though it has no space.
    const std::string acmeInstall = R"(start /wait wceload.exe /noaskdest "\Temp\tool.cab")";
    const FILELIST acme = Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"", u"", u"acme.cab");
    // An entry's own uninstall command replaces the default and needs no readable cabinet. If it
    // begins with the word uninstall, in whatever letter case, its leading blanks go and it stands
    // alone. Otherwise it follows start /wait unchanged, which is why " remove.exe" leaves two
    // spaces. FL_NO_UNINSTALL overrules both. The line break is written before it is known whether
    // the second cabinet has a command, so the text can end in CR LF.
    const std::vector<ScriptCase> cases = {
        {"identity read, always waits", {acme}, Main({acmeRegset, acmeInstall}), R"(uninstall /w "Acme Tool")"},
        {"identity unreadable",
         {Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO_WAIT, u"", u"", u"broken.cab")},
         Main({acmeInstall}),
         ""},
        {"identity with empty names",
         {Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"", u"", u"blank.cab")},
         Main({R"(regset "1:\HKLM\SOFTWARE\Apps\ " Instl dword:0)", acmeInstall}),
         ""},
        {"own format",
         {Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"%file% /silent", u"", u"acme.cab")},
         Main({acmeRegset, R"(start /wait "\Temp\tool.cab" /silent)"}),
         R"(uninstall /w "Acme Tool")"},
        {"own uninstall verb: leading blanks dropped, letter case kept",
         {Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"", u"  Uninstall /x", u"acme.cab")},
         Main({acmeRegset, acmeInstall}),
         "Uninstall /x"},
        {"own uninstall program runs as stored",
         {Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"", u" remove.exe", u"broken.cab")},
         Main({acmeInstall}),
         "start /wait  remove.exe"},
        {"do not uninstall",
         {Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO | FL_NO_UNINSTALL, u"", u"remove.exe", u"acme.cab")},
         Main({acmeRegset, acmeInstall}),
         ""},
        {"two cabinets, one break between",
         {acme, Entry(KIND_CAB, u"\\Temp\\", u"b.cab", AUTO, u"", u"", u"beta.cab")},
         Main({acmeRegset, acmeInstall, R"(regset "1:\HKLM\SOFTWARE\Apps\Beta App" Instl dword:0)",
               R"(start /wait wceload.exe /noaskdest "\Temp\b.cab")"}),
         "uninstall /w \"Acme Tool\"\r\nuninstall /w \"Beta App\""},
        {"the break comes even when no command follows",
         {acme, Entry(KIND_CAB, u"\\Temp\\", u"x.cab", AUTO, u"", u"", u"broken.cab")},
         Main({acmeRegset, acmeInstall, R"(start /wait wceload.exe /noaskdest "\Temp\x.cab")"}),
         "uninstall /w \"Acme Tool\"\r\n"},
    };
    for (const ScriptCase& test : cases)
        ExpectScripts(test);
}

// Formats are honoured for some kinds only: cmd, reg and device configuration entries ignore
// theirs. The cmd line leaves its path bare even with a space, as in \My Dir\run.cmd, while reg
// quotes every path. Only the cmd lines react to the wait flag here; the xml entry has it set and
// shows no trace of it.
TEST(ScriptGenerator, EveryOtherKindHasItsOwnLine)
{
    // Two .exm names are recognised in any letter case and run as .exe files in lower case, so
    // DEVICECONFIG.EXM becomes deviceconfig.exe. A format of its own switches this off and keeps
    // the .exm path. For xml entries %s is ordinary text, unlike for programs.
    const std::vector<ScriptCase> cases = {
        {"cmd",
         {Entry(KIND_CMD, u"\\Temp\\", u"run.cmd", AUTO_WAIT, u"ignored %file%"),
          Entry(KIND_CMD, u"\\My Dir\\", u"run.cmd", AUTO)},
         Main({R"(start /wait "%VTAPP%" -m \Temp\run.cmd)", R"(start "%VTAPP%" -m \My Dir\run.cmd)"}),
         ""},
        {"reg ignores its format",
         {Entry(KIND_REG, u"\\Windows\\", u"x.reg", AUTO, u"%file% /q")},
         Main({R"(regload "\Windows\x.reg")"}),
         ""},
        {"device configuration",
         {Entry(KIND_DEVICE_CONFIG, u"\\Windows\\", u"ITCSSConfig.xml", AUTO, u"x")},
         Main({R"(itcssconfig \Windows\ITCSSConfig.xml)"}),
         ""},
        {"exm defaults",
         {Entry(KIND_EXM, u"\\IPSM\\", u"DEVICECONFIG.EXM", AUTO), Entry(KIND_EXM, u"\\IPSM\\", u"scanwedge.EXM", AUTO),
          Entry(KIND_EXM, u"\\IPSM\\", u"other.exm", AUTO)},
         Main({R"(\IPSM\deviceconfig.exe)", R"(\IPSM\scanwedge.exe /restart)",
               R"(shellexecute "\IPSM\other.exm" -run)"}),
         ""},
        {"quoted path formats put quotes whatever surrounds %file%",
         {Entry(KIND_EXM, u"\\IPSM\\", u"deviceconfig.exm", AUTO, u"run%file%now"),
          Entry(KIND_LNK, u"\\Windows\\", u"a.lnk", AUTO, u"open %file% \"%file%\""),
          Entry(KIND_XML, u"\\Temp\\", u"a.xml", AUTO, u"xmlconfig /s %s")},
         Main({R"(run"\IPSM\deviceconfig.exm"now)", R"(open "\Windows\a.lnk" ""\Windows\a.lnk"")",
               R"(xmlconfig /s %s)"}),
         ""},
        {"upgrade, shortcut and xml defaults",
         {Entry(KIND_UPGRADE, u"\\Temp\\", u"os.upg", AUTO),
          Entry(KIND_LNK, u"\\Windows\\Start Menu\\", u"a.lnk", AUTO),
          Entry(KIND_XML, u"\\Temp\\", u"a.xml", AUTO_WAIT)},
         Main({R"(shellexecute "\Temp\os.upg" -open)", R"(shellexecute "\Windows\Start Menu\a.lnk" -open)",
               R"(xmlconfig "\Temp\a.xml")"}),
         ""},
        {"scripts, the unused code and Android packages add nothing",
         {Entry(1, u"\\", u"a", AUTO), Entry(KIND_PRE_INSTALL, u"|\\", u"prei.cmd", AUTO | FL_SCRIPT),
          Entry(KIND_MAIN, u"|\\", u"main.cmd", AUTO), Entry(KIND_POST_INSTALL, u"|\\", u"posti.cmd", AUTO),
          Entry(KIND_PRE_UNINSTALL, u"|\\", u"preu.cmd", AUTO), Entry(KIND_UNINSTALL, u"|\\", u"unins.cmd", AUTO),
          Entry(KIND_POST_UNINSTALL, u"|\\", u"postu.cmd", AUTO),
          Entry(KIND_APK, u"Internal Storage\\", u"a.apk", AUTO)},
         "installpackage",
         ""},
    };
    for (const ScriptCase& test : cases)
        ExpectScripts(test);
}

TEST(ScriptGenerator, EntriesThatDoNotRunAddNothingAndAreNotInspected)
{
    int lookups = 0;
    // The counter is captured by reference, so it is declared before the generator that keeps
    // calling this function.
    CScriptGenerator generator([&lookups](const FILELIST& entry) {
        ++lookups;
        return FakeCabinets(entry);
    });
    // The entries carry a format, an uninstall command and a readable cabinet, so only the absent
    // auto-execute flag can explain the empty result. The loop runs over the numeric range of
    // kinds; a new kind beyond KIND_APK would need a new upper bound.
    for (std::uint8_t kind = KIND_OTHER; kind <= KIND_APK; ++kind)
        generator.AddEntry(
            Entry(kind, u"\\Temp\\", u"file", FL_WAIT | FL_FORCE_COPY, u"%file%", u"remove.exe", u"acme.cab"));
    EXPECT_EQ(generator.MainText(), u"installpackage");
    EXPECT_EQ(generator.UninstallText(), u"");
    EXPECT_EQ(lookups, 0);

    // Proves that the counter works. The single lookup happens in AddEntry, before a script is
    // requested, and serves both the regset line and the uninstall script.
    generator.AddEntry(Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"", u"", u"acme.cab"));
    EXPECT_EQ(lookups, 1);
}

// In code page 1252 the two accented letters become the single bytes E9 and FC. The Chinese
// character has no place there and turns into a question mark, which does not refuse the script.
TEST(ScriptGenerator, ScriptsAreWrittenInTheAnsiCodePage)
{
    CScriptGenerator generator(FakeCabinets);
    generator.AddEntry(Entry(KIND_EXE, u"\\Windows\\", u"caf\u00E9.exe", AUTO));
    generator.AddEntry(Entry(KIND_CAB, u"\\Temp\\", u"\u4E2D.cab", AUTO, u"", u"uninstall \u00FC", u"acme.cab"));
    EXPECT_EQ(generator.MainScript(),
              Main({"start \\Windows\\caf\xE9.exe", R"(regset "1:\HKLM\SOFTWARE\Apps\Acme Tool" Instl dword:0)",
                    R"(start /wait wceload.exe /noaskdest "\Temp\?.cab")"}));
    EXPECT_EQ(generator.UninstallScript(), "uninstall \xFC");
}

TEST(ScriptGenerator, ACommandThatWouldBreakItsLineIsRefused)
{
    // One command per line is all that keeps an entry's text from adding
    // commands of its own: a line break or another control character, in the
    // text or in its bytes once converted to the code page, refuses the script.
    struct Case {
        const char* label;
        unsigned codePage;
        FILELIST entry;
        // The two scripts are judged separately: a bad uninstall command leaves the main script
        // usable, and the reverse.
        bool mainRefused;
        bool uninstallRefused;
    };
    const std::vector<Case> cases = {
        {"line feed", 1252, Entry(KIND_EXE, u"\\W\\", u"a.exe", AUTO, u"%file%\ninstall evil"), true, false},
        {"carriage return in a name", 1252, Entry(KIND_REG, u"\\W\\", u"a\r.reg", AUTO), true, false},
        {"escape", 1252, Entry(KIND_OTHER, u"\\W\\", u"a.txt", AUTO, u"x\x1B[2J"), true, false},
        {"delete", 1252, Entry(KIND_OTHER, u"\\W\\", u"a.txt", AUTO, u"x\x7F"), true, false},
        {"line feed in the uninstall command", 1252,
         Entry(KIND_CAB, u"\\T\\", u"a.cab", AUTO, u"", u"x\ny", u"acme.cab"), false, true},
        // Code page 901 keeps ASCII but writes U+25D9 as the byte 0x0A.
        {"character converted to a line feed", 901, Entry(KIND_OTHER, u"\\W\\", u"a.txt", AUTO, u"x\u25D9y"), true,
         false},
        // One rule for every control character: a tab is refused like the others.
        {"tab", 1252, Entry(KIND_OTHER, u"\\W\\", u"a.txt", AUTO, u"x\ty"), true, false},
        {"bell in the uninstall command", 1252, Entry(KIND_CAB, u"\\T\\", u"a.cab", AUTO, u"", u"x\ay", u"acme.cab"),
         false, true},
    };
    for (const Case& c : cases) {
        // Has to be in force before the scripts are requested, because the same text can be
        // harmless in one code page and contain a line feed in another.
        ASSERT_TRUE(platform::SetAnsiCodePage(c.codePage)) << c.label;
        CScriptGenerator generator(FakeCabinets);
        // A valid command ahead of the bad one shows that the script is refused as a whole and not
        // merely shortened.
        generator.AddEntry(Entry(KIND_EXE, u"\\W\\", u"first.exe", AUTO));
        generator.AddEntry(c.entry);
        EXPECT_EQ(!generator.MainScript().has_value(), c.mainRefused) << c.label;
        EXPECT_EQ(!generator.UninstallScript().has_value(), c.uninstallRefused) << c.label;
        // The fault text is read after both scripts were requested, and one refusal is enough to
        // set it.
        EXPECT_EQ(generator.Fault().empty(), !c.mainRefused && !c.uninstallRefused) << c.label;
        // What is written holds no control byte but the line breaks between commands.
        for (const std::optional<std::string>& script : {generator.MainScript(), generator.UninstallScript()}) {
            // A refused script counts as empty here and passes; its refusal was already checked
            // above.
            std::string lines = script.value_or("");
            // Only complete CR LF pairs are blanked out, so a lone CR or LF remains and is caught
            // below. The search resumes at the replaced spot, which also finds a pair directly
            // behind it.
            for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at))
                lines.replace(at, 2, " ");
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](char b) {
                // Where char is signed, bytes from 0x80 up are negative and would pass for control
                // characters without the cast.
                return static_cast<unsigned char>(b) < 0x20 || b == 0x7F;
            })) << c.label;
        }
    }
    ASSERT_TRUE(platform::SetAnsiCodePage(1252));
}

// Adds KIND_OTHER entries until the main text is exactly `length` characters.
void FillMainText(CScriptGenerator& generator, std::size_t length)
{
    // Starts from the current size, since a new generator already holds "installpackage".
    std::size_t size = generator.MainText().size();
    while (size < length) {
        // Each line is CR LF, a backslash and the file name (1 to 129 characters).
        std::size_t nameLength = std::min<std::size_t>(length - size - 3, 129);
        // The shortest line takes 4 characters, so a smaller rest could not be filled. With 134
        // characters to go, a name of 129 would leave 2; it is cut to 127, the line takes 130, and
        // the last 4 hold a one-letter name.
        if (const std::size_t rest = length - size - 3 - nameLength; rest > 0 && rest < 4)
            nameLength -= 4 - rest;
        // The name is plain ASCII without spaces, so no quotes are added and characters equal
        // bytes after conversion.
        generator.AddEntry(Entry(KIND_OTHER, u"", std::u16string(nameLength, u'a'), AUTO));
        size = generator.MainText().size();
    }
    // A failed ASSERT returns only from this helper, so the calling test carries on.
    ASSERT_EQ(generator.MainText().size(), length);
}

TEST(ScriptGenerator, AScriptMustFitWithItsTerminator)
{
    CScriptGenerator fits(FakeCabinets);
    // One byte of the limit is reserved for the terminator, so this is the longest script
    // accepted; one character more is refused below.
    FillMainText(fits, CScriptGenerator::kMaxGeneratedScriptBytes - 1);
    ASSERT_TRUE(fits.MainScript().has_value());
    EXPECT_EQ(fits.MainScript()->size(), CScriptGenerator::kMaxGeneratedScriptBytes - 1);

    CScriptGenerator tooLong(FakeCabinets);
    FillMainText(tooLong, CScriptGenerator::kMaxGeneratedScriptBytes);
    EXPECT_FALSE(tooLong.MainScript().has_value());

    CScriptGenerator manyCabinets(FakeCabinets);
    const std::u16string command = u"uninstall " + std::u16string(240, u'x');
    // Each uninstall command has 250 characters, so 300 of them with their breaks make 75598 and
    // exceed the limit. The main script grows by only 106 per cabinet to 31814 and still fits,
    // which shows that each script is measured on its own.
    for (int i = 0; i < 300; ++i)
        manyCabinets.AddEntry(Entry(KIND_CAB, u"\\Temp\\", u"a.cab", AUTO, u"", command, u"acme.cab"));
    EXPECT_TRUE(manyCabinets.MainScript().has_value());
    EXPECT_FALSE(manyCabinets.UninstallScript().has_value());
}

TEST(ScriptGenerator, TheBuildLooksUpRealCabinetsByTheirSourcePath)
{
    if (!cabfixture::HaveGcab())
        GTEST_SKIP() << "gcab is not installed";
    const auto folder = testsupport::MakeTempFolder("realcab");
    const auto cab = cabfixture::MakeCab(folder, "tool.cab", {{"_setup.000", cabfixture::SetupMember("Tool", "Acme")}});
    // Built without a lookup function, so the generator uses its own, which opens the cabinet at
    // the entry's source path.
    CScriptGenerator generator;
    generator.AddEntry(Entry(KIND_CAB, u"\\Temp\\", u"tool.cab", AUTO, u"", u"", platform::FromFsPath(cab)));
    EXPECT_EQ(generator.MainScript(), Main({R"(regset "1:\HKLM\SOFTWARE\Apps\Acme Tool" Instl dword:0)",
                                            R"(start /wait wceload.exe /noaskdest "\Temp\tool.cab")"}));
    EXPECT_EQ(generator.UninstallScript(), R"(uninstall /w "Acme Tool")");
}

// A backslash is added only where the folder does not end in one, so both spellings of \Windows
// give the same path. An empty folder means the root.
TEST(ScriptGenerator, DevicePathJoinsFolderAndName)
{
    EXPECT_EQ(model::DevicePathOf(Entry(KIND_EXE, u"\\Windows\\", u"a.exe", 0)), u"\\Windows\\a.exe");
    EXPECT_EQ(model::DevicePathOf(Entry(KIND_EXE, u"\\Windows", u"a.exe", 0)), u"\\Windows\\a.exe");
    EXPECT_EQ(model::DevicePathOf(Entry(KIND_EXE, u"", u"a.exe", 0)), u"\\a.exe");
}

} // namespace
