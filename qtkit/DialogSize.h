#pragma once
// Resizable dialogs come back at the size they were left at, kept in the
// framework profile under the dialog's class name.

#include <QSize>
#include <QString>

class QDialog;

namespace qtkit {

// Restores the size now and saves it whenever the dialog closes. Without a
// stored size the dialog opens at `openingSize`, when one is given. Either
// is made large enough for the dialog's content.
void RememberDialogSize(QDialog& dialog, const QString& name, QSize openingSize = {});

} // namespace qtkit
