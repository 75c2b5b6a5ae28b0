#include "qtkit/BuddyLabel.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace qtkit {

namespace {

// Watches a control and gives its label the control's enabled state. It
// lives with the label; a control that goes first leaves the label as is.
class CEnabledFollower final : public QObject {
public:
    CEnabledFollower(QLabel& label, QWidget& buddy) : QObject(&label), m_label(&label), m_buddy(&buddy)
    {
        buddy.installEventFilter(this);
        Follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Also sent when the control's state changes with its parent's.
        if (watched == m_buddy && event->type() == QEvent::EnabledChange)
            Follow();
        return false;
    }

private:
    void Follow()
    {
        if (m_buddy)
            m_label->setEnabled(m_buddy->isEnabled());
    }

    QLabel* m_label;
    QPointer<QWidget> m_buddy;
};

} // namespace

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

void SetBuddy(QLabel& label, QWidget& buddy)
{
    label.setBuddy(&buddy);
    new CEnabledFollower(label, buddy);
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    SetBuddy(*label, *buddy);
    buddy->setAccessibleName(AccessibleNameOf(text));
    return label;
}

} // namespace qtkit
