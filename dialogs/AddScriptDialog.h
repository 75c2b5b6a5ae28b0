#pragma once
// The Add Script dialog: which optional script to add, and its file.

#include "app/UserInterface.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QWidget;

namespace dialogs {

// "Add Scripts": offers the optional scripts the project does not have yet,
// proposes each one's file in the project's "scripts" folder or takes an
// existing file, and makes sure the file exists before it closes.
class CAddScriptDlg final : public QDialog {
    Q_OBJECT
public:
    // `scriptsPresent` has a bit per optional script already in the project;
    // with `preInstallOnly` only a Pre-Install script may be offered.
    CAddScriptDlg(const std::u16string& projectFolder, bool preInstallOnly, std::uint8_t scriptsPresent,
                  QWidget* parent);

    // After OK: the kind (0 when none was offered) and the file (empty when
    // it could not be made, so nothing is added).
    app::ScriptChoice Choice() const { return m_choice; }

    void accept() override;

private:
    void KindChanged();
    void Browse();

    std::u16string m_projectFolder;
    app::ScriptChoice m_choice;
    QComboBox* m_kinds;
    QLineEdit* m_fileName;
};

// `scriptsPresent` has a bit per optional script already in the project;
// nullopt when the user cancels.
std::optional<app::ScriptChoice> RunAddScriptDialog(QWidget* parent, const std::u16string& projectFolder,
                                                    bool honeywellScanner, std::uint8_t scriptsPresent);

} // namespace dialogs
