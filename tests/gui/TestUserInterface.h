/*
 * Lets a document run without real dialogs: posted tasks wait in Qt's event queue, messages and
 * opened entry views are kept for the test to inspect, and questions come back as cancelled or
 * empty. The selection is fetched through the test's function at each call, so a test can change
 * it between two commands.
 */
#pragma once
// The document's user interface in widget tests: the tree's selection comes
// from a function the test sets, entry views are recorded, questions get the
// answers the test put in.

#include "app/UserInterface.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace guitest {

class CRecordedEntryView final : public app::IEntryView {
public:
    app::EntryEditor editor = app::EntryEditor::File;
    app::Position position;
    int activations = 0;
    void Activate() override { ++activations; }
    bool Commit() override { return true; }
    void CloseWithoutPrompt() override {}
};

class CTestUserInterface final : public app::IUserInterface {
public:
    std::function<std::vector<app::TreeSelection>()> selection;
    std::vector<std::u16string> messages;
    std::list<CRecordedEntryView> views; // stable addresses

    void Post(std::function<void()> task) override
    {
        // The task is queued even when posted from the application's own thread, so the caller
        // finishes first; it runs from the event loop or in ProcessPosted.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    }
    // Delivers the pending queued calls of all receivers, not just those from Post; other kinds of
    // posted events stay in the queue.
    void ProcessPosted() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    bool IsMainWindowVisible() const override { return true; }
    void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
    app::SaveAnswer AskSaveChanges(std::u16string_view) override { return app::SaveAnswer::Cancel; }
    app::FileBehindAnswer AskFileBehind(std::u16string_view, app::FileBehind) override
    {
        return app::FileBehindAnswer::Cancel;
    }
    std::vector<std::u16string> ChooseFiles(app::AttributesDialog, std::u16string_view, std::u16string_view) override
    {
        return {};
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return std::nullopt; }
    std::optional<app::FileAttributes> AskFileAttributes(app::AttributesDialog,
                                                         const std::vector<std::u16string>&) override
    {
        return std::nullopt;
    }
    std::optional<app::ScriptChoice> AskScript(bool, std::uint8_t) override { return std::nullopt; }
    app::IEntryView* CreateEntryView(app::EntryEditor editor, app::Position position) override
    {
        // The returned pointer leads into views, so the element must stay there for as long as the
        // document uses it.
        CRecordedEntryView& view = views.emplace_back();
        view.editor = editor;
        view.position = position;
        return &view;
    }
    void CommitPropertiesEdit() override {}
    std::vector<app::TreeSelection> SelectedEntries() const override
    {
        // Calling an empty std::function throws, so an unset one counts as nothing selected.
        return selection ? selection() : std::vector<app::TreeSelection>{};
    }
    void RememberLastBuildPackage(std::u16string_view) override {}
};

} // namespace guitest
