#pragma once
// The small modal questions of the workspace: message boxes, the folder
// chooser and the program chooser. Tests answer them through TestAnswers
// instead of a person, so no nested event loop waits for a click.

#include <QString>

#include <functional>

class QWidget;

namespace dialogs {

enum class MessageIcon { Information, Warning, Error };

// A message with an OK button.
void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon);
// A question with Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);
// A folder of the file system; empty when the user cancels.
QString ChooseFolder(QWidget* parent, const QString& title, const QString& startFolder);
// An executable file; empty when the user cancels.
QString ChooseProgram(QWidget* parent, const QString& title);

// While set, every question above goes to these functions instead of the
// screen. A missing function answers OK / No / cancel.
struct TestAnswers {
    std::function<void(const QString& text, MessageIcon icon)> message;
    std::function<bool(const QString& text)> yesNo;
    std::function<QString(const QString& startFolder)> folder;
    std::function<QString()> program;
};
// The caller keeps `answers` alive until it sets null again.
void SetTestAnswers(const TestAnswers* answers);

} // namespace dialogs
