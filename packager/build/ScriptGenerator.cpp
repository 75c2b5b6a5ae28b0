#include "packager/build/ScriptGenerator.h"

#include "model/FileKinds.h"
#include "model/ProjectFile.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/Log.h"

#include <algorithm>

#include <utility>

namespace packager {

using model::FILELIST;

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr std::u16string_view kPathPlaceholder = u"%s";

std::u16string Quoted(std::u16string_view text)
{
    return u"\"" + std::u16string(text) + u"\"";
}

// The command of OTHER, EXE and CAB entries: a format whose "%s" becomes the
// device path. "%file%" in the entry's own format is turned into "%s", quoted
// unless the format already quotes its first occurrence.
std::u16string FillPathFormat(const FILELIST& entry, std::u16string_view devicePath)
{
    const std::u16string_view params = entry.Params.view();
    std::u16string format;
    if (params.empty()) {
        if (entry.Type == model::KIND_CAB)
            format = u"wceload.exe /noaskdest \"%s\"";
        else
            format = devicePath.find(u' ', 1) != std::u16string_view::npos ? u"\"%s\"" : u"%s";
    } else {
        const std::size_t found = params.find(model::kFilePlaceholder);
        const bool alreadyQuoted = found != std::u16string_view::npos && found > 0 && params[found - 1] == u'"';
        format = model::FillFilePlaceholder(params, alreadyQuoted ? u"%s" : u"\"%s\"");
    }
    return platform::ReplaceAll(format, kPathPlaceholder, devicePath);
}

// The command of EXM, UPGRADE, LNK and XML entries: every "%file%" of the
// entry's format becomes the quoted device path; an empty format takes the
// kind's default.
std::u16string FillQuotedFormat(const FILELIST& entry, std::u16string_view devicePath, std::u16string_view fallback)
{
    if (entry.Params.empty())
        return std::u16string(fallback);
    return model::FillFilePlaceholder(entry.Params.view(), Quoted(devicePath));
}

std::u16string StartCommand(const FILELIST& entry)
{
    return (entry.Flags & model::FL_WAIT) ? u"start /wait " : u"start ";
}

std::u16string ExmDefault(const FILELIST& entry, std::u16string_view devicePath)
{
    if (platform::EqualsNoCase(entry.FileName.view(), u"deviceconfig.exm"))
        return u"\\IPSM\\deviceconfig.exe";
    if (platform::EqualsNoCase(entry.FileName.view(), u"Scanwedge.exm"))
        return u"\\IPSM\\scanwedge.exe /restart";
    return u"shellexecute " + Quoted(devicePath) + u" -run";
}

// The registry key the device writes for an installed cabinet, joined the
// same way as the uninstall command names it.
std::u16string CabKeyName(const CabIdentity& identity)
{
    return identity.provider + u" " + identity.application;
}

std::u16string_view TrimLeft(std::u16string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && platform::IsBlank(text[first]))
        ++first;
    return text.substr(first);
}

