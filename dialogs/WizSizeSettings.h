#pragma once
// Page 4 of the New Package Wizard, the last: free-space check, additional
// space, and the install prompt shown on the device. Finish checks the
// prompt's timeout.

#include "app/NewProjectValues.h"

#include <QWizardPage>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;

namespace dialogs {

class CPackageWizard;

class CWizSizeSettings final : public QWizardPage {
    Q_OBJECT

public:
    explicit CWizSizeSettings(CPackageWizard& wizard);

    // Every time the page becomes current.
    void Activate();
    bool validatePage() override;
    int nextId() const override;

    // Fills the size part of `values`.
    void FillValues(app::NewProjectValues& values) const;

    QCheckBox& CheckDeviceBox() const { return *m_checkDevice; }
    QLineEdit& AdditionalSpaceEdit() const { return *m_additional; }
    QLineEdit& TotalFileSpaceEdit() const { return *m_totalFileSpace; }
    QLineEdit& TotalSpaceEdit() const { return *m_totalSpace; }
    QCheckBox& PromptBox() const { return *m_prompt; }
    QLineEdit& MessageEdit() const { return *m_message; }
    QLineEdit& TimeoutEdit() const { return *m_timeout; }

private:
    void BuildControls();
    void Recompute();
    void OnCheckDeviceClicked();
    void OnPromptClicked();
    // The additional space, or nothing when it is not a number of kilobytes.
    std::optional<double> AdditionalKilobytes() const;

    CPackageWizard& m_wizard;
    QCheckBox* m_checkDevice = nullptr;
    QLineEdit* m_additional = nullptr;
    QLineEdit* m_totalFileSpace = nullptr;
    QLineEdit* m_totalSpace = nullptr;
    QCheckBox* m_prompt = nullptr;
    QLineEdit* m_message = nullptr;
    QLineEdit* m_timeout = nullptr;
    // The default message last put in the field: a message the user typed
    // differs from it and is kept.
    QString m_defaultMessage;
};

} // namespace dialogs
