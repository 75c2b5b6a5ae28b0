#include "dialogs/Prompts.h"

#include "res/StringTable.h"

#include <QFileDialog>
#include <QMessageBox>

#include <deque>
#include <optional>
#include <utility>

namespace dialogs {

namespace {

struct HookState {
    std::deque<PromptAnswer> answers;
    std::deque<QStringList> choices;
    QStringList texts;
    bool unattended = false;
    int unanswered = 0;
};

HookState& Hooks()
{
    static HookState state;
    return state;
}

QString FromUtf16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Caption()
{
    return FromUtf16(res::DocumentStringPart(res::DOC_WINDOW_TITLE));
}

// The queued answer, the refusal while unattended, or nothing: ask a person.
std::optional<PromptAnswer> HookedAnswer(const QString& text)
{
    HookState& hooks = Hooks();
    if (!hooks.answers.empty()) {
        hooks.texts.append(text);
        const PromptAnswer answer = hooks.answers.front();
        hooks.answers.pop_front();
        return answer;
    }
    if (hooks.unattended) {
        hooks.texts.append(text);
        ++hooks.unanswered;
        return PromptAnswer::Cancel;
    }
    return std::nullopt;
}

std::optional<QStringList> HookedChoice()
{
    HookState& hooks = Hooks();
    if (!hooks.choices.empty()) {
        QStringList paths = hooks.choices.front();
        hooks.choices.pop_front();
        return paths;
    }
    if (hooks.unattended) {
        ++hooks.unanswered;
        return QStringList();
    }
    return std::nullopt;
}

} // namespace

void Inform(QWidget* parent, const QString& text)
{
    if (HookedAnswer(text))
        return;
    QMessageBox::information(parent, Caption(), text);
}

PromptAnswer AskYesNoCancel(QWidget* parent, const QString& text)
{
    if (const auto answer = HookedAnswer(text))
        return *answer;
    const auto button = QMessageBox::question(parent, Caption(), text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Yes);
    switch (button) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return PromptAnswer::Cancel;
    }
}

QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (const auto paths = HookedChoice())
        return paths->isEmpty() ? QString() : paths->front();
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QStringList ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter)
{
    if (const auto paths = HookedChoice())
        return *paths;
    // Shortcuts and links are returned as themselves, not their targets.
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter, nullptr,
                                         QFileDialog::DontResolveSymlinks);
}

QString ChooseFolder(QWidget* parent, const QString& startFolder)
{
    if (const auto paths = HookedChoice())
        return paths->isEmpty() ? QString() : paths->front();
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder);
}

// QtFileFilter lives with the file chooser.

void CPromptHooks::QueueAnswer(PromptAnswer answer)
{
    Hooks().answers.push_back(answer);
}

void CPromptHooks::QueueChoice(const QStringList& paths)
{
    Hooks().choices.push_back(paths);
}

void CPromptHooks::SetUnattended(bool unattended)
{
    Hooks().unattended = unattended;
}

QStringList CPromptHooks::TakeTexts()
{
    return std::exchange(Hooks().texts, QStringList());
}

int CPromptHooks::TakeUnanswered()
{
    return std::exchange(Hooks().unanswered, 0);
}

void CPromptHooks::Reset()
{
    const bool unattended = Hooks().unattended;
    Hooks() = HookState();
    Hooks().unattended = unattended;
}

} // namespace dialogs
