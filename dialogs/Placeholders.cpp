// Stand-ins for dialogs that are not written yet, so the workspace links.
// Each is removed from here when its real dialog arrives.

#include "dialogs/NewPackageWizard.h"

namespace dialogs {

std::optional<app::NewProjectValues> RunNewPackageWizard(QWidget*)
{
    return std::nullopt;
}

bool AskBuildPackageNow(QWidget*)
{
    return false;
}

} // namespace dialogs
