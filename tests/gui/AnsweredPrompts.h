#pragma once
// The prompts of a widget test: answered from the queue of
// dialogs::CPromptHooks and recorded; a prompt nobody queued an answer for is
// refused (No, Cancel, nothing chosen), never shown, so no test waits for a
// click.

#include "dialogs/Prompts.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace guitest {

class CAnsweredPrompts final {
public:
    CAnsweredPrompts()
    {
        dialogs::CPromptHooks::Reset();
        dialogs::CPromptHooks::SetUnattended(true);
    }
    ~CAnsweredPrompts()
    {
        dialogs::CPromptHooks::Reset();
        dialogs::CPromptHooks::SetUnattended(false);
    }
    CAnsweredPrompts(const CAnsweredPrompts&) = delete;
    CAnsweredPrompts& operator=(const CAnsweredPrompts&) = delete;

    // Answers for the next questions, in order: true for Yes.
    void AnswerYesNo(std::initializer_list<bool> answers)
    {
        for (const bool yes : answers)
            dialogs::CPromptHooks::QueueAnswer(yes ? dialogs::PromptAnswer::Yes : dialogs::PromptAnswer::No);
    }
    // What the next chooser picks; an empty list cancels it.
    void Choose(const QStringList& paths) { dialogs::CPromptHooks::QueueChoice(paths); }

    // What was shown since the start or the last Forget.
    const std::vector<QString>& Messages() { return Collected().messages; }
    const std::vector<dialogs::MessageIcon>& Icons() { return Collected().icons; }
    const std::vector<QString>& Questions() { return Collected().questions; }
    const std::vector<dialogs::CShownPrompt>& Choosers() { return Collected().choosers; }
    void Forget()
    {
        dialogs::CPromptHooks::TakeShown();
        m_shown = Shown();
    }

private:
    struct Shown {
        std::vector<QString> messages;
        std::vector<dialogs::MessageIcon> icons;
        std::vector<QString> questions;
        std::vector<dialogs::CShownPrompt> choosers;
    };

    const Shown& Collected()
    {
        for (dialogs::CShownPrompt& shown : dialogs::CPromptHooks::TakeShown()) {
            switch (shown.kind) {
            case dialogs::PromptKind::Message:
                m_shown.messages.push_back(shown.text);
                m_shown.icons.push_back(shown.icon);
                break;
            case dialogs::PromptKind::Question: m_shown.questions.push_back(shown.text); break;
            case dialogs::PromptKind::OpenFile:
            case dialogs::PromptKind::OpenFiles:
            case dialogs::PromptKind::Folder: m_shown.choosers.push_back(std::move(shown)); break;
            }
        }
        return m_shown;
    }

    Shown m_shown;
};

} // namespace guitest
