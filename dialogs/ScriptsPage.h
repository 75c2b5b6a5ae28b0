#pragma once
// Page 2 of the New Package Wizard: the optional install and uninstall
// scripts. Entering it makes the project's "scripts" folder; Next makes the
// chosen script files.

#include "app/NewProjectValues.h"

#include <QWizardPage>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QGridLayout;
class QToolButton;

namespace qtkit {
class CPathEdit;
}

namespace dialogs {

class CPackageWizard;

class CScriptsPage final : public QWizardPage {
    Q_OBJECT

public:
    explicit CScriptsPage(CPackageWizard& wizard);

    // Every time the page becomes current. False when the "scripts" folder
    // cannot be made: the wizard then closes.
    bool Activate();
    bool validatePage() override;
    int nextId() const override;

    // The checked scripts.
    std::vector<app::NewProjectScript> CheckedScripts() const;

    // The controls of a script kind, for tests.
    QCheckBox& CheckBox(std::uint8_t kind) const;
    qtkit::CPathEdit& PathEdit(std::uint8_t kind) const;
    QToolButton& BrowseButton(std::uint8_t kind) const;

private:
    struct Row {
        std::uint8_t kind = 0;
        QCheckBox* check = nullptr;
        qtkit::CPathEdit* path = nullptr;
        QToolButton* browse = nullptr;
    };

    void AddRow(std::uint8_t kind, unsigned labelId);
    const Row& RowOf(std::uint8_t kind) const;
    void ShowRowState(const Row& row);
    void OnBrowse(const Row& row);
    std::u16string ScriptsFolder() const;
    bool CreateScript(const Row& row);

    CPackageWizard& m_wizard;
    QGridLayout* m_grid = nullptr;
    std::vector<Row> m_rows;
};

} // namespace dialogs
