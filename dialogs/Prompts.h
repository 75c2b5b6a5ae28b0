#pragma once
// The workspace's modal questions and file choosers. Everything modal goes
// through here so that tests can answer beforehand: a queued answer is taken
// instead of showing anything, and while unattended a question nobody
// answered is refused (Cancel, nothing chosen) and counted instead of
// waiting for a person who is not there.

#include "dialogs/FileChooser.h"
#include <QString>
#include <QStringList>

#include <string_view>

class QWidget;

namespace dialogs {

enum class PromptAnswer { Ok, Yes, No, Cancel };

// A message with an OK button.
void Inform(QWidget* parent, const QString& text);
// A question with Yes, No and Cancel.
PromptAnswer AskYesNoCancel(QWidget* parent, const QString& text);

// File and folder choosers; empty when the user cancels.
QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter);
QStringList ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter);
QString ChooseFolder(QWidget* parent, const QString& startFolder);

// Turns a filter of the form "Name (*.x)|*.x|Other|*.y;*.z||" into the form
// of the Qt file dialog. "*.*" means every file, dotted or not.

// Test hooks.
class CPromptHooks final {
public:
    // Answers for the next message boxes, in order.
    static void QueueAnswer(PromptAnswer answer);
    // Paths for the next file or folder chooser, in order; an empty list
    // answers Cancel.
    static void QueueChoice(const QStringList& paths);
    // While unattended, a prompt without a queued answer is refused.
    static void SetUnattended(bool unattended);
    // The texts of the message boxes answered or refused since the last call.
    static QStringList TakeTexts();
    // Prompts refused while unattended since the last call.
    static int TakeUnanswered();
    // Forgets queued answers and counters.
    static void Reset();
};

} // namespace dialogs
