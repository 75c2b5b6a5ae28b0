#pragma once
// What the widget tests of the workspace share: a document on a small project
// in a fresh folder, and the questions of the workspace answered and recorded
// instead of shown.

#include "app/CrateloomDoc.h"
#include "app/RecordingUserInterface.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AnsweredPrompts.h"
#include "views/entries/EntryEditor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <stdexcept>

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace guitest {

// The recording user interface, except that entries open in the real editors,
// as the main window makes them (without the window around them).
class CEditorUserInterface final : public app::IUserInterface {
public:
    testsupport::RecordingUserInterface recorded;
    app::CCrateloomDoc* document = nullptr;
    std::list<std::unique_ptr<views::CEntryEditor>> editors;
    int closeRequests = 0;

    void Post(std::function<void()> task) override { recorded.Post(std::move(task)); }
    void ProcessPosted() override { recorded.ProcessPosted(); }
    bool IsMainWindowVisible() const override { return recorded.IsMainWindowVisible(); }
    void ShowMessage(std::u16string_view text) override { recorded.ShowMessage(text); }
    app::SaveAnswer AskSaveChanges(std::u16string_view title) override { return recorded.AskSaveChanges(title); }
    app::FileBehindAnswer AskFileBehind(std::u16string_view path, app::FileBehind what) override
    {
        return recorded.AskFileBehind(path, what);
    }
    std::vector<std::u16string> ChooseFiles(app::AttributesDialog command, std::u16string_view title,
                                            std::u16string_view filter) override
    {
        return recorded.ChooseFiles(command, title, filter);
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view start) override
    {
        return recorded.ChooseFolder(start);
    }
    std::optional<app::FileAttributes> AskFileAttributes(app::AttributesDialog dialog,
                                                         const std::vector<std::u16string>& paths) override
    {
        return recorded.AskFileAttributes(dialog, paths);
    }
    std::optional<app::ScriptChoice> AskScript(bool honeywell, std::uint8_t present) override
    {
        return recorded.AskScript(honeywell, present);
    }
    app::IEntryView* CreateEntryView(app::EntryEditor editor, app::Position position) override
    {
        views::CEntryEditor* made = views::MakeEntryEditor(editor, *document, position, nullptr);
        if (!made)
            return nullptr;
        editors.emplace_back(made);
        // The window closes at once, as the main window's does.
        QObject::connect(made, &views::CEntryEditor::closeRequested, made, [this, made] {
            ++closeRequests;
            if (made->QueryClose())
                made->hide();
        });
        made->show();
        return made;
    }
    void CommitPropertiesEdit() override {}
    std::vector<app::TreeSelection> SelectedEntries() const override { return recorded.SelectedEntries(); }
    void RememberLastBuildPackage(std::u16string_view path) override { recorded.RememberLastBuildPackage(path); }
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
        ui.document = &document;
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

    // The editors go before the document they observe.
    void TearDown() override { ui.editors.clear(); }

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
    // The document's entries, by their place in the list.
    app::Position Entry(std::size_t index) const
    {
        return std::next(document.Project().Files.begin(), static_cast<std::ptrdiff_t>(index));
    }
    // Opens the entry's editor as the document does.
    template <typename Editor>
    Editor& OpenEditor(std::size_t index)
    {
        document.OpenEntryView(Entry(index));
        auto* editor = dynamic_cast<Editor*>(ui.editors.back().get());
        if (!editor)
            throw std::runtime_error("no editor of that kind was made");
        return *editor;
    }

    CEditorUserInterface ui;
    testsupport::RecordingOutput output;
    app::CCrateloomDoc document{ui, output};
    CAnsweredPrompts answers;
};

} // namespace guitest
