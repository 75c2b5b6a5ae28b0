/*
 * Sizes a dialog from the profile when it is set up and stores the size again when the dialog
 * finishes, both under one key built from the name.
 */
#include "qtkit/DialogSize.h"

#include "qtkit/FrameworkProfile.h"

#include <QDialog>

namespace qtkit {

namespace {

QString KeyOf(const QString& name)
{
    return QStringLiteral("Dialogs/") + name + QStringLiteral("/Size");
}

} // namespace

void RememberDialogSize(QDialog& dialog, const QString& name, QSize openingSize)
{
    const QSize stored = CFrameworkProfile::DialogSize(KeyOf(name));
    // A stored size that makes no sense (a hand-edited profile) is ignored.
    if (stored.isValid() && stored.width() < 10000 && stored.height() < 10000)
        dialog.resize(stored.expandedTo(dialog.minimumSizeHint()));
    else if (openingSize.isValid())
        dialog.resize(openingSize.expandedTo(dialog.minimumSizeHint()));
    // The dialog is also the connection's context, so the captured reference cannot outlive it.
    QObject::connect(&dialog, &QDialog::finished, &dialog,
                     [&dialog, name] { CFrameworkProfile::SetDialogSize(KeyOf(name), dialog.size()); });
}

} // namespace qtkit
