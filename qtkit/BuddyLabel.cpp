#include "qtkit/BuddyLabel.h"

#include <QLabel>
#include <QString>
#include <QWidget>

namespace qtkit {

QString AccessibleNameOf(const QString& labelText)
{
    QString name = labelText;
    // "&&" is a literal ampersand; a single one marks the mnemonic.
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(AccessibleNameOf(text));
    return label;
}

} // namespace qtkit
