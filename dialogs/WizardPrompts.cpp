/*
 * Connects the wizard's prompt interface to the real message boxes, choosers, attribute dialogs
 * and help. Simple prompts are forwarded to free functions of the dialogs namespace, while the
 * attribute dialogs are created here and run through one shared helper. The class holds no state,
 * so the calls can come in any order.
 */
#include "WizardPrompts.h"

#include "dialogs/AddApkFilesAttrDlg.h"
#include "dialogs/AddSrcFilesAttrDlg.h"
#include "dialogs/FileChooser.h"
#include "dialogs/HelpTopic.h"
#include "dialogs/MessageBox.h"
#include "dialogs/QtText.h"
#include "dialogs/Questions.h"

#include <QFileDialog>

#include <memory>

namespace dialogs {

namespace {

// Gives nullopt unless the dialog was accepted, so a cancelled dialog never yields half-edited
// attributes.
std::optional<app::FileAttributes> RunAttributesDialog(CBaseFilesAttrDlg& dialog, DisplayMode mode)
{
    if (dialog.Run(mode) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Attributes();
}

} // namespace

void CWizardDialogs::ShowMessage(QWidget* parent, const QString& text)
{
    // The namespace must be written out: the plain name would find this member function, which
    // would then call itself without end.
    dialogs::ShowMessage(parent, text);
}

bool CWizardDialogs::AskYesNo(QWidget* parent, const QString& text)
{
    return dialogs::AskYesNo(parent, text);
}

std::optional<QString> CWizardDialogs::ChooseFolder(QWidget* parent, const QString& startFolder)
{
    // The chooser reports a cancel as an empty string, which is turned into nullopt for the
    // caller.
    const QString folder = dialogs::ChooseFolder(parent, LoadText(res::IDS_SELECT_FOLDER), startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

// Cancelling gives an empty list. The nullptr means that the filter the user picked is not
// reported back.
QStringList CWizardDialogs::ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& startFolder)
{
    // Shortcuts are added as themselves, not as what they point to.
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filter, nullptr,
                                         QFileDialog::DontResolveSymlinks);
}

std::optional<QString> CWizardDialogs::ChooseScriptFile(QWidget* parent, const QString& currentPath)
{
    // The extension is passed twice, as two separate arguments for the filter text.
    return ChooseExistingFile(parent, LoadText(res::IDS_SELECT_SCRIPT),
                              res::FormatString(res::IDS_FILTER_SCRIPTS, std::u16string(u".cmd"),
                                                std::u16string(u".cmd")),
                              currentPath);
}

std::optional<app::FileAttributes> CWizardDialogs::AskFileAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                     const std::vector<std::u16string>& paths,
                                                                     std::u16string_view platformShortName)
{
    // The kind picks the dialog class; only the dialog for other files is told the platform, and
    // that before it runs.
    if (kind == app::AttributesDialog::AndroidApplications) {
        CAddApkFilesAttrDlg dialog(paths, parent);
        return RunAttributesDialog(dialog, DisplayMode::Description);
    }
    CAddSrcFilesAttrDlg dialog(paths, parent);
    dialog.SetWizardPlatform(platformShortName);
    return RunAttributesDialog(dialog, DisplayMode::Description);
}

// Works on an existing entry, so File mode is used and no platform is passed.
std::optional<app::FileAttributes> CWizardDialogs::AskEntryAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                      const model::FILELIST& entry)
{
    if (kind == app::AttributesDialog::AndroidApplications) {
        CAddApkFilesAttrDlg dialog(entry, parent);
        return RunAttributesDialog(dialog, DisplayMode::File);
    }
    CAddSrcFilesAttrDlg dialog(entry, parent);
    return RunAttributesDialog(dialog, DisplayMode::File);
}

void CWizardDialogs::OpenHelpTopic(std::u16string_view topic)
{
    dialogs::OpenHelpTopic(topic);
}

} // namespace dialogs
