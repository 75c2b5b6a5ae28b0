#pragma once
// Context help. F1 on a control opens the help topic of the nearest window or
// page around it that names one, so every control of a dialog leads to the
// page that explains it. What's This (Shift+F1, or the "?" pointer) on a
// control shows its What's This text where it has one, else opens the same
// topic.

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
