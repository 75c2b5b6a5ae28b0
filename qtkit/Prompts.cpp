/*
 * Puts messages, questions and file choosers to the user, unless a hook answers in the user's
 * place. The functions that open a dialog first ask HookedAnswer or HookedChoice: a value from
 * there ends the call, and nullopt leads on to a Qt dialog that blocks until it is closed.
 * CPromptHooks fills the two queues, one for answers and one for chosen paths, and reads back what
 * was asked. All of this lives in one HookState shared by the whole program, so whatever one
 * caller leaves queued meets the next prompt.
 */
#include "qtkit/Prompts.h"

#include "qtkit/QtText.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <deque>
#include <optional>
#include <utility>

namespace qtkit {

namespace {

// `shown` records only prompts the hooks dealt with; a dialog put to a person is not in it.
// `unanswered` counts those refused for want of a fitting queued answer.
struct HookState {
    std::deque<PromptAnswer> answers;
    std::deque<QStringList> choices;
    std::vector<CShownPrompt> shown;
    bool unattended = false;
    int unanswered = 0;
};

HookState& Hooks()
{
    static HookState state;
    return state;
}

QString Caption()
{
    return ToQString(res::DocumentStringPart(res::DOC_WINDOW_TITLE));
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: return QMessageBox::NoIcon;
    // Information leaves the switch for the return below, which also gives a value outside the
    // enum an icon.
    case MessageIcon::Information: break;
    }
    return QMessageBox::Information;
}

// A message box has only OK to press: it takes a queued Ok, and leaves a Yes
// or No that waits for a question after it.
bool TakesAnswer(PromptKind kind, PromptAnswer answer)
{
    return kind != PromptKind::Message || answer == PromptAnswer::Ok;
}

// The queued answer, the refusal while unattended, or nothing: ask a person.
std::optional<PromptAnswer> HookedAnswer(PromptKind kind, const QString& text, MessageIcon icon)
{
    HookState& hooks = Hooks();
    // Only the front is looked at: with Yes and then Ok queued, a message takes neither, and the
    // Yes stays for the next question. A question takes whatever is in front.
    if (!hooks.answers.empty() && TakesAnswer(kind, hooks.answers.front())) {
        hooks.shown.push_back({kind, text, icon, {}, {}});
        const PromptAnswer answer = hooks.answers.front();
        hooks.answers.pop_front();
        return answer;
    }
    if (hooks.unattended) {
        hooks.shown.push_back({kind, text, icon, {}, {}});
        ++hooks.unanswered;
        // AskYesNo reads this as a no, and ShowMessage simply returns.
        return PromptAnswer::Cancel;
    }
    return std::nullopt;
}

std::optional<QStringList> HookedChoice(PromptKind kind, const QString& title, const QString& filter,
                                        const QString& start)
{
    // The queue does not know kinds: the front choice goes to whichever chooser comes next.
    HookState& hooks = Hooks();
    // The title goes where a message has its text, which is why TakeTexts has to sort by kind.
    const CShownPrompt shown{kind, title, MessageIcon::Information, filter, start};
    if (!hooks.choices.empty()) {
        hooks.shown.push_back(shown);
        // An empty list queued on purpose plays a cancelled chooser and is not counted as
        // unanswered.
        QStringList paths = hooks.choices.front();
        hooks.choices.pop_front();
        return paths;
    }
    if (hooks.unattended) {
        hooks.shown.push_back(shown);
        ++hooks.unanswered;
        // An optional that holds an empty list, meaning "cancelled"; nullopt would open the real
        // dialog.
        return QStringList();
    }
    return std::nullopt;
}

QString FirstOf(const QStringList& paths)
{
    // The empty string is also what Qt's choosers return on cancel.
    return paths.isEmpty() ? QString() : paths.front();
}

// Turns "*.cmd;*.*" into "*.cmd *". Qt separates patterns by spaces, and "*.*" taken literally
// would miss names without a dot.
QString QtPatterns(QString patterns)
{
    patterns.replace(u';', u' ');
    QStringList list = patterns.split(u' ', Qt::SkipEmptyParts);
    for (QString& pattern : list)
        if (pattern == u"*.*")
            pattern = QStringLiteral("*");
    return list.join(u' ');
}

} // namespace

