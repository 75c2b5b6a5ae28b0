#pragma once
// Walks over a window for what a user sees at a glance: labels that look
// usable beside a field that is not (or the other way round), and dialog
// buttons that break the one look every dialog shares.

#include "qtkit/DialogButtons.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProxyStyle>
#include <QRect>
#include <QStringList>
#include <QWizard>

namespace guitest {

// The texts of the labels below `root` whose enabled state is not their
// field's.
inline QStringList LabelsOutOfStepWithTheirFields(const QWidget& root)
{
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->buddy() && label->isEnabled() != label->buddy()->isEnabled())
            out << label->text();
    return out;
}

// The texts of the shown labels below `root` that stand away from their
// field: a label names the field beside it (on the same line, either side)
// or right above it, not one a stretch of empty room further down.
inline QStringList LabelsAwayFromTheirFields(const QWidget& root)
{
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        const QWidget* field = label->buddy();
        if (!field || !label->isVisible() || !field->isVisible())
            continue;
        const QRect named(label->mapTo(&root, QPoint(0, 0)), label->size());
        const QRect box(field->mapTo(&root, QPoint(0, 0)), field->size());
        const bool beside = named.top() <= box.bottom() && box.top() <= named.bottom();
        const bool above = named.bottom() < box.top() && box.top() - named.bottom() <= label->fontMetrics().height() &&
                           named.left() <= box.right() && box.left() <= named.right();
        if (!beside && !above)
            out << label->text();
    }
    return out;
}

// The dialog buttons below `root` that are not the platform's standard
// buttons in their standard look: a button of a button box that is no
// standard button, or a button (also the wizard's own) whose icon is there
// when the style wants none, or missing when it wants one.
inline QStringList ButtonsOutOfStyle(QWidget& root)
{
    const bool icons = qtkit::DialogButtonsHaveIcons(root);
    QStringList out;
    const auto check = [&](QAbstractButton& button, bool standard) {
        if (!standard || button.icon().isNull() == icons)
            out << button.text();
    };
    for (QDialogButtonBox* box : root.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            check(*button, box->standardButton(button) != QDialogButtonBox::NoButton);
    if (auto* wizard = qobject_cast<QWizard*>(&root))
        for (const QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                                                  QWizard::CancelButton, QWizard::HelpButton})
            check(*wizard->button(which), true);
    return out;
}

// A style that puts icons on dialog buttons, or not, as a test asks: the
// look must follow whichever the platform chooses.
class CButtonIconStyle final : public QProxyStyle {
public:
    explicit CButtonIconStyle(bool icons) : QProxyStyle(QStringLiteral("Fusion")), m_icons(icons) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return m_icons ? 1 : 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    bool m_icons;
};

} // namespace guitest
