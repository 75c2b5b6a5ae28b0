#pragma once
// "File Attributes": destination folder, copy rule, uninstall and automatic
// run of the files being added, or of one entry being edited. The
// destinations the user confirms are remembered, most recent first.

#include "dialogs/BaseFilesAttrDlg.h"
#include "model/Project.h"

#include <string>
#include <vector>

class QCheckBox;
class QRadioButton;
class QWidget;

namespace dialogs {

class CAutoComboBox;
class CFileNameRow;

class CAddSrcFilesAttrDlg final : public CBaseFilesAttrDlg {
    Q_OBJECT
public:
    // For new files (or a folder): the source paths.
    CAddSrcFilesAttrDlg(const std::vector<std::u16string>& paths, QWidget* parent);
    // For an existing entry.
    CAddSrcFilesAttrDlg(const model::FILELIST& entry, QWidget* parent);

    // The dialog belongs to the New Package Wizard of a project for this
    // platform; for Android the SD card is proposed as the destination.
    void SetWizardPlatform(std::u16string_view platformShortName);

    bool IsAutoExecute() const override { return m_autoExecute; }
    std::uint32_t GetFlags() const override { return m_flags; }
    std::u16string GetDestination() const override { return m_destination; }

    void accept() override;

    // The width the dialog needs for new files, as it opens without a
    // remembered size; the Android one opens as wide.
    static int WidthForNewFiles(QWidget* parent);

protected:
    void ShowFileRow(bool visible) override;
    void SetUp() override;
    QWidget& FirstField() override;
    int OpeningWidth() const override { return WidthForNewFiles(parentWidget()); }

private:
    explicit CAddSrcFilesAttrDlg(QWidget* parent);
    void FillDestinations();
    void ReadValues();
    void ShowValues();
    void ShowDestinations(const std::vector<std::u16string>& folders);

    // Values.
    std::u16string m_fileText;
    std::u16string m_destination;
    std::uint32_t m_flags = model::FL_FORCE_COPY;
    bool m_autoExecute = false;
    bool m_autoExecuteDisabled = false;
    bool m_wizardAndroid = false;

    // Controls.
    CFileNameRow* m_fileRow;
    CAutoComboBox* m_destinations;
    QRadioButton* m_rules[3];
    QCheckBox* m_noUninstall;
    QCheckBox* m_autoExecuteBox;
};

} // namespace dialogs
