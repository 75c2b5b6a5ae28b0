/*
 * Sorts files by name and turns the result into install behaviour. KindOfFileName judges the
 * device file name and yields a KIND_ code, which AutoExecuteBit and ApplyAutoExecuteDefault map
 * to the user's per-kind defaults. ExecutionTypeOf separately judges the source path and yields an
 * EXEC_ type, which picks the check box label and default command. Script facts come from a
 * constant table of their own. Nothing here holds changing state, so no call depends on an earlier
 * one.
 */
#include "model/FileKinds.h"

#include "model/ProjectFile.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

namespace model {

namespace {

// Text after the last dot, or empty when there is no dot.
std::u16string_view ExtensionOf(std::u16string_view fileName)
{
    // Only the last dot counts: "setup.v2.CAB" gives "CAB", and a name ending in a dot gives the
    // same empty result as one without any.
    const std::size_t dot = fileName.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view{} : fileName.substr(dot + 1);
}

bool Is(std::u16string_view text, std::u16string_view expected)
{
    return platform::EqualsNoCase(text, expected);
}

// Each row owns one distinct bit, so the choices combine in a single mask: .EXE plus .REG is 0x01
// | 0x04 = 0x05. The bits are the meaning of the saved setting, so changing one would reinterpret
// values already stored.
constexpr AutoExecuteKind kAutoExecuteKinds[] = {
    {0x01, KIND_EXE, u"Automatically execute .EXE file(s) when installing the package on device."},
    {0x02, KIND_CAB, u"Automatically execute .CAB file(s) when installing the package on device."},
    {0x04, KIND_REG, u"Automatically execute .REG file(s) when installing the package on device."},
    {0x08, KIND_CMD, u"Automatically execute .CMD file(s) when installing the package on device."},
    {0x10, KIND_EXM, u"Automatically execute .EXM file(s) when installing the package on device."},
    {0x20, KIND_UPGRADE, u"Automatically execute .UPG/.BIN file(s) when installing the package on device."},
    {0x40, KIND_XML, u"Automatically execute .XML file(s) when installing the package on device."},
    {0x80, KIND_LNK, u"Automatically execute .LNK file(s) when installing the package on device."},
};

constexpr std::u16string_view kAutomaticallyExecute = u"Automatically Execute";

struct ScriptKindFacts {
    std::uint8_t kind;
    unsigned displayNameId;
    std::uint8_t presenceBit;
};

// KIND_MAIN and KIND_UNINSTALL have no row, so they get neither a display name nor a presence bit.
// The bits must stay distinct because CProject::ScriptPresenceMask ORs them: pre-install and
// post-uninstall together give 1 | 8 = 9.
constexpr ScriptKindFacts kOptionalScripts[] = {
    {KIND_PRE_INSTALL, res::IDS_SCRIPT_PRE_INSTALL, 1},
    {KIND_POST_INSTALL, res::IDS_SCRIPT_POST_INSTALL, 2},
    {KIND_PRE_UNINSTALL, res::IDS_SCRIPT_PRE_UNINSTALL, 4},
    {KIND_POST_UNINSTALL, res::IDS_SCRIPT_POST_UNINSTALL, 8},
};

StringText FromTable(unsigned id)
{
    return {id, res::LoadString(id)};
}

// The result points into the constant table, so it stays valid and nobody frees it. Null means the
// kind is not an optional script, and callers test for that before reading.
const ScriptKindFacts* FindOptionalScript(std::uint8_t kind)
{
    for (const ScriptKindFacts& facts : kOptionalScripts)
        if (facts.kind == kind)
            return &facts;
    return nullptr;
}

} // namespace

std::uint8_t KindOfFileName(std::u16string_view fileName)
{
    const std::u16string_view ext = ExtensionOf(fileName);
    if (Is(ext, u"exe"))
        return KIND_EXE;
    if (Is(ext, u"cab"))
        return KIND_CAB;
    if (Is(ext, u"reg"))
        return KIND_REG;
    // This whole-name test must come before the plain xml test, or the file would become KIND_XML
    // and gain that kind's auto-execute bit.
    if (Is(fileName, u"ITCSSConfig.xml"))
        return KIND_DEVICE_CONFIG;
    if (Is(ext, u"cmd"))
        return KIND_CMD;
    if (Is(ext, u"exm"))
        return KIND_EXM;
    if (Is(ext, u"upg") || Is(ext, u"bin"))
        return KIND_UPGRADE;
    if (Is(ext, u"xml"))
        return KIND_XML;
    if (Is(ext, u"lnk"))
        return KIND_LNK;
    if (Is(ext, u"apk"))
        return KIND_APK;
    return KIND_OTHER;
}

std::span<const AutoExecuteKind> AutoExecuteKinds()
{
    return kAutoExecuteKinds;
}

std::uint8_t AutoExecuteBit(std::uint8_t kind)
{
    for (const AutoExecuteKind& item : kAutoExecuteKinds)
        if (item.kind == kind)
            return item.bit;
    return 0;
}

void ApplyAutoExecuteDefault(FILELIST& entry, bool requested, unsigned autoExecuteBits)
{
    const std::uint8_t bit = AutoExecuteBit(entry.Type);
    if (bit == 0)
        return;
    // With autoExecuteBits 0x03, a requested .CAB entry (0x02) gets the flag, while a .REG entry
    // (0x04) loses it even if it arrived with the flag set.
    if (requested && (autoExecuteBits & bit) != 0)
        entry.Flags |= FL_AUTO_EXECUTE;
    else
        entry.Flags &= ~std::uint32_t{FL_AUTO_EXECUTE};
}

int ExecutionTypeOf(std::u16string_view sourcePath)
{
    // Folders are stripped first, so the dot in "v1.2/readme" is not taken for the start of an
    // extension. Lowering the case once lets the tests below use plain equality.
    const std::u16string ext = platform::ToLower(ExtensionOf(platform::FileNameOf(sourcePath)));
    if (ext == u"exe" || ext == u"cmd" || ext == u"bat")
        return EXEC_PROGRAM;
    if (ext == u"cab")
        return EXEC_CAB;
    if (ext == u"reg")
        return EXEC_REGISTRY;
    if (ext == u"upg" || ext == u"bin")
        return EXEC_UPGRADE;
    if (ext == u"exm")
        return EXEC_EXM;
    if (ext == u"xml")
        return EXEC_XML;
    if (ext == u"lnk")
        return EXEC_LNK;
    return EXEC_OTHER;
}

StringText ExecutionCheckBoxLabel(int executionType)
{
    switch (executionType) {
    case EXEC_PROGRAM: return FromTable(res::IDS_EXEC_PROGRAM);
    case EXEC_CAB: return FromTable(res::IDS_EXEC_CAB);
    case EXEC_REGISTRY: return FromTable(res::IDS_EXEC_REGISTRY);
    case EXEC_UPGRADE: return FromTable(res::IDS_EXEC_UPGRADE);
    case EXEC_EXM: return FromTable(res::IDS_EXEC_EXM);
    // EXEC_XML, EXEC_LNK, EXEC_OTHER and unknown numbers share this fixed label.
    default: return {0, kAutomaticallyExecute};
    }
}

std::u16string DefaultCommandFormat(int executionType, const FILELIST& entry)
{
    switch (executionType) {
    case EXEC_PROGRAM: return u"%file%";
    case EXEC_CAB: return u"wceload.exe %file%";
    case EXEC_REGISTRY: return {};
    case EXEC_UPGRADE: return u"shellexecute %file% -open";
    case EXEC_EXM:
        // The two special names are matched against the entry's device name, so renaming the entry
        // changes its command. Their commands carry no placeholder.
        if (Is(entry.FileName, u"DeviceConfig.exm"))
            return u"\\IPSM\\DeviceConfig.exe";
        if (Is(entry.FileName, u"Scanwedge.exm"))
            return u"\\IPSM\\scanwedge.exe /restart";
        return u"shellexecute %file% -run -w180";
    case EXEC_XML: return u"XmlConfig %file%";
    case EXEC_LNK: return u"shellexecute %file% -open";
    default: return DevicePathOf(entry);
    }
}

std::u16string_view ScriptFileName(std::uint8_t kind)
{
    switch (kind) {
    case KIND_PRE_INSTALL: return u"prei.cmd";
    case KIND_MAIN: return u"main.cmd";
    case KIND_POST_INSTALL: return u"posti.cmd";
    case KIND_PRE_UNINSTALL: return u"preu.cmd";
    case KIND_UNINSTALL: return u"unins.cmd";
    case KIND_POST_UNINSTALL: return u"postu.cmd";
    // An unknown kind still yields a name, so MakeScriptEntry never builds an entry with an empty
    // FileName.
    default: return u"Unk.cmd";
    }
}

StringText ScriptDisplayName(std::uint8_t kind)
{
    const ScriptKindFacts* facts = FindOptionalScript(kind);
    return facts ? FromTable(facts->displayNameId) : StringText{};
}

std::uint8_t ScriptPresenceBit(std::uint8_t kind)
{
    const ScriptKindFacts* facts = FindOptionalScript(kind);
    return facts ? facts->presenceBit : 0;
}

std::array<std::uint8_t, 4> ScriptKindsInDialogOrder()
{
    // This order is independent of the rows in kOptionalScripts; rearranging one does not move the
    // other.
    return {KIND_POST_INSTALL, KIND_POST_UNINSTALL, KIND_PRE_INSTALL, KIND_PRE_UNINSTALL};
}

std::u16string FillFilePlaceholder(std::u16string_view format, std::u16string_view replacement)
{
    return platform::ReplaceAll(format, kFilePlaceholder, replacement);
}

} // namespace model
