// Stand-ins for dialogs that are not written yet, so the workspace links.
// Each is removed from here when its real dialog arrives.

#include "dialogs/AddScriptDialog.h"
#include "dialogs/FileAttributesDialog.h"
#include "dialogs/NewPackageWizard.h"
#include "dialogs/OptionsSheet.h"

namespace dialogs {

std::optional<app::FileAttributes> RunFileAttributesDialog(QWidget*, app::AttributesDialog,
                                                           const std::vector<std::u16string>&)
{
    return std::nullopt;
}

std::optional<app::ScriptChoice> RunAddScriptDialog(QWidget*, const std::u16string&, bool, std::uint8_t)
{
    return std::nullopt;
}

bool RunOptionsSheet(QWidget*)
{
    return false;
}

std::optional<app::NewProjectValues> RunNewPackageWizard(QWidget*)
{
    return std::nullopt;
}

bool AskBuildPackageNow(QWidget*)
{
    return false;
}

} // namespace dialogs
