#pragma once
// What the project document asks of the user interface. The GUI implements it
// with real dialogs and views; batch mode and tests use the silent one (or a
// recording one), so a batch run never shows anything.

#include "app/DocumentObserver.h"
#include "app/EntryViews.h"
#include "app/FileAttributes.h"
#include "app/PostedTasks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Which attributes dialog to run for the files being added.
enum class AttributesDialog { Files, AndroidApplications, Folder };

struct ScriptChoice {
    std::u16string path;
    std::uint8_t kind = 0;
};

// One item selected in the project tree: an entry, or a fixed item (the
// project root or one of its folders).
struct TreeSelection {
    bool fixedItem = false;
    Position position;
};

// The answer to "Save changes to %1?".
enum class SaveAnswer { Yes, No, Cancel };

// What another program did to the project file since the document last read
// or wrote it, and what the user wants done about it before a save.
enum class FileBehind { Changed, Vanished };
enum class FileBehindAnswer { Reload, Overwrite, Cancel };

class IUserInterface {
public:
    virtual ~IUserInterface() = default;

    // --- threads ---------------------------------------------------------------
    // Runs `task` later on the user-interface thread, in the order posted.
    // Safe from any thread; never blocks.
    virtual void Post(std::function<void()> task) = 0;
    // Runs, on the user-interface thread, the work posted to it so far (and
    // nothing the user did). Every wait for the build thread calls this, so a
    // build thread that waits for the user-interface thread cannot deadlock.
    virtual void ProcessPosted() = 0;

    // --- questions ---------------------------------------------------------------
    // Message boxes are shown only while the main window is visible.
    virtual bool IsMainWindowVisible() const = 0;
    virtual void ShowMessage(std::u16string_view text) = 0;
    // "Save changes to %1?" with Yes, No and Cancel; `title` fills in %1.
    virtual SaveAnswer AskSaveChanges(std::u16string_view title) = 0;
    // Before a save writes the project file `path` that another program
    // changed (Reload, Overwrite, Cancel) or removed (Overwrite, Cancel).
    virtual FileBehindAnswer AskFileBehind(std::u16string_view path, FileBehind what) = 0;

    // The choosers of Add Files, Add Android Apk (`command` says which: each
    // chooser keeps its own place) and Add Folder, for the project in
    // `projectFolder`; empty / nullopt when the user cancels.
    virtual std::vector<std::u16string> ChooseFiles(AttributesDialog command, std::u16string_view title,
                                                    std::u16string_view filter) = 0;
    virtual std::optional<std::u16string> ChooseFolder(std::u16string_view projectFolder) = 0;

    // Runs the attributes dialog for the given paths (or folder); nullopt on Cancel.
    virtual std::optional<FileAttributes> AskFileAttributes(AttributesDialog dialog,
                                                            const std::vector<std::u16string>& paths) = 0;

    // The Add Script dialog; nullopt on Cancel.
    virtual std::optional<ScriptChoice> AskScript(bool honeywellScanner, std::uint8_t scriptsPresent) = 0;

    // --- views -------------------------------------------------------------------
    // Makes and shows the editor window of an entry; null when none was made.
    // The view tells the document when it closes (CCrateloomDoc::EntryViewClosed).
    virtual IEntryView* CreateEntryView(EntryEditor editor, Position position) = 0;
    // A value being edited in the properties grid is committed.
    virtual void CommitPropertiesEdit() = 0;
    // The project tree's selection, from the last selected item to the first.
    virtual std::vector<TreeSelection> SelectedEntries() const = 0;

    // The user chose to close the project (CCrateloomDoc::CloseCommand): its
    // entry views are still open. Nothing to do for a user interface that
    // keeps nothing of them.
    virtual void ProjectClosing() {}

    // --- profile -----------------------------------------------------------------
    // Build Package remembers the package it is about to write.
    virtual void RememberLastBuildPackage(std::u16string_view path) = 0;
};

// Batch mode: no window, no dialogs. Every question is answered "Cancel"
// (so a file another program changed is never written over), except the save
// question, which is never asked without a window and would be answered "No".
class CSilentUserInterface final : public IUserInterface {
public:
    void Post(std::function<void()> task) override { m_posted.Post(std::move(task)); }
    void ProcessPosted() override { m_posted.RunAll(); }
    bool IsMainWindowVisible() const override { return false; }
    void ShowMessage(std::u16string_view) override {}
    SaveAnswer AskSaveChanges(std::u16string_view) override { return SaveAnswer::No; }
    FileBehindAnswer AskFileBehind(std::u16string_view, FileBehind) override { return FileBehindAnswer::Cancel; }
    std::vector<std::u16string> ChooseFiles(AttributesDialog, std::u16string_view, std::u16string_view) override
    {
        return {};
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return std::nullopt; }
    std::optional<FileAttributes> AskFileAttributes(AttributesDialog, const std::vector<std::u16string>&) override
    {
        return std::nullopt;
    }
    std::optional<ScriptChoice> AskScript(bool, std::uint8_t) override { return std::nullopt; }
    IEntryView* CreateEntryView(EntryEditor, Position) override { return nullptr; }
    void CommitPropertiesEdit() override {}
    std::vector<TreeSelection> SelectedEntries() const override { return {}; }
    void RememberLastBuildPackage(std::u16string_view) override {}

private:
    CPostedTasks m_posted;
};

} // namespace app
