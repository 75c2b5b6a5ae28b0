#pragma once
// A user interface for document tests: answers every question with what the
// test put in, records what the document showed and asked, and keeps the work
// posted to the user-interface thread until the test (the "UI thread") runs it.

#include "app/OutputSink.h"
#include "app/PostedTasks.h"
#include "app/UserInterface.h"

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// An entry view that records what the document asked of it.
class RecordingEntryView final : public app::IEntryView {
public:
    app::EntryEditor editor;
    app::Position position;
    int activations = 0;
    int commits = 0;
    bool commitResult = true;
    bool closed = false;

    void Activate() override { ++activations; }
    bool Commit() override
    {
        ++commits;
        return commitResult;
    }
    void CloseWithoutPrompt() override { closed = true; }
};

class RecordingUserInterface final : public app::IUserInterface {
public:
    // Answers.
    bool visible = true;
    std::vector<std::u16string> files;
    std::optional<std::u16string> folder;
    std::optional<app::FileAttributes> attributes;
    std::optional<app::ScriptChoice> script;
    std::vector<app::TreeSelection> selection;
    app::SaveAnswer saveAnswer = app::SaveAnswer::Cancel;
    app::FileBehindAnswer behindAnswer = app::FileBehindAnswer::Cancel;

    // Records.
    std::vector<std::u16string> messages;
    std::vector<std::u16string> saveQuestions;
    std::vector<app::FileBehind> behindQuestions;
    int attributeDialogs = 0;
    // Which attributes dialog was asked, and for what, in order.
    std::vector<app::AttributesDialog> attributeKinds;
    std::vector<std::vector<std::u16string>> attributePaths;
    std::list<RecordingEntryView> views; // stable addresses
    std::vector<std::u16string> lastBuildPackages;
    // A value being edited in the properties grid: committed (run once) when
    // the document asks for it.
    std::function<void()> pendingPropertiesEdit;
    // For each time the project was about to close: its entry views still open.
    std::vector<int> openViewsAtClosing;

    void Post(std::function<void()> task) override { posted.Post(std::move(task)); }
    void ProcessPosted() override { posted.RunAll(); }
    bool IsMainWindowVisible() const override { return visible; }
    void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
    app::SaveAnswer AskSaveChanges(std::u16string_view title) override
    {
        saveQuestions.emplace_back(title);
        return saveAnswer;
    }
    app::FileBehindAnswer AskFileBehind(std::u16string_view, app::FileBehind what) override
    {
        behindQuestions.push_back(what);
        return behindAnswer;
    }
    std::vector<std::u16string> ChooseFiles(app::AttributesDialog, std::u16string_view, std::u16string_view) override
    {
        return files;
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return folder; }
    std::optional<app::FileAttributes> AskFileAttributes(app::AttributesDialog kind,
                                                         const std::vector<std::u16string>& paths) override
    {
        ++attributeDialogs;
        attributeKinds.push_back(kind);
        attributePaths.push_back(paths);
        return attributes;
    }
    std::optional<app::ScriptChoice> AskScript(bool, std::uint8_t) override { return script; }
    app::IEntryView* CreateEntryView(app::EntryEditor editor, app::Position position) override
    {
        RecordingEntryView& view = views.emplace_back();
        view.editor = editor;
        view.position = position;
        return &view;
    }
    void CommitPropertiesEdit() override
    {
        if (pendingPropertiesEdit)
            std::exchange(pendingPropertiesEdit, nullptr)();
    }
    void ProjectClosing() override
    {
        openViewsAtClosing.push_back(
            static_cast<int>(std::count_if(views.begin(), views.end(), [](const auto& view) { return !view.closed; })));
    }
    std::vector<app::TreeSelection> SelectedEntries() const override { return selection; }
    void RememberLastBuildPackage(std::u16string_view path) override { lastBuildPackages.emplace_back(path); }

    app::CPostedTasks posted;
};

class RecordingOutput final : public app::IOutputSink {
public:
    std::u16string text;
    void Append(std::u16string_view more) override { text += more; }
    void Clear() override { text.clear(); }
};

} // namespace testsupport
