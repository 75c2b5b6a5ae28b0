#pragma once
// The prompts of a widget test: answered from the queue of
// qtkit::CPromptHooks and recorded; a prompt nobody queued an answer for is
// refused (No, Cancel, nothing chosen), never shown, so no test waits for a
// click.

#include "qtkit/Prompts.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace guitest {

class CAnsweredPrompts final {
public:
    CAnsweredPrompts()
    {
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(true);
    }
    ~CAnsweredPrompts()
    {
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(false);
    }
    CAnsweredPrompts(const CAnsweredPrompts&) = delete;
    CAnsweredPrompts& operator=(const CAnsweredPrompts&) = delete;

    // Answers for the next questions, in order: true for Yes.
    void AnswerYesNo(std::initializer_list<bool> answers)
    {
        for (const bool yes : answers)
            qtkit::CPromptHooks::QueueAnswer(yes ? qtkit::PromptAnswer::Yes : qtkit::PromptAnswer::No);
    }
    // What the next chooser picks; an empty list cancels it.
    void Choose(const QStringList& paths) { qtkit::CPromptHooks::QueueChoice(paths); }

    // What was shown since the start or the last Forget.
    const std::vector<QString>& Messages() { return Collected().messages; }
    const std::vector<qtkit::MessageIcon>& Icons() { return Collected().icons; }
    const std::vector<QString>& Questions() { return Collected().questions; }
    const std::vector<qtkit::CShownPrompt>& Choosers() { return Collected().choosers; }
    void Forget()
    {
        qtkit::CPromptHooks::TakeShown();
        m_shown = Shown();
    }

private:
    struct Shown {
        std::vector<QString> messages;
        std::vector<qtkit::MessageIcon> icons;
        std::vector<QString> questions;
        std::vector<qtkit::CShownPrompt> choosers;
    };

    const Shown& Collected()
    {
        for (qtkit::CShownPrompt& shown : qtkit::CPromptHooks::TakeShown()) {
            switch (shown.kind) {
            case qtkit::PromptKind::Message:
                m_shown.messages.push_back(shown.text);
                m_shown.icons.push_back(shown.icon);
                break;
            case qtkit::PromptKind::Question: m_shown.questions.push_back(shown.text); break;
            case qtkit::PromptKind::OpenFile:
            case qtkit::PromptKind::OpenFiles:
            case qtkit::PromptKind::Folder:
            case qtkit::PromptKind::SaveFile: m_shown.choosers.push_back(std::move(shown)); break;
            }
        }
        return m_shown;
    }

    Shown m_shown;
};

} // namespace guitest
