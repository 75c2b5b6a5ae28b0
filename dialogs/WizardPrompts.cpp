#include "WizardPrompts.h"

#include "app/Help.h"
#include "dialogs/FileAttributesDialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace dialogs {

using wizard::Text;
using wizard::ToQString;

namespace {

// "*.*" means every file on Windows; on other systems it would miss files
// without an extension.
QString QtPatterns(QString patterns)
{
    patterns.replace(u';', u' ');
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    return patterns;
}

QString WithoutPatterns(const QString& description)
{
    const qsizetype open = description.lastIndexOf(u'(');
    return (open > 0 ? description.left(open) : description).trimmed();
}

} // namespace

QString ToQtFilter(std::u16string_view filter)
{
    const QStringList parts = ToQString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        filters.append(WithoutPatterns(parts[i]) + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

void CWizardDialogs::ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Text(res::IDS_PACKAGE_WIZARD), text, QMessageBox::Ok, parent);
    box.exec();
}

bool CWizardDialogs::AskYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, Text(res::IDS_PACKAGE_WIZARD), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> CWizardDialogs::ChooseFolder(QWidget* parent, const QString& startFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, Text(res::IDS_SELECT_FOLDER), startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

QStringList CWizardDialogs::ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& startFolder)
{
    // Shortcuts are added as themselves, not as what they point to.
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filter, nullptr,
                                         QFileDialog::DontResolveSymlinks);
}

std::optional<QString> CWizardDialogs::ChooseScriptFile(QWidget* parent, const QString& currentPath)
{
    const QString filter =
        ToQtFilter(res::FormatString(res::IDS_FILTER_SCRIPTS, std::u16string(u".cmd"), std::u16string(u".cmd")));
    const QString chosen = QFileDialog::getOpenFileName(parent, Text(res::IDS_SELECT_SCRIPT), currentPath, filter);
    if (chosen.isEmpty())
        return std::nullopt;
    return QFileInfo(chosen).absoluteFilePath();
}

std::optional<app::FileAttributes> CWizardDialogs::AskFileAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                     const std::vector<std::u16string>& paths)
{
    return RunFileAttributesDialog(parent, kind, paths);
}

std::optional<app::FileAttributes> CWizardDialogs::AskEntryAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                      const model::FILELIST& entry)
{
    return RunEntryAttributesDialog(parent, kind, entry);
}

void CWizardDialogs::OpenHelpTopic(std::u16string_view topic)
{
    // Nothing to tell the user when no browser takes the address: the help
    // button simply does nothing then, as a missing help viewer would.
    static_cast<void>(QDesktopServices::openUrl(QUrl(ToQString(app::HelpTopicUrl(topic)))));
}

} // namespace dialogs
