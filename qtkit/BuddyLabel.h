#pragma once
// A label that names the control it stands beside: its mnemonic moves the
// focus there, and its text, without the mnemonic mark and the closing colon,
// becomes the control's accessible name. Screen readers on Linux read a
// control by its own name, not by the label next to it.

class QLabel;
class QString;
class QWidget;

namespace qtkit {

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

// The label text as a name: "Project Na&me:" gives "Project Name".
QString AccessibleNameOf(const QString& labelText);

} // namespace qtkit
