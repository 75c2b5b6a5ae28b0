#pragma once
// What the project document asks of the user interface. The GUI implements it
// with real dialogs and views; batch mode and tests use the silent one (or a
// recording one), so a batch run never shows anything.

#include "app/FileAttributes.h"
#include "model/Project.h"

#include <cstdint>
#include <memory>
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
    model::CProject::Position position;
};

class IUserInterface {
public:
    virtual ~IUserInterface() = default;

    // Message boxes are shown only while the main window is visible.
    virtual bool IsMainWindowVisible() const = 0;
    virtual void ShowMessage(std::u16string_view text) = 0;

    // File and folder choosers; empty / nullopt when the user cancels.
    virtual std::vector<std::u16string> ChooseFiles(std::u16string_view title, std::u16string_view filter) = 0;
    virtual std::optional<std::u16string> ChooseFolder(std::u16string_view startFolder) = 0;

    // Runs the attributes dialog for the given paths (or folder); nullptr on Cancel.
    virtual std::unique_ptr<IFileAttributes> AskFileAttributes(AttributesDialog dialog,
                                                               const std::vector<std::u16string>& paths) = 0;

    // The Add Script dialog; nullopt on Cancel.
    virtual std::optional<ScriptChoice> AskScript(bool honeywellScanner, std::uint8_t scriptsPresent) = 0;

    // Entry views: at most one per entry. Open activates an existing one.
    virtual void OpenEntryView(model::CProject::Position position) = 0;
    virtual void CloseEntryView(model::CProject::Position position) = 0;
    // Every open entry view writes its changes into the document.
    virtual void CommitEntryViews() = 0;
    // A value being edited in the properties grid is committed.
    virtual void CommitPropertiesEdit() = 0;

    // The project tree's selection, from the last selected item to the first.
    virtual std::vector<TreeSelection> SelectedEntries() const = 0;
};

// Batch mode: no window, no dialogs; every question is answered "Cancel".
class CSilentUserInterface final : public IUserInterface {
public:
    bool IsMainWindowVisible() const override { return false; }
    void ShowMessage(std::u16string_view) override {}
    std::vector<std::u16string> ChooseFiles(std::u16string_view, std::u16string_view) override { return {}; }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return std::nullopt; }
    std::unique_ptr<IFileAttributes> AskFileAttributes(AttributesDialog, const std::vector<std::u16string>&) override
    {
        return nullptr;
    }
    std::optional<ScriptChoice> AskScript(bool, std::uint8_t) override { return std::nullopt; }
    void OpenEntryView(model::CProject::Position) override {}
    void CloseEntryView(model::CProject::Position) override {}
    void CommitEntryViews() override {}
    void CommitPropertiesEdit() override {}
    std::vector<TreeSelection> SelectedEntries() const override { return {}; }
};

} // namespace app
