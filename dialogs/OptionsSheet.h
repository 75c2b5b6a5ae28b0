#pragma once
// Tools > Options: the auto-execute defaults per file kind and the views'
// colours and fonts.

class QWidget;

namespace dialogs {

// Runs the sheet; true when the user pressed OK after changing the views'
// appearance, so every view re-reads its settings.
bool RunOptionsSheet(QWidget* parent);

} // namespace dialogs
