#pragma once
// One look for the buttons of every dialog: the platform's standard buttons,
// with the standard icons exactly when the style puts icons on dialog
// buttons. Dialogs get theirs from QDialogButtonBox, which asks the style by
// itself; the wizard makes its own buttons and is given the same look here.

class QWidget;
class QWizard;

namespace qtkit {

// The style's answer, for the dialog `widget` belongs to.
bool DialogButtonsHaveIcons(const QWidget& widget);

// Back, Next, Finish, Cancel and Help with the standard icons of their roles
// when the style wants icons, plain otherwise.
void UseStandardButtonLook(QWizard& wizard);

} // namespace qtkit
