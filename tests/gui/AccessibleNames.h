#pragma once
// Finds the controls of a window that a screen reader could not name: every
// control a person can reach with the keyboard must carry a name of its own
// or a text that names it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace guitest {

inline bool IsNamed(const QWidget& control)
{
    if (!control.accessibleName().trimmed().isEmpty())
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(&control);
    return button && !button->text().remove(QLatin1Char('&')).trimmed().isEmpty();
}

// Class and object name of each reachable control without a name, below
// `root` (shown or to be shown with it).
inline QStringList UnnamedControls(const QWidget& root)
{
    QStringList unnamed;
    for (const QWidget* control : root.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&root) || control->focusPolicy() == Qt::NoFocus)
            continue;
        // The line edit inside a combo box or spin box is named by its owner.
        if (qobject_cast<const QComboBox*>(control->parentWidget()) ||
            qobject_cast<const QAbstractSpinBox*>(control->parentWidget()))
            continue;
        const bool control_kind =
            qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
            qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QAbstractItemView*>(control) ||
            qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
            qobject_cast<const QAbstractSpinBox*>(control);
        if (control_kind && !IsNamed(*control))
            unnamed.append(QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') +
                           control->objectName());
    }
    return unnamed;
}

} // namespace guitest
