/*
 * Declares the page that gathers a package's basic data and keeps what validation derives from it.
 * The controls hold the raw texts; validatePage turns them into the private members and makes the
 * folder. PlatformShortName and FillValues read those members, so their results count only after
 * it returned true.
 */
#pragma once
// Page 1 of the New Package Wizard: the package's name, folder, target and
// descriptive texts. Passing it makes the project folder.

#include "app/NewPackageRules.h"
#include "app/NewProjectValues.h"

#include <QWizardPage>

#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qtkit {
class CPathEdit;
}

namespace dialogs {

class CPackageWizard;

class CInfoPage final : public QWizardPage {
    Q_OBJECT

public:
    explicit CInfoPage(CPackageWizard& wizard);

    // False keeps the wizard on this page; true means the folder step succeeded and the wizard has
    // the project.
    bool validatePage() override;
    int nextId() const override;

    // Known once the page was passed.
    const std::u16string& PlatformShortName() const { return m_platformShort; }
    // Fills the information part of `values`.
    void FillValues(app::NewProjectValues& values) const;

    // The controls, for tests and the accessibility tree.
    QLineEdit& NameEdit() const { return *m_name; }
    qtkit::CPathEdit& LocationEdit() const { return *m_location; }
    QComboBox& ProcessorBox() const { return *m_processor; }
    QComboBox& PlatformBox() const { return *m_platform; }
    QComboBox& MinimumOsBox() const { return *m_minimumOs; }
    QComboBox& MaximumOsBox() const { return *m_maximumOs; }
    QLineEdit& VersionEdit() const { return *m_version; }
    QPushButton& BrowseButton() const { return *m_browse; }

private:
    void BuildControls();
    void SetUp();
    void ApplyNameLimit();
    void OnNameEdited();
    void OnBrowse();
    app::InformationValues ReadValues() const;
    void FocusField(app::InformationField field);
    void TakeDerivedValues(const app::InformationValues& values);
    bool PassProjectFolder(const std::u16string& location, const std::u16string& name);
    void Tell(unsigned messageId);

    // Held by reference, so the wizard has to outlive the page.
    CPackageWizard& m_wizard;
    // Null only until BuildControls; Qt's parent widgets own the controls.
    QLineEdit* m_name = nullptr;
    qtkit::CPathEdit* m_location = nullptr;
    QPushButton* m_browse = nullptr;
    QComboBox* m_processor = nullptr;
    QComboBox* m_platform = nullptr;
    QComboBox* m_minimumOs = nullptr;
    QComboBox* m_maximumOs = nullptr;
    QLineEdit* m_version = nullptr;
    QLineEdit* m_comment = nullptr;
    QLineEdit* m_vendor = nullptr;

    // The folder that project names are put behind, kept apart from the location shown, which can
    // include the name.
    std::u16string m_baseFolder;
    std::u16string m_trimmedName;
    std::u16string m_processorShort;
    // -1 when the catalogue has no such processor; m_platformCode follows the same rule.
    int m_processorCode = 0;
    std::u16string m_platformShort;
    int m_platformCode = 0;
    std::u16string m_osRange;
};

} // namespace dialogs
