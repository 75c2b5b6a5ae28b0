#include "app/editing/ProjectProblems.h"

#include "app/editing/BuildRefusal.h"
#include "packager/build/EntryChecks.h"
#include "packager/build/ScriptGenerator.h"
#include "platform/Path.h"
#include "res/StringTable.h"

#include <algorithm>

namespace app {

namespace {

// The install script as the build writes it needs no cabinet's identity
// (an uninstall command does): the check reads none.
std::optional<packager::CabIdentity> NoCabIdentity(const model::FILELIST&)
{
    return std::nullopt;
}

std::u16string SourceProblemText(int number, std::u16string_view source, const packager::SourceRefusal& refusal)
{
    switch (refusal.fault) {
    case packager::SourceFault::Missing: return res::FormatString(res::IDS_PROBLEM_SOURCE_MISSING, number, source);
    case packager::SourceFault::NotAFile:
        return res::FormatString(res::IDS_PROBLEM_SOURCE_NOT_FILE, number, source, refusal.reason);
    case packager::SourceFault::Unreadable: break;
    }
    return res::FormatString(res::IDS_PROBLEM_SOURCE_UNREADABLE, number, source);
}

} // namespace

CRuleCheck::CRuleCheck(const model::CProject& project, Sources sources)
    : m_project(project), m_next(project.Files.cbegin()), m_gatherSources(sources == Sources::Gather),
      m_scripts(NoCabIdentity)
{}

bool CRuleCheck::Step(std::size_t entries)
{
    const auto end = m_project.Files.cend();
    for (; entries > 0 && !m_rulesDone && m_next != end; --entries, ++m_next, ++m_position) {
        const model::FILELIST& entry = *m_next;
        m_scripts.AddEntry(entry);
        if (auto refusal = packager::RefuseDevicePath(entry, m_position + 1, m_devicePaths))
            m_entryProblems.push_back({m_position, std::move(refusal->text)});
    }
    if (!m_rulesDone && m_next == end) {
        Finish();
        m_next = m_project.Files.cbegin();
        if (m_gatherSources)
            m_sources.reserve(m_project.Files.size());
    }
    // The sources in a walk of their own, once the device paths seen are
    // let go: a large project's two never take memory at once.
    for (; entries > 0 && m_gatherSources && m_next != end; --entries, ++m_next)
        m_sources.emplace_back(m_next->Src.view());
    return m_rulesDone && (!m_gatherSources || m_next == end);
}

// The project's own problems first, then the entries' in entry order.
void CRuleCheck::Finish()
{
    m_rulesDone = true;
    if (auto refusal = BuildRefusal(m_project))
        m_problems.push_back({ProjectProblem::kProject, std::move(*refusal)});
    // A command that breaks its line is a device path fault, listed by entry.
    const bool scriptFits = m_scripts.MainScript().has_value() || !m_scripts.Fault().empty();
    if (!scriptFits)
        m_problems.push_back(
            {ProjectProblem::kProject,
             res::FormatString(res::IDS_PROBLEM_SCRIPT_TOO_LARGE,
                               static_cast<unsigned long long>(packager::CScriptGenerator::kMaxGeneratedScriptBytes))});
    m_problems.insert(m_problems.end(), std::make_move_iterator(m_entryProblems.begin()),
                      std::make_move_iterator(m_entryProblems.end()));
    m_entryProblems = {};
    m_devicePaths = {};
}

std::vector<ProjectProblem> CRuleCheck::TakeProblems()
{
    return std::move(m_problems);
}

std::vector<std::u16string> CRuleCheck::TakeSources()
{
    return std::move(m_sources);
}

std::vector<ProjectProblem> ProjectRuleProblems(const model::CProject& project)
{
    CRuleCheck check(project, CRuleCheck::Sources::Skip);
    check.Step(project.Files.size());
    return check.TakeProblems();
}

std::vector<std::u16string> EntrySources(const model::CProject& project)
{
    std::vector<std::u16string> sources;
    sources.reserve(project.Files.size());
    for (const model::FILELIST& entry : project.Files)
        sources.emplace_back(entry.Src.view());
    return sources;
}

std::vector<ProjectProblem> SourceProblems(const std::vector<std::u16string>& sources,
                                           std::u16string_view projectFolder)
{
    std::vector<ProjectProblem> problems;
    int position = 0;
    for (const std::u16string& source : sources) {
        if (const auto refusal = packager::RefuseSource(platform::ResolveAgainst(projectFolder, source)))
            problems.push_back({position, SourceProblemText(position + 1, source, *refusal)});
        ++position;
    }
    return problems;
}

std::vector<ProjectProblem> SourceProblems(const model::CProject& project, std::u16string_view projectFolder)
{
    return SourceProblems(EntrySources(project), projectFolder);
}

std::vector<ProjectProblem> MergeProblems(std::vector<ProjectProblem> rules, std::vector<ProjectProblem> sources)
{
    rules.insert(rules.end(), std::make_move_iterator(sources.begin()), std::make_move_iterator(sources.end()));
    std::stable_sort(rules.begin(), rules.end(),
                     [](const ProjectProblem& a, const ProjectProblem& b) { return a.entry < b.entry; });
    return rules;
}

std::vector<ProjectProblem> ProjectProblems(const model::CProject& project, std::u16string_view projectFolder)
{
    return MergeProblems(ProjectRuleProblems(project), SourceProblems(project, projectFolder));
}

} // namespace app
