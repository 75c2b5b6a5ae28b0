#pragma once
// Resizable dialogs come back at the size they were left at, kept in the
// framework profile under the dialog's class name.

#include <QString>

class QDialog;

namespace qtkit {

// Restores the size now and saves it whenever the dialog closes.
void RememberDialogSize(QDialog& dialog, const QString& name);

} // namespace qtkit
