/*
 * Opens the attribute dialog that fits the kind of files, one class for Android applications and
 * another for the remaining kinds, and returns what the user chose. Files being added are shown in
 * Description mode, an existing entry in File mode.
 */
#include "dialogs/WizardAttributeDialogs.h"

#include "dialogs/AddApkFilesAttrDlg.h"
#include "dialogs/AddSrcFilesAttrDlg.h"

namespace dialogs {

namespace {

// Takes the common base class, so both dialogs share one rule: attributes are read only after the
// dialog was accepted.
std::optional<app::FileAttributes> RunAttributesDialog(CBaseFilesAttrDlg& dialog, DisplayMode mode)
{
    if (dialog.Run(mode) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Attributes();
}

} // namespace

std::optional<app::FileAttributes> CWizardAttributeDialogs::AskFileAttributes(QWidget* parent,
                                                                              app::AttributesDialog kind,
                                                                              const std::vector<std::u16string>& paths,
                                                                              std::u16string_view platformShortName)
{
    if (kind == app::AttributesDialog::AndroidApplications) {
        CAddApkFilesAttrDlg dialog(paths, parent);
        return RunAttributesDialog(dialog, DisplayMode::Description);
    }
    CAddSrcFilesAttrDlg dialog(paths, parent);
    // The platform has to be set before the dialog runs; the Android dialog is not given one.
    dialog.SetWizardPlatform(platformShortName);
    return RunAttributesDialog(dialog, DisplayMode::Description);
}

// The dialog is built from the entry itself, and the result is returned rather than written back
// to it.
std::optional<app::FileAttributes>
CWizardAttributeDialogs::AskEntryAttributes(QWidget* parent, app::AttributesDialog kind, const model::FILELIST& entry)
{
    if (kind == app::AttributesDialog::AndroidApplications) {
        CAddApkFilesAttrDlg dialog(entry, parent);
        return RunAttributesDialog(dialog, DisplayMode::File);
    }
    CAddSrcFilesAttrDlg dialog(entry, parent);
    return RunAttributesDialog(dialog, DisplayMode::File);
}

} // namespace dialogs
