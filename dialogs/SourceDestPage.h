#pragma once
// Page 3 of the New Package Wizard: the files the package deploys, each with
// its device folder and copy rule. Nothing is written to disk here.

#include "app/SourceDestination.h"
#include "app/UserInterface.h"

#include <QWizardPage>

#include <optional>

class QAction;
class QPushButton;
class QTreeWidget;

namespace dialogs {

class CPackageWizard;

class CSourceDestPage final : public QWizardPage {
    Q_OBJECT

public:
    explicit CSourceDestPage(CPackageWizard& wizard);

    // Every time the page becomes current.
    void Activate();
    int nextId() const override;

    const app::CSourceDestination& Files() const { return m_files; }

    // The commands, as the buttons and the Add menu run them.
    void OnAddFiles();
    void OnAddAndroidApplications();
    void OnAddFolder();
    void OnProperties();
    void OnRemove();

    QTreeWidget& List() const { return *m_list; }
    QPushButton& AddButton() const { return *m_add; }
    QPushButton& RemoveButton() const { return *m_remove; }
    QPushButton& PropertiesButton() const { return *m_properties; }
    QAction& AddAndroidAction() const { return *m_addApk; }

private:
    void BuildControls();
    void AddChosenFiles(app::AttributesDialog kind, unsigned filterId);
    std::optional<app::FileAttributes> ChooseAttributes(app::AttributesDialog kind,
                                                        const std::vector<std::u16string>& paths);
    app::CSourceDestination::MessageFunction Messages();
    void ShowList(std::optional<std::size_t> selected);
    void UpdateButtons();
    std::optional<std::size_t> CurrentRow() const;

    CPackageWizard& m_wizard;
    app::CSourceDestination m_files;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_properties = nullptr;
    QAction* m_addApk = nullptr;
};

} // namespace dialogs