std::optional<std::string> ToScriptBytes(std::u16string_view text)
{
    std::string bytes = platform::ToAnsi(text);
    if (bytes.size() + 1 > CScriptGenerator::kMaxGeneratedScriptBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<CabIdentity> InspectEntryCabinet(const FILELIST& entry)
{
    return InspectCab(entry.Src.view());
}

CScriptGenerator::CScriptGenerator(CabIdentityLookup cabIdentity) : m_cabIdentity(std::move(cabIdentity)) {}

void CScriptGenerator::AddEntry(const FILELIST& entry)
{
    ++m_entryPosition;
    if (!(entry.Flags & model::FL_AUTO_EXECUTE))
        return;
    m_entrySource = entry.Src.str();
    const std::u16string path = model::DevicePathOf(entry);
    switch (entry.Type) {
    case model::KIND_OTHER: AddMainLine(FillPathFormat(entry, path)); break;
    case model::KIND_CAB: {
        const std::optional<CabIdentity> identity = m_cabIdentity ? m_cabIdentity(entry) : std::nullopt;
        if (identity)
            AddMainLine(u"regset \"1:\\HKLM\\SOFTWARE\\Apps\\" + CabKeyName(*identity) + u"\" Instl dword:0");
        // The cabinet installer always runs to its end, whatever FL_WAIT says.
        AddMainLine(u"start /wait " + FillPathFormat(entry, path));
        if (!(entry.Flags & model::FL_NO_UNINSTALL))
            AddUninstallCommand(entry, identity);
        break;
    }
    case model::KIND_CMD: AddMainLine(StartCommand(entry) + u"\"%VTAPP%\" -m " + path); break;
    case model::KIND_REG: AddMainLine(u"regload " + Quoted(path)); break;
    case model::KIND_EXE: AddMainLine(StartCommand(entry) + FillPathFormat(entry, path)); break;
    case model::KIND_DEVICE_CONFIG: AddMainLine(u"itcssconfig " + path); break;
    case model::KIND_EXM: AddMainLine(FillQuotedFormat(entry, path, ExmDefault(entry, path))); break;
    case model::KIND_UPGRADE:
    case model::KIND_LNK:
        AddMainLine(FillQuotedFormat(entry, path, u"shellexecute " + Quoted(path) + u" -open"));
        break;
    case model::KIND_XML: AddMainLine(FillQuotedFormat(entry, path, u"xmlconfig " + Quoted(path))); break;
    default: // scripts and Android packages are run by the agent itself
        break;
    }
}

bool CScriptGenerator::CheckLine(std::u16string_view command, std::u16string_view scriptName)
{
    // Every character converts on its own, so the bytes of the whole script
    // are those of its lines joined by CR LF: checking each line's bytes
    // checks the script the device reads.
    const auto control =
        std::find_if(command.begin(), command.end(), [](char16_t c) { return model::IsScriptControl(c); });
    const std::string bytes = platform::ToAnsi(command);
    const auto controlByte = std::find_if(bytes.begin(), bytes.end(),
                                          [](char c) { return model::IsScriptControl(static_cast<unsigned char>(c)); });
    if (control == command.end() && controlByte == bytes.end())
        return true;
    if (m_fault.empty()) {
        const unsigned character =
            control != command.end() ? unsigned{*control} : unsigned{static_cast<unsigned char>(*controlByte)};
        m_fault = res::FormatString(res::IDS_CONTROL_CHARACTER_IN_COMMAND, m_entrySource, scriptName, character);
        m_faultEntry = m_entryPosition;
        if (control == command.end())
            m_fault += u" (code page " + platform::ToU16(platform::AnsiCodePage()) + u")";
        settings::LogError("%s", platform::ToUtf8(m_fault).c_str());
    }
    return false;
}

void CScriptGenerator::AddMainLine(std::u16string_view command)
{
    m_mainFaulty = !CheckLine(command, kMainScriptName) || m_mainFaulty;
    m_main += kLineBreak;
    m_main += command;
}

void CScriptGenerator::AddUninstallCommand(const FILELIST& entry, const std::optional<CabIdentity>& identity)
{
    // The break comes first, even when no command follows it.
    if (!m_uninstall.empty())
        m_uninstall += kLineBreak;

    const std::u16string_view uninst = entry.Uninst.view();
    if (!uninst.empty()) {
        constexpr std::u16string_view kUninstallVerb = u"uninstall";
        const std::u16string_view command = TrimLeft(uninst);
        const std::u16string line =
            command.size() >= kUninstallVerb.size() &&
                    platform::EqualsNoCase(command.substr(0, kUninstallVerb.size()), kUninstallVerb)
                ? std::u16string(command)
                : u"start /wait " + std::u16string(uninst);
        m_uninstallFaulty = !CheckLine(line, kUninstallScriptName) || m_uninstallFaulty;
        m_uninstall += line;
    } else if (identity && !(identity->provider.empty() && identity->application.empty())) {
        const std::u16string line = CabUninstallCommand(*identity);
        m_uninstallFaulty = !CheckLine(line, kUninstallScriptName) || m_uninstallFaulty;
        m_uninstall += line;
    }
}

std::optional<std::string> CScriptGenerator::MainScript() const
{
    if (m_mainFaulty)
        return std::nullopt;
    return ToScriptBytes(m_main);
}

std::optional<std::string> CScriptGenerator::UninstallScript() const
{
    if (m_uninstallFaulty)
        return std::nullopt;
    return ToScriptBytes(m_uninstall);
}

} // namespace packager
