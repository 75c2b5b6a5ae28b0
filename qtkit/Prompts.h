#pragma once
// Every small modal question of the program: message boxes, questions and
// the file, folder and program choosers. They all go through here so that
// tests answer them beforehand through CPromptHooks: a queued answer is taken
// instead of showing anything, what was asked is recorded, and while
// unattended a prompt nobody answered is refused (Cancel, nothing chosen)
// and counted instead of waiting for a person who is not there.

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

class QMessageBox;
class QWidget;

namespace qtkit {

// None: a plain box with only the text, for messages that ask for no icon.
enum class MessageIcon { Information, Warning, Error, None };
enum class PromptAnswer { Ok, Yes, No, Cancel, Reload, Overwrite };

// A message in a box titled with the program's name, with an OK button. The
// texts of every box are shown as they are, never read as markup: they may
// carry a path or an address from outside.
void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon);
// Makes `box` at least as wide as its title, which a window manager would
// otherwise cut; every box of this file gets it.
void KeepRoomForTitle(QMessageBox& box);
// A question with Yes and No; true for Yes. Enter gives `defaultAnswer`
// (Yes or No): a question whose Yes destroys something defaults to No.
bool AskYesNo(QWidget* parent, const QString& text, PromptAnswer defaultAnswer = PromptAnswer::Yes);
// A question with Yes, No and Cancel, Yes the default.
PromptAnswer AskYesNoCancel(QWidget* parent, const QString& text);
// A warning about a file another program changed: Reload (only when
// `canReload`), Overwrite and Cancel, Cancel the default, since the other
// two each lose someone's changes.
PromptAnswer AskReloadOverwriteCancel(QWidget* parent, const QString& text, bool canReload);

// File, folder and program choosers; empty when the user cancels. `filter`
// is in the form of the Qt file dialog (see QtFileFilter); `start` is the
// folder or file the chooser opens at.
QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter, const QString& start = {});
// Shortcuts and links are returned as themselves, not their targets.
QStringList ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter, const QString& start = {});
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);
// A file to write, new or not; the chooser itself asks before one is replaced.
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& start = {});
// An executable file, any name.
QString ChooseProgram(QWidget* parent, const QString& title);
// An existing script file (".cmd"), starting at `start`.
QString ChooseScriptFile(QWidget* parent, const QString& start);

// "Script Files (*.cmd)|*.cmd|All Files (*.*)|*.*||" becomes
// "Script Files (*.cmd);;All Files (*)": "*.*" means every file, also one
// without an extension.
QString QtFileFilter(std::u16string_view filter);

enum class PromptKind { Message, Question, OpenFile, OpenFiles, Folder, SaveFile };

// One prompt as the test hooks saw it.
struct CShownPrompt {
    PromptKind kind = PromptKind::Message;
    QString text;                                // the message or question; a chooser's title
    MessageIcon icon = MessageIcon::Information; // messages only
    QString filter;                              // file choosers only
    QString start;                               // choosers only
};

// Test hooks.
class CPromptHooks final {
public:
    // Answers for the next message boxes and questions, in order. A message
    // box takes only an Ok, so a message before a question does not use up
    // the question's answer.
    static void QueueAnswer(PromptAnswer answer);
    // Paths for the next file, folder or program chooser, in order; an empty
    // list answers Cancel.
    static void QueueChoice(const QStringList& paths);
    // While unattended, a prompt without a queued answer is refused.
    static void SetUnattended(bool unattended);
    // The prompts answered or refused since the last call to a Take function.
    static std::vector<CShownPrompt> TakeShown();
    // The same, only the texts of the message boxes and questions.
    static QStringList TakeTexts();
    // Prompts refused while unattended since the last call.
    static int TakeUnanswered();
    // Forgets queued answers, records and counters; keeps unattended.
    static void Reset();
};

} // namespace qtkit
