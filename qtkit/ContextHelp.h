#pragma once
// Context help: What's This (Shift+F1, or the "?" pointer) on a control. A
// control with a What's This text of its own shows it; any other control
// opens the help topic of the nearest window or page around it that names
// one, so every control of a dialog leads to the page that explains it.

#include <QString>

#include <string_view>

class QWidget;

namespace qtkit {

// Names the help topic of `widget` and everything inside it.
void SetHelpTopic(QWidget& widget, std::u16string_view topic);
// The topic named for `widget` or the nearest widget around it; empty when
// none is.
QString HelpTopicOf(const QWidget* widget);

} // namespace qtkit
