/*
 * Picks the attribute dialog for the kind of addition, runs it modally in description mode and
 * turns its outcome into a value, or nullopt after anything but OK.
 */
#include "dialogs/FileAttributesDialog.h"

#include "dialogs/AddApkFilesAttrDlg.h"
#include "dialogs/AddSrcFilesAttrDlg.h"

#include <memory>

namespace dialogs {

std::optional<app::FileAttributes> RunFileAttributesDialog(QWidget* parent, app::AttributesDialog kind,
                                                           const std::vector<std::u16string>& paths)
{
    std::unique_ptr<CBaseFilesAttrDlg> dialog;
    if (kind == app::AttributesDialog::AndroidApplications)
        dialog = std::make_unique<CAddApkFilesAttrDlg>(paths, parent);
    else
        dialog = std::make_unique<CAddSrcFilesAttrDlg>(paths, parent);
    if (dialog->Run(DisplayMode::Description) != QDialog::Accepted)
        return std::nullopt;
    // The answers are returned by value, so they outlive the dialog destroyed here.
    return dialog->Attributes();
}

} // namespace dialogs
