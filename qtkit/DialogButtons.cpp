/*
 * Gives a wizard's navigation buttons the icons a dialog's button box would show: it asks the
 * style whether dialog buttons carry icons, then walks a table that pairs each button with a
 * standard icon.
 */
#include "qtkit/DialogButtons.h"

#include <QAbstractButton>
#include <QStyle>
#include <QWizard>

namespace qtkit {

namespace {

struct WizardButtonIcon {
    QWizard::WizardButton button;
    QStyle::StandardPixmap icon;
};

// Finish ends the wizard as OK ends a dialog, and takes its icon.
constexpr WizardButtonIcon kWizardIcons[] = {
    {QWizard::BackButton, QStyle::SP_ArrowBack},        {QWizard::NextButton, QStyle::SP_ArrowForward},
    {QWizard::FinishButton, QStyle::SP_DialogOkButton}, {QWizard::CancelButton, QStyle::SP_DialogCancelButton},
    {QWizard::HelpButton, QStyle::SP_DialogHelpButton},
};

} // namespace

bool DialogButtonsHaveIcons(const QWidget& widget)
{
    return widget.style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, &widget) != 0;
}

void UseStandardButtonLook(QWizard& wizard)
{
    const bool icons = DialogButtonsHaveIcons(wizard);
    for (const WizardButtonIcon& item : kWizardIcons) {
        QAbstractButton* button = wizard.button(item.button);
        // An empty QIcon removes whatever icon the button had, so a repeated call under a style
        // that wants none leaves the buttons plain.
        button->setIcon(icons ? wizard.style()->standardIcon(item.icon, nullptr, &wizard) : QIcon());
    }
}

} // namespace qtkit
