#pragma once
// The rules of the New Package Wizard that need no window: the choices and
// limits of the information page, its checks in the order the user meets
// them, the project folder it makes, and the prompt timeout of the size page.

#include "app/WizardCleanup.h"
#include "app/editing/ProjectLimits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// ---- information page ---------------------------------------------------------
// Its field lengths are those of app/editing/ProjectLimits.h.

// A project name may hold none of these (they would break the package or
// the project's paths); a space is fine.
constexpr std::u16string_view kRefusedNameCharacters = u".!@#$%^&*|/\\?<>,;:'\"";

// The processor and platform names offered, sorted without regard to case;
// scanner projects are not made through the wizard.
std::vector<std::u16string> ProcessorChoices();
std::vector<std::u16string> PlatformChoices();

// The first location: the default project folder with a folder separator.
std::u16string InitialLocation(std::u16string_view projectPathSetting);
// How many characters the name may have below `baseFolder`, so that the
// project file path stays within bounds; 0 when none fit.
std::size_t ProjectNameLimit(std::u16string_view baseFolder);
// The location that follows the typed name, and the package file name.
std::u16string LocationForName(std::u16string_view baseFolder, std::u16string_view name);
std::u16string PackageFileForName(std::u16string_view name);

// What the information page holds, as typed or chosen.
struct InformationValues {
    std::u16string name;
    std::u16string location;
    std::u16string processor; // display names
    std::u16string platform;
    std::u16string minimumOs;
    std::u16string maximumOs;
    std::u16string version;
};

enum class InformationField { None, Name, Location, Version, MinimumOs, MaximumOs };

struct InformationProblem {
    unsigned message = 0; // string id
    InformationField focus = InformationField::None;
    bool operator==(const InformationProblem&) const = default;
};

// The checks that need no disk, in order; the first failing one, or nullopt.
std::optional<InformationProblem> CheckInformation(const InformationValues& values);

// The "prjPath" setting for a project folder: its parent folder.
std::u16string ProjectPathSetting(std::u16string_view location);

enum class ProjectFolderOutcome {
    Ready,           // nothing stands in the way
    InvalidPath,     // the folder could not be made
    FileNameTooLong, // the project file path is too long
    ProjectExists,   // a project file is there already: ask before overwriting
};

struct ProjectFolderStep {
    ProjectFolderOutcome outcome = ProjectFolderOutcome::InvalidPath;
    std::u16string folder;      // absolute, with a trailing separator
    std::u16string projectFile; // folder + name + ".vtp"
};

// Makes the project folder of `location` (recorded in `made`), stores its
// parent as the default project folder and checks the project file path.
// A relative location is taken from the current directory.
ProjectFolderStep MakeProjectFolder(std::u16string_view location, std::u16string_view trimmedName,
                                    CWizardCleanup& made);

// Leaving the wizard without Finish: takes back what it made. The default
// project folder it stored goes back to `projectPathBefore` when the folder
// it names went with the rest, so the next wizard does not start in a
// folder that is gone.
void TakeBackWizard(CWizardCleanup& made, std::u16string_view projectPathBefore);

// ---- size page -------------------------------------------------------------------

// The timeout range is that of app/editing/ProjectLimits.h, the default
// message that of app/editing/PackageProperties.h.

// The message for a bad timeout text, or empty when it is fine.
std::u16string CheckPromptTimeout(std::u16string_view text);

} // namespace app
