#pragma once
// The file attributes dialog and the Android one, asked when files, a folder
// or Android applications are added.

#include "app/FileAttributes.h"
#include "app/UserInterface.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace dialogs {

// Runs the dialog `kind` for `paths` (the chosen folder for a folder);
// nullopt when the user cancels.
std::optional<app::FileAttributes> RunFileAttributesDialog(QWidget* parent, app::AttributesDialog kind,
                                                           const std::vector<std::u16string>& paths);

} // namespace dialogs
