#pragma once
// What the widget tests of the workspace share: a document on a small project
// in a fresh folder, and the questions of the workspace answered and recorded
// instead of shown.

#include "app/CrateloomDoc.h"
#include "app/RecordingUserInterface.h"
#include "dialogs/Questions.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace guitest {

// Records every message and answers every question as told.
class CAnsweredQuestions final {
public:
    CAnsweredQuestions()
    {
        m_answers.message = [this](const QString& text, dialogs::MessageIcon icon) {
            messages.push_back(text);
            icons.push_back(icon);
        };
        m_answers.yesNo = [this](const QString& text) {
            questions.push_back(text);
            return yes;
        };
        m_answers.folder = [this](const QString&) { return folder; };
        m_answers.program = [this] { return program; };
        dialogs::SetTestAnswers(&m_answers);
    }
    ~CAnsweredQuestions() { dialogs::SetTestAnswers(nullptr); }
    CAnsweredQuestions(const CAnsweredQuestions&) = delete;
    CAnsweredQuestions& operator=(const CAnsweredQuestions&) = delete;

    bool yes = false;
    QString folder;
    QString program;
    std::vector<QString> messages;
    std::vector<dialogs::MessageIcon> icons;
    std::vector<QString> questions;

private:
    dialogs::TestAnswers m_answers;
};

// Runs the work queued for the user-interface thread (messages shown after a
// commit, for one).
inline void RunQueuedWork()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// A project "Demo" in a folder of its own, opened in a document.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("workspace");
        projectPath = folder / "Demo.vtp";
        project.Name = std::u16string_view(u"Demo");
        project.File = std::u16string_view(u"Demo.pcg");
        project.BuildDir = platform::FromFsPath(folder / "checked/");
        project.WrapDir = platform::FromFsPath(folder / "built/");
        project.Osver = std::u16string_view(u"5.0-6.0");
        project.Platform = std::u16string_view(u"PPC");
        project.PlatformType = 4;
        project.Processor = std::u16string_view(u"ALL");
        project.ProcessorType = 1;
    }

    // Writes `project` and opens it.
    void OpenProject()
    {
        ASSERT_TRUE(model::WriteProjectFile(projectPath, project));
        ASSERT_TRUE(document.Open(platform::FromFsPath(projectPath)));
    }

    // The project as a fresh read of its file holds it.
    model::CProject SavedProject() const
    {
        model::CProject saved;
        model::ReadProjectFile(projectPath, saved);
        return saved;
    }

    std::filesystem::path folder;
    std::filesystem::path projectPath;
    model::CProject project;
    testsupport::RecordingUserInterface ui;
    testsupport::RecordingOutput output;
    app::CCrateloomDoc document{ui, output};
    CAnsweredQuestions answers;
};

} // namespace guitest
