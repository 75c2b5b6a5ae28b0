#pragma once
// The dialogs' message box: the program's title, the text and an OK button.

#include <QString>

#include <functional>

class QWidget;

namespace dialogs {

void ShowMessage(QWidget* parent, const QString& text);

// Tests receive the text instead of a modal box; an empty function restores
// the box.
void SetMessageHookForTests(std::function<void(const QString&)> hook);

} // namespace dialogs