// Widens the box to its title by adding a last row of no height across all columns: a title 300
// pixels wide asks for 440. The title must be set before the call, as it is measured here.
void KeepRoomForTitle(QMessageBox& box)
{
    // The frame's icon and buttons stand beside the title as well.
    constexpr int kFrameAroundTitle = 140;
    // Relies on QMessageBox laying itself out in a grid; with another layout the box just keeps
    // its own width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kFrameAroundTitle;
    // The grid takes ownership of the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon)
{
    if (HookedAnswer(PromptKind::Message, text, icon))
        return;
    QMessageBox box(BoxIcon(icon), Caption(), text, QMessageBox::Ok, parent);
    // Otherwise Qt guesses the format, and a text that looks like HTML would lose its tags instead
    // of showing them.
    box.setTextFormat(Qt::PlainText);
    KeepRoomForTitle(box);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& text, PromptAnswer defaultAnswer)
{
    // Anything but Yes counts as no, Ok and Cancel included. The default answer plays no part when
    // a hook replies.
    if (const auto answer = HookedAnswer(PromptKind::Question, text, MessageIcon::Information))
        return *answer == PromptAnswer::Yes;
    QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    KeepRoomForTitle(box);
    // Yes is the default button for every value other than No.
    box.setDefaultButton(defaultAnswer == PromptAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    // Escape counts as No, since Qt takes a box's only button with the No role as its escape
    // button.
    return box.exec() == QMessageBox::Yes;
}

PromptAnswer AskYesNoCancel(QWidget* parent, const QString& text)
{
    if (const auto answer = HookedAnswer(PromptKind::Question, text, MessageIcon::Information))
        return *answer;
    QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    box.setTextFormat(Qt::PlainText);
    KeepRoomForTitle(box);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    // Covers the Cancel button and a box closed by Escape or its frame.
    default: return PromptAnswer::Cancel;
    }
}

PromptAnswer AskReloadOverwriteCancel(QWidget* parent, const QString& text, bool canReload)
{
    if (const auto answer = HookedAnswer(PromptKind::Question, text, MessageIcon::Warning))
        return *answer;
    QMessageBox box(QMessageBox::Warning, Caption(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    KeepRoomForTitle(box);
    // Without a version to reload there are two buttons, and the other one reads "save again" but
    // still returns Overwrite.
    QPushButton* reload =
        canReload ? box.addButton(LoadText(res::IDS_BUTTON_RELOAD), QMessageBox::AcceptRole) : nullptr;
    QPushButton* overwrite = box.addButton(LoadText(canReload ? res::IDS_BUTTON_OVERWRITE : res::IDS_BUTTON_SAVE_AGAIN),
                                           QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter and Escape both land on the choice that changes nothing.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    // The result of exec identifies standard buttons only; for added ones clickedButton has to be
    // asked.
    box.exec();
    // Without the first test, a missing reload button and no clicked button would be equal as two
    // null pointers.
    if (reload && box.clickedButton() == reload)
        return PromptAnswer::Reload;
    if (box.clickedButton() == overwrite)
        return PromptAnswer::Overwrite;
    return PromptAnswer::Cancel;
}

QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter, const QString& start)
{
    if (const auto paths = HookedChoice(PromptKind::OpenFile, title, filter, start))
        return FirstOf(*paths);
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QStringList ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter, const QString& start)
{
    if (const auto paths = HookedChoice(PromptKind::OpenFiles, title, filter, start))
        return *paths;
    // A picked link is returned under its own path, not that of its target.
    return QFileDialog::getOpenFileNames(parent, title, start, filter, nullptr, QFileDialog::DontResolveSymlinks);
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    // Folders have no filter, so an empty one is recorded.
    if (const auto paths = HookedChoice(PromptKind::Folder, title, QString(), start))
        return FirstOf(*paths);
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& start)
{
    if (const auto paths = HookedChoice(PromptKind::SaveFile, title, filter, start))
        return FirstOf(*paths);
    // Qt's dialog itself asks before an existing file is chosen; a queued path comes back without
    // that question.
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

QString ChooseProgram(QWidget* parent, const QString& title)
{
    // An empty filter offers every file.
    return ChooseOpenFile(parent, title, QString());
}

QString ChooseScriptFile(QWidget* parent, const QString& start)
{
    const std::u16string filter = res::FormatString(res::IDS_FILTER_SCRIPTS, u".cmd", u".cmd");
    // Since this goes through ChooseOpenFile, the hooks record it as PromptKind::OpenFile.
    return ChooseOpenFile(parent, LoadText(res::IDS_SELECT_SCRIPT), QtFileFilter(filter), start);
}

// Turns name and pattern pairs split by bars into Qt's form: "Scripts (*.cmd)|*.cmd|All
// files|*.*|" becomes "Scripts (*.cmd);;All files (*)".
QString QtFileFilter(std::u16string_view filter)
{
    const QStringList parts = ToQString(filter).split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // A last name without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The last bracket, so "Files (old) (*.x)" keeps "Files (old)" and loses only its pattern,
        // which is added anew below.
        const qsizetype open = name.lastIndexOf(u'(');
        if (open >= 0)
            name = name.left(open).trimmed();
        filters << name + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

void CPromptHooks::QueueAnswer(PromptAnswer answer)
{
    Hooks().answers.push_back(answer);
}

void CPromptHooks::QueueChoice(const QStringList& paths)
{
    // One list serves one chooser; those that return a single path use its first entry.
    Hooks().choices.push_back(paths);
}

void CPromptHooks::SetUnattended(bool unattended)
{
    // Queued answers still go first; the flag decides only what happens once none fits.
    Hooks().unattended = unattended;
}

std::vector<CShownPrompt> CPromptHooks::TakeShown()
{
    // Hands over the record and leaves it empty, so a second call returns just what came in
    // between.
    return std::exchange(Hooks().shown, {});
}

QStringList CPromptHooks::TakeTexts()
{
    QStringList texts;
    // Empties the whole record: chooser entries are dropped here, not kept for a later TakeShown.
    for (const CShownPrompt& shown : TakeShown())
        if (shown.kind == PromptKind::Message || shown.kind == PromptKind::Question)
            texts.append(shown.text);
    return texts;
}

int CPromptHooks::TakeUnanswered()
{
    return std::exchange(Hooks().unanswered, 0);
}

void CPromptHooks::Reset()
{
    // The flag survives the reset; otherwise the next prompt of an unattended run would open a
    // dialog and wait.
    const bool unattended = Hooks().unattended;
    Hooks() = HookState();
    Hooks().unattended = unattended;
}

} // namespace qtkit
