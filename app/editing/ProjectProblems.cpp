#include "app/editing/ProjectProblems.h"

#include "app/editing/BuildRefusal.h"
#include "packager/build/EntryChecks.h"
#include "packager/build/ScriptGenerator.h"
#include "platform/Path.h"
#include "res/StringTable.h"

#include <algorithm>

namespace app {

namespace {

// The install script as the build writes it, without reading any cabinet:
// an uninstall command needs the cabinet's identity, the install script
// does not.
bool InstallScriptFits(const model::CProject& project)
{
    packager::CScriptGenerator scripts([](const model::FILELIST&) { return std::nullopt; });
    for (const model::FILELIST& entry : project.Files)
        scripts.AddEntry(entry);
    // A command that breaks its line is a device path fault, listed by entry.
    return scripts.MainScript().has_value() || !scripts.Fault().empty();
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

std::vector<ProjectProblem> ProjectRuleProblems(const model::CProject& project)
{
    std::vector<ProjectProblem> problems;
    if (auto refusal = BuildRefusal(project))
        problems.push_back({ProjectProblem::kProject, std::move(*refusal)});
    if (!InstallScriptFits(project))
        problems.push_back(
            {ProjectProblem::kProject,
             res::FormatString(res::IDS_PROBLEM_SCRIPT_TOO_LARGE,
                               static_cast<unsigned long long>(packager::CScriptGenerator::kMaxGeneratedScriptBytes))});
    packager::CDevicePaths devicePaths;
    int position = 0;
    for (const model::FILELIST& entry : project.Files) {
        if (auto refusal = packager::RefuseDevicePath(entry, position + 1, devicePaths))
            problems.push_back({position, std::move(refusal->text)});
        ++position;
    }
    return problems;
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
