#pragma once
// "Android Application File Attributes": the install settings of Android
// applications being added, or of one being edited. There is no destination
// to choose: every application goes to the internal storage.

#include "dialogs/BaseFilesAttrDlg.h"
#include "model/Project.h"

#include <string>
#include <vector>

namespace dialogs {

class CApkAttributesPanel;

class CAddApkFilesAttrDlg final : public CBaseFilesAttrDlg {
    Q_OBJECT
public:
    CAddApkFilesAttrDlg(const std::vector<std::u16string>& paths, QWidget* parent);
    CAddApkFilesAttrDlg(const model::FILELIST& entry, QWidget* parent);

    bool IsAutoExecute() const override;
    std::uint32_t GetFlags() const override;
    std::u16string GetDestination() const override;

    void accept() override;

protected:
    void ShowFileRow(bool visible) override;
    void SetUp() override;
    QWidget& FirstField() override;
    int OpeningWidth() const override;

private:
    explicit CAddApkFilesAttrDlg(QWidget* parent);

    CApkAttributesPanel* m_panel;
};

} // namespace dialogs
