#pragma once
// What would stop or spoil a build of the project as it stands, listed for
// the user before a build: by the same rules the build refuses by (the
// required fields, each entry's device path and source, the scripts' limit),
// so the list and the build's own refusal agree. The build stays the
// authority; the list only tells early.

#include "model/Project.h"
#include "packager/build/EntryChecks.h"
#include "packager/build/ScriptGenerator.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ProjectProblem {
    static constexpr int kProject = -1;
    int entry = kProject; // the entry's position in Files (from 0), or kProject
    std::u16string text;  // for the output, with its leading line break
    bool operator==(const ProjectProblem&) const = default;
};

// The problems found without looking at the file system: the required
// fields and the version range, each entry's device path, the install
// script's size. Quick enough for the UI thread after every change.
std::vector<ProjectProblem> ProjectRuleProblems(const model::CProject& project);

// The same check in steps, for a caller that must not hold its thread for
// the whole of a large project: each step looks at some more entries. The
// project must not change from the first step to the last; after a change,
// start a new check. On request the entries' sources are gathered on the
// way, for a check of them on another thread (see SourceProblems).
class CRuleCheck final {
public:
    enum class Sources { Skip, Gather };
    CRuleCheck(const model::CProject& project, Sources sources);
    CRuleCheck(const CRuleCheck&) = delete;
    CRuleCheck& operator=(const CRuleCheck&) = delete;

    // Looks at up to `entries` more entries (and gathers as many sources);
    // true once every entry has been looked at, the problems then ready to
    // take.
    bool Step(std::size_t entries);
    std::vector<ProjectProblem> TakeProblems();
    std::vector<std::u16string> TakeSources();

private:
    void Finish();

    const model::CProject& m_project;
    model::CProject::ConstPosition m_next;
    int m_position = 0;
    bool m_gatherSources;
    bool m_rulesDone = false;
    packager::CScriptGenerator m_scripts;
    packager::CDevicePaths m_devicePaths;
    std::vector<ProjectProblem> m_entryProblems;
    std::vector<ProjectProblem> m_problems;
    std::vector<std::u16string> m_sources;
};

// The entries whose source the build could not read, relative sources
// resolved against `projectFolder`. Looks at every source: run it off the
// UI thread.
std::vector<ProjectProblem> SourceProblems(const model::CProject& project, std::u16string_view projectFolder);

// The same for sources as the entries give them, in entry order: what a
// check on another thread takes with it instead of the whole project.
std::vector<std::u16string> EntrySources(const model::CProject& project);
std::vector<ProjectProblem> SourceProblems(const std::vector<std::u16string>& sources,
                                           std::u16string_view projectFolder);

// The two lists as one: the project's own problems first, then by entry,
// an entry's device path before its source.
std::vector<ProjectProblem> MergeProblems(std::vector<ProjectProblem> rules, std::vector<ProjectProblem> sources);

// Both, merged.
std::vector<ProjectProblem> ProjectProblems(const model::CProject& project, std::u16string_view projectFolder);

} // namespace app
