#pragma once
// What the document asks of the user, answered with the workspace's real
// dialogs and windows, and the document's work posted to the Qt event loop.

#include "app/UserInterface.h"

#include <QPointer>

namespace app {
class CCrateloomDoc;
}

namespace views {
class CMainWindow;
}

namespace gui {

class CQtUserInterface final : public app::IUserInterface {
public:
    // Until a window is attached, nothing is shown and nothing is chosen.
    void Attach(views::CMainWindow& window, app::CCrateloomDoc& document);

    void Post(std::function<void()> task) override;
    void ProcessPosted() override;

    bool IsMainWindowVisible() const override;
    void ShowMessage(std::u16string_view text) override;
    app::SaveAnswer AskSaveChanges(std::u16string_view title) override;
    app::FileBehindAnswer AskFileBehind(std::u16string_view path, app::FileBehind what) override;
    std::vector<std::u16string> ChooseFiles(app::AttributesDialog command, std::u16string_view title,
                                            std::u16string_view filter) override;
    std::optional<std::u16string> ChooseFolder(std::u16string_view projectFolder) override;
    std::optional<app::FileAttributes> AskFileAttributes(app::AttributesDialog dialog,
                                                         const std::vector<std::u16string>& paths) override;
    std::optional<app::ScriptChoice> AskScript(bool honeywellScanner, std::uint8_t scriptsPresent) override;

    app::IEntryView* CreateEntryView(app::EntryEditor editor, app::Position position) override;
    void CommitPropertiesEdit() override;
    void ProjectClosing() override;
    std::vector<app::TreeSelection> SelectedEntries() const override;

    void RememberLastBuildPackage(std::u16string_view path) override;

private:
    QPointer<views::CMainWindow> m_window;
    app::CCrateloomDoc* m_document = nullptr;
};

} // namespace gui
