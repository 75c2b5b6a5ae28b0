#include "packager/inspect/CommandRecovery.h"

#include "model/FileKinds.h"
#include "model/ProjectFile.h"
#include "packager/build/ScriptGenerator.h"
#include "platform/Text.h"

#include <algorithm>

namespace packager::inspect {

using model::FILELIST;

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// What an entry of each kind may have been, in the order tried after its
// own: the kinds that run something, and one that runs nothing.
constexpr std::uint8_t kKinds[] = {
    model::KIND_OTHER, model::KIND_CAB,           model::KIND_CMD, model::KIND_REG,
    model::KIND_EXE,   model::KIND_DEVICE_CONFIG, model::KIND_EXM, model::KIND_UPGRADE,
    model::KIND_XML,   model::KIND_LNK,           model::KIND_APK,
};

// Whether the generator gives the entry an uninstall command (possibly an
// empty one, which still separates the commands around it).
bool AddsUninstall(const FILELIST& entry)
{
    return entry.Type == model::KIND_CAB && (entry.Flags & model::FL_AUTO_EXECUTE) &&
           !(entry.Flags & model::FL_NO_UNINSTALL);
}

// The text from `at` up to the next line break.
std::string_view LineAt(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find(kLineBreak, at);
    return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// True when `text` holds `part` at `at`, ending at a line break or the end.
bool HoldsLines(std::string_view text, std::size_t at, std::string_view part)
{
    if (at > text.size() || text.compare(at, part.size(), part) != 0)
        return false;
    const std::size_t end = at + part.size();
    return end == text.size() || text.compare(end, kLineBreak.size(), kLineBreak) == 0;
}

void AddOnce(std::vector<std::u16string>& list, std::u16string value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
}

} // namespace

CCommandRecovery::CCommandRecovery(std::string mainScript, std::string uninstallScript)
    : m_mainStart(platform::ToAnsi(packager::CScriptGenerator([](const FILELIST&) {
                                       return std::optional<packager::CabIdentity>();
                                   }).MainText())),
      m_uninstall(std::move(uninstallScript))
{
    m_startsRight = mainScript.starts_with(m_mainStart);
    m_main = m_startsRight ? mainScript.substr(m_mainStart.size()) : mainScript;
}

std::optional<packager::CabIdentity> CCommandRecovery::Identity(const FILELIST& entry)
{
    const std::u16string source = entry.Src.str();
    const auto known = m_identities.find(source);
    if (known != m_identities.end())
        return known->second;
    return m_identities[source] = packager::InspectEntryCabinet(entry);
}

CCommandRecovery::Lines CCommandRecovery::Generate(const FILELIST& entry)
{
    packager::CScriptGenerator generator([this](const FILELIST& e) { return Identity(e); });
    generator.AddEntry(entry);
    const std::string main = platform::ToAnsi(generator.MainText());
    return Lines{main.substr(std::min(main.size(), m_mainStart.size())), platform::ToAnsi(generator.UninstallText())};
}

bool CCommandRecovery::Matches(const Lines& lines, std::size_t& mainEnd) const
{
    if (!HoldsLines(m_main, m_mainAt, lines.main))
        return false;
    mainEnd = m_mainAt + lines.main.size();
    return true;
}

std::vector<std::u16string> CCommandRecovery::FormatCandidates(const FILELIST& entry) const
{
    std::vector<std::u16string> candidates = {u""};
    const std::u16string path = model::DevicePathOf(entry);
    const std::u16string quoted = u"\"" + path + u"\"";
    // A cabinet's install command may follow its registry line.
    std::size_t at = m_mainAt;
    for (int line = 0; line < 2 && at + kLineBreak.size() <= m_main.size(); ++line) {
        const std::string_view text = LineAt(m_main, at + kLineBreak.size());
        const std::u16string command = platform::FromAnsi(text);
        for (const std::u16string_view start : {u"start /wait ", u"start ", u""}) {
            if (!command.starts_with(start))
                continue;
            const std::u16string_view rest = std::u16string_view(command).substr(start.size());
            AddOnce(candidates, platform::ReplaceAll(rest, quoted, model::kFilePlaceholder));
            AddOnce(candidates, platform::ReplaceAll(rest, path, model::kFilePlaceholder));
            AddOnce(candidates, std::u16string(rest));
        }
        at += kLineBreak.size() + text.size();
    }
    return candidates;
}

bool CCommandRecovery::Recover(FILELIST& entry)
{
    entry.Params = u"";
    entry.Uninst = u"";
    if (!(entry.Flags & model::FL_AUTO_EXECUTE))
        return true;
    const FILELIST given = entry;
    std::vector<std::uint8_t> kinds = {given.Type};
    for (const std::uint8_t kind : kKinds)
        if (kind != given.Type)
            kinds.push_back(kind);
    for (const std::uint8_t kind : kinds) {
        FILELIST candidate = given;
        candidate.Type = kind;
        for (const std::u16string& format : FormatCandidates(candidate)) {
            candidate.Params = format;
            std::size_t mainEnd = 0;
            if (!Matches(Generate(candidate), mainEnd))
                continue;
            m_mainAt = mainEnd;
            entry = candidate;
            return true;
        }
    }
    return false;
}

// The generator joins the cabinets' uninstall commands with line breaks, but
// only from the first one that is not empty on: the script's lines are
// therefore the commands of the last cabinets, one each, and every cabinet
// before them gave an empty one.
bool CCommandRecovery::RecoverUninstall(std::vector<FILELIST>& entries)
{
    std::vector<std::u16string> commands;
    for (std::size_t at = 0; !m_uninstall.empty() && at <= m_uninstall.size();) {
        const std::string_view line = LineAt(m_uninstall, at);
        commands.push_back(platform::FromAnsi(line));
        at += line.size() + kLineBreak.size();
    }
    std::vector<FILELIST*> cabinets;
    for (FILELIST& entry : entries)
        if (AddsUninstall(entry))
            cabinets.push_back(&entry);
    if (commands.size() > cabinets.size())
        return false;
    bool all = true;
    const std::size_t silent = cabinets.size() - commands.size();
    for (std::size_t i = 0; i < cabinets.size(); ++i) {
        FILELIST& entry = *cabinets[i];
        const std::string wanted = i < silent ? std::string() : platform::ToAnsi(commands[i - silent]);
        std::vector<std::u16string> candidates = {u""};
        if (i >= silent) {
            const std::u16string& command = commands[i - silent];
            constexpr std::u16string_view kStart = u"start /wait ";
            if (command.starts_with(kStart))
                AddOnce(candidates, command.substr(kStart.size()));
            AddOnce(candidates, command);
        }
        const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const std::u16string& uninstall) {
            FILELIST candidate = entry;
            candidate.Uninst = uninstall;
            return Generate(candidate).uninstall == wanted;
        });
        entry.Uninst = found != candidates.end() ? *found : std::u16string();
        all = all && found != candidates.end();
    }
    return all;
}

bool CCommandRecovery::AllLinesUsed() const
{
    return m_startsRight && m_mainAt == m_main.size();
}

bool CCommandRecovery::Reproduces(const std::vector<FILELIST>& entries)
{
    packager::CScriptGenerator generator([this](const FILELIST& e) { return Identity(e); });
    for (const FILELIST& entry : entries)
        generator.AddEntry(entry);
    const std::optional<std::string> main = generator.MainScript();
    const std::optional<std::string> uninstall = generator.UninstallScript();
    return main && uninstall && m_mainStart + m_main == *main && m_uninstall == *uninstall;
}

} // namespace packager::inspect
