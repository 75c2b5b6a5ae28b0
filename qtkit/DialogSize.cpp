#include "qtkit/DialogSize.h"

#include <QDialog>
#include <QSettings>

namespace qtkit {

namespace {

QString KeyOf(const QString& name)
{
    return QStringLiteral("Dialogs/") + name + QStringLiteral("/Size");
}

} // namespace

void RememberDialogSize(QDialog& dialog, const QString& name)
{
    const QSettings profile(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"));
    const QSize stored = profile.value(KeyOf(name)).toSize();
    // A stored size that makes no sense (a hand-edited profile) is ignored.
    if (stored.isValid() && stored.width() < 10000 && stored.height() < 10000)
        dialog.resize(stored.expandedTo(dialog.minimumSizeHint()));
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, name] {
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).setValue(KeyOf(name), dialog.size());
    });
}

} // namespace qtkit
