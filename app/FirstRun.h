#pragma once
// What every start does before it reads the command line: the code page
// setting is applied, and on the first start the default project folder is
// made and the folder-name lists are seeded.

#include "app/UserInterface.h"

namespace app {

// Applies the settings that the whole process relies on (the code page).
void ApplyProcessSettings();

// Stores the documents folder + "Veltrac Packages" as the default project
// folder when none is stored yet, creating it (a failure is reported through
// `ui`, and start-up goes on).
void EnsureFirstRunDefaults(IUserInterface& ui);

} // namespace app
