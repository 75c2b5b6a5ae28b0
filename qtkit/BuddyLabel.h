#pragma once
// A label that names the control it stands beside: its mnemonic moves the
// focus there, and its text, without the mnemonic mark and the closing colon,
// becomes the control's accessible name. Screen readers on Linux read a
// control by its own name, not by the label next to it. The label is enabled
// exactly when its control is, so a field that cannot be used does not sit
// beside a label that looks as if it could.

class QLabel;
class QString;
class QWidget;

namespace qtkit {

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

// Makes `buddy` the buddy of an existing label, enabled and disabled with it,
// without naming the buddy after it (for a text that explains a control, or
// a unit behind it, rather than naming it).
void SetBuddy(QLabel& label, QWidget& buddy);

// The label text as a name: "Project Na&me:" gives "Project Name".
QString AccessibleNameOf(const QString& labelText);

} // namespace qtkit
