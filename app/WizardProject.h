#pragma once
// The project the New Package Project wizard describes: its file's path, its
// package properties and folders, and its scripts in the order they join the
// project. The document fills itself from it (CCrateloomDoc::CreateFromWizard).

#include "app/NewProjectValues.h"
#include "model/Project.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Creates a folder; false only when it neither exists nor could be made.
bool MakeFolder(const std::u16string& folder);

class CWizardProject final {
public:
    using Tell = std::function<void(std::u16string_view)>;
    // `tell` gets each message about a value longer than its field (the
    // field keeps what it holds of it) or a folder that could not be made.
    CWizardProject(const NewProjectValues& values, Tell tell);

    // The location, the name and ".vtp".
    std::u16string ProjectPath() const;
    // Writes the wizard's package properties into `project` (its entries
    // left alone) and makes the check and output folders.
    void FillProperties(model::CProject& project) const;
    // The wizard's scripts: Post-Install, Post-Uninstall, Pre-Install, then
    // Pre-Uninstall, the order the project lists them in.
    std::vector<NewProjectScript> ScriptsInOrder() const;

private:
    void FillInformation(model::CProject& project) const;

    const NewProjectValues& m_values;
    Tell m_tell;
};

} // namespace app
