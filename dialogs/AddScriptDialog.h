#pragma once
// The Add Script dialog: which optional script to add, and its file.

#include "app/UserInterface.h"

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace dialogs {

// `scriptsPresent` has a bit per optional script already in the project;
// nullopt when the user cancels.
std::optional<app::ScriptChoice> RunAddScriptDialog(QWidget* parent, const std::u16string& projectFolder,
                                                    bool honeywellScanner, std::uint8_t scriptsPresent);

} // namespace dialogs
