#pragma once
// What every start does before it reads the command line: the code page
// setting is applied, and on the first start the default project folder is
// made and the folder-name lists are seeded.

#include <optional>
#include <string>

namespace app {

// Applies the settings that the whole process relies on (the code page), and
// sends a message that could not be filled in to the log.
void ApplyProcessSettings();

// Stores the documents folder + "Veltrac Packages" as the default project
// folder when none is stored yet, creating it. Returns "Error creating
// directory\n%s" when the folder could not be made; start-up goes on, and the
// caller shows the text once it can (a message box once the main window is
// visible, standard error in batch mode).
std::optional<std::u16string> EnsureFirstRunDefaults();

// "The settings file FILE cannot be read: REASON. ..." when a settings file
// is there and cannot be read (its settings then read as absent); nothing
// when every one can. Batch mode says it on standard error, the window in a
// message once it is visible.
std::optional<std::u16string> UnreadableSettingsText();

// What the desktop program's start does before the window: the data
// folders, the first start's defaults; the texts of what went wrong (an
// unreadable settings file, a folder that could not be made), for a message
// once the window is visible.
std::optional<std::u16string> PrepareDesktopStart();

} // namespace app
