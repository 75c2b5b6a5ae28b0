/*
 * Runs tables of inputs through the functions that sort files into kinds and derive flags,
 * execution types, commands and script facts from them. The paths are plain text here; no test
 * creates a file. Each row builds its own entry, applies one rule and compares the result, so rows
 * can be added or moved freely. The auto-execute tests take the setting's default from the
 * settings code, so they follow a change to it.
 */
#include "model/FileKinds.h"
#include "settings/SettingsStore.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace model;

TEST(FileKinds, KindOfFileName)
{
    const std::vector<std::pair<std::u16string_view, std::uint8_t>> cases = {
        {u"Setup.EXE", KIND_EXE},
        {u"app.cab", KIND_CAB},
        {u"keys.Reg", KIND_REG},
        {u"itcssconfig.XML", KIND_DEVICE_CONFIG},
        {u"ITCSSConfig.xml", KIND_DEVICE_CONFIG},
        {u"run.cmd", KIND_CMD},
        {u"DeviceConfig.exm", KIND_EXM},
        {u"os.upg", KIND_UPGRADE},
        {u"firmware.BIN", KIND_UPGRADE},
        {u"data.xml", KIND_XML},
        {u"Start.lnk", KIND_LNK},
        {u"app.apk", KIND_APK},
        {u"readme", KIND_OTHER},
        {u"run.bat", KIND_OTHER},
        {u"ends.with.dot.", KIND_OTHER},
        {u"archive.tar.cab", KIND_CAB},
        {u"exe", KIND_OTHER},
        {u"", KIND_OTHER},
        {u"my.ITCSSConfig.xml", KIND_XML},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(KindOfFileName(name), kind) << platform::ToUtf8(name);
}

TEST(FileKinds, AutoExecuteDefaultFollowsTheSetting)
{
    // The flags are what the entry holds beforehand, and expected is the complete value
    // afterwards, so a row also shows that unrelated bits survive. The setting is a mask of the
    // bits that AutoExecuteBit gives.
    struct Case {
        std::uint8_t kind;
        std::uint32_t flags;
        bool requested;
        unsigned setting;
        std::uint32_t expected;
    };
    // For a kind with a bit, the flag ends up set when it was requested and the bit is on in the
    // setting; otherwise it is cleared. In the third row setting 0 removes auto-execute and leaves
    // force copy alone.
    const std::vector<Case> cases = {
        {KIND_EXE, 0, true, settings::NumberDefault<settings::Key::AutoExecute>(), FL_AUTO_EXECUTE},
        {KIND_EXE, 0, true, 0, 0},
        {KIND_EXE, FL_AUTO_EXECUTE | FL_FORCE_COPY, true, 0, FL_FORCE_COPY},
        {KIND_EXE, FL_AUTO_EXECUTE, false, settings::NumberDefault<settings::Key::AutoExecute>(), 0},
        {KIND_REG, 0, true, settings::NumberDefault<settings::Key::AutoExecute>() & ~0x04u, 0},
        {KIND_CAB, 0, true, 0x02, FL_AUTO_EXECUTE},
        {KIND_LNK, 0, true, 0x80, FL_AUTO_EXECUTE},
        {KIND_UPGRADE, 0, true, 0x20, FL_AUTO_EXECUTE},
        // Kinds without a bit keep their flags, whatever was asked.
        {KIND_OTHER, FL_AUTO_EXECUTE, false, 0, FL_AUTO_EXECUTE},
        {KIND_APK, FL_AUTO_EXECUTE, false, 0, FL_AUTO_EXECUTE},
        {KIND_DEVICE_CONFIG, 0, true, settings::NumberDefault<settings::Key::AutoExecute>(), 0},
        {KIND_POST_INSTALL, FL_SCRIPT, true, settings::NumberDefault<settings::Key::AutoExecute>(), FL_SCRIPT},
    };
    for (const Case& c : cases) {
        FILELIST entry;
        entry.Type = c.kind;
        entry.Flags = c.flags;
        ApplyAutoExecuteDefault(entry, c.requested, c.setting);
        EXPECT_EQ(entry.Flags, c.expected) << "kind " << int(c.kind) << " setting " << c.setting;
    }
}

TEST(FileKinds, AutoExecuteBitsCoverEachRunnableKindOnce)
{
    // Collects the bits met so far. An overlap would make one bit of the setting switch two kinds,
    // and the final comparison means that a kind added to the table must be added to the default
    // too.
    unsigned seen = 0;
    for (const AutoExecuteKind& item : AutoExecuteKinds()) {
        EXPECT_EQ(AutoExecuteBit(item.kind), item.bit);
        EXPECT_EQ(seen & item.bit, 0u);
        seen |= item.bit;
    }
    EXPECT_EQ(seen, settings::NumberDefault<settings::Key::AutoExecute>());
}

TEST(FileKinds, ExecutionTypeAndDefaultCommand)
{
    struct Case {
        std::u16string_view src;
        std::u16string_view destDir;
        std::u16string_view fileName;
        int type;
        std::u16string_view format;
    };
    // The type comes from the source's extension, but the command can also depend on the entry:
    // scanwedge.exm and deviceconfig.exm get commands of their own. For EXEC_OTHER it is the
    // device path, with a separator added where the folder lacks one, so \Temp and x.dat give
    // \Temp\x.dat.
    const std::vector<Case> cases = {
        {u"C:\\x\\Setup.EXE", u"\\Windows\\", u"Setup.EXE", EXEC_PROGRAM, u"%file%"},
        {u"/src/run.bat", u"\\Windows\\", u"run.bat", EXEC_PROGRAM, u"%file%"},
        {u"/src/app.CAB", u"\\Temp\\", u"app.CAB", EXEC_CAB, u"wceload.exe %file%"},
        {u"/src/keys.reg", u"\\Temp\\", u"keys.reg", EXEC_REGISTRY, u""},
        {u"/src/os.bin", u"\\Temp\\", u"os.bin", EXEC_UPGRADE, u"shellexecute %file% -open"},
        {u"/src/scanwedge.EXM", u"\\Temp\\", u"scanwedge.EXM", EXEC_EXM, u"\\IPSM\\scanwedge.exe /restart"},
        {u"/src/deviceconfig.exm", u"\\Temp\\", u"deviceconfig.exm", EXEC_EXM, u"\\IPSM\\DeviceConfig.exe"},
        {u"/src/other.exm", u"\\Temp\\", u"other.exm", EXEC_EXM, u"shellexecute %file% -run -w180"},
        {u"/src/ITCSSConfig.xml", u"\\Temp\\", u"ITCSSConfig.xml", EXEC_XML, u"XmlConfig %file%"},
        {u"/src/a.lnk", u"\\Windows\\", u"a.lnk", EXEC_LNK, u"shellexecute %file% -open"},
        {u"/src/x.dat", u"\\Temp", u"x.dat", EXEC_OTHER, u"\\Temp\\x.dat"},
        {u"/src/x.dat", u"", u"x.dat", EXEC_OTHER, u"\\x.dat"},
        // The extension belongs to the file name, not to a folder.
        {u"/src.exe/readme", u"\\", u"readme", EXEC_OTHER, u"\\readme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.src));
        FILELIST entry;
        entry.Src = c.src;
        entry.DestDir = c.destDir;
        entry.FileName = c.fileName;
        EXPECT_EQ(ExecutionTypeOf(c.src), c.type);
        EXPECT_EQ(DefaultCommandFormat(c.type, entry), c.format);
    }
    EXPECT_EQ(ExecutionCheckBoxLabel(EXEC_UPGRADE).id, 119u);
    EXPECT_EQ(ExecutionCheckBoxLabel(EXEC_XML).text, u"Automatically Execute");
    EXPECT_EQ(ExecutionCheckBoxLabel(EXEC_XML).id, 0u);
}

TEST(FileKinds, ScriptKindFacts)
{
    EXPECT_EQ(ScriptDisplayName(KIND_PRE_UNINSTALL).text, u"Pre-UnInstall");
    EXPECT_EQ(ScriptDisplayName(KIND_PRE_UNINSTALL).id, 10018u);
    EXPECT_EQ(ScriptDisplayName(KIND_MAIN).text, u"");
    EXPECT_EQ(ScriptFileName(KIND_UNINSTALL), u"unins.cmd");
    EXPECT_EQ(ScriptFileName(KIND_EXE), u"Unk.cmd");

    // Together the presence bits must fill the low four bits, 1 + 2 + 4 + 8 = 15. KIND_MAIN has no
    // bit, so it never shows up in such a mask.
    std::uint8_t mask = 0;
    for (const std::uint8_t kind : ScriptKindsInDialogOrder())
        mask |= ScriptPresenceBit(kind);
    EXPECT_EQ(mask, 15);
    EXPECT_EQ(ScriptKindsInDialogOrder()[0], KIND_POST_INSTALL);
    EXPECT_EQ(ScriptPresenceBit(KIND_MAIN), 0);
    EXPECT_EQ(ScriptPresenceBit(KIND_PRE_INSTALL), 1);
}
