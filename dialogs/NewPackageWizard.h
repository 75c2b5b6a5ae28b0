#pragma once
// The New Package Wizard, the only way a project comes into being, and the
// one-time dialog that follows a new project.

#include "app/NewProjectValues.h"

#include <optional>

class QWidget;

namespace dialogs {

// Runs the wizard. On Finish returns the values for the document's
// CreateFromWizard; on Cancel removes what the wizard created on disk and
// returns nullopt.
std::optional<app::NewProjectValues> RunNewPackageWizard(QWidget* parent);

// The success dialog shown once after a new project was created; true when
// the user chose "Build Package Now".
bool AskBuildPackageNow(QWidget* parent);

} // namespace dialogs
