#include "dialogs/ScriptsPage.h"

#include "app/ScriptFile.h"
#include "dialogs/PackageWizard.h"
#include "model/FileKinds.h"
#include "model/Project.h"
#include "platform/Path.h"
#include "qtkit/PathEdit.h"
#include "qtkit/ProjectChoosers.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

using qtkit::ChooseProjectScript;
using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

namespace fs = std::filesystem;

namespace {

// The order in which Next makes the files.
constexpr std::array<std::uint8_t, 4> kCreationOrder = {model::KIND_POST_INSTALL, model::KIND_POST_UNINSTALL,
                                                        model::KIND_PRE_INSTALL, model::KIND_PRE_UNINSTALL};

std::u16string TodayInLongFormat()
{
    return ToU16(QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
}

} // namespace

CScriptsPage::CScriptsPage(CPackageWizard& wizard) : m_wizard(wizard)
{
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(LoadText(res::IDS_SCRIPTS_INTRO));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* group = new QGroupBox(LoadText(res::IDS_SCRIPTS_GROUP));
    m_grid = new QGridLayout(group);
    layout->addWidget(group);
    layout->addStretch(1);

    AddRow(model::KIND_PRE_INSTALL, res::IDS_LABEL_PRE_INSTALL);
    AddRow(model::KIND_POST_INSTALL, res::IDS_LABEL_POST_INSTALL);
    AddRow(model::KIND_PRE_UNINSTALL, res::IDS_LABEL_PRE_UNINSTALL);
    AddRow(model::KIND_POST_UNINSTALL, res::IDS_LABEL_POST_UNINSTALL);
}

void CScriptsPage::AddRow(std::uint8_t kind, unsigned labelId)
{
    Row row;
    row.kind = kind;
    row.check = new QCheckBox(LoadText(labelId));
    row.path = new qtkit::CPathEdit;
    row.path->setAccessibleName(row.check->text().remove(u'&'));
    row.browse = new QToolButton;
    row.browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    row.browse->setAccessibleName(
        ToQString(res::FormatString(res::IDS_BROWSE_SCRIPT, model::ScriptDisplayName(kind).text)));
    const int line = m_grid->rowCount();
    m_grid->addWidget(row.check, line, 0);
    m_grid->addWidget(row.path, line, 1);
    m_grid->addWidget(row.browse, line, 2);
    m_rows.push_back(row);
    ShowRowState(row);

    connect(row.check, &QCheckBox::toggled, this, [this, kind] { ShowRowState(RowOf(kind)); });
    connect(row.browse, &QToolButton::clicked, this, [this, kind] { OnBrowse(RowOf(kind)); });
}

const CScriptsPage::Row& CScriptsPage::RowOf(std::uint8_t kind) const
{
    for (const Row& row : m_rows)
        if (row.kind == kind)
            return row;
    throw std::logic_error("no such script row");
}

QCheckBox& CScriptsPage::CheckBox(std::uint8_t kind) const
{
    return *RowOf(kind).check;
}

qtkit::CPathEdit& CScriptsPage::PathEdit(std::uint8_t kind) const
{
    return *RowOf(kind).path;
}

QToolButton& CScriptsPage::BrowseButton(std::uint8_t kind) const
{
    return *RowOf(kind).browse;
}

void CScriptsPage::ShowRowState(const Row& row)
{
    // A checked row's path may be typed or browsed; an unchecked one shows
    // where its default file would go.
    const bool checked = row.check->isChecked();
    row.path->setReadOnly(!checked);
    row.browse->setEnabled(checked);
}

std::u16string CScriptsPage::ScriptsFolder() const
{
    return m_wizard.ProjectFolder() + std::u16string(model::kScriptsFolderName);
}

bool CScriptsPage::Activate()
{
    if (!m_wizard.Made().MakeFolder(ScriptsFolder()))
        return false;
    const std::u16string folder = platform::WithTrailingSeparator(ScriptsFolder());
    for (const Row& row : m_rows) {
        if (!row.check->isChecked())
            row.path->setText(ToQString(folder + std::u16string(model::ScriptFileName(row.kind))));
        row.check->setEnabled(true);
        row.path->setEnabled(true);
        ShowRowState(row);
    }
    return true;
}

void CScriptsPage::OnBrowse(const Row& row)
{
    const QString chosen = ChooseProjectScript(this, ToQString(m_wizard.ProjectFolder()));
    if (!chosen.isEmpty())
        row.path->setText(chosen);
}

bool CScriptsPage::CreateScript(const Row& row)
{
    std::u16string path = ToU16(row.path->text());
    // A relative path is taken from the project folder, where the default
    // files go.
    if (!path.empty() && platform::ToFsPath(path).is_relative()) {
        path = m_wizard.ProjectFolder() + path;
        row.path->setText(ToQString(path));
    }
    // Only a file this Next makes is the wizard's to take back.
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(platform::ToFsPath(path), ec));
    if (app::CreateScriptFile(path, row.kind, TodayInLongFormat())) {
        if (!existed)
            m_wizard.Made().FileCreated(path);
        return true;
    }
    ShowWizardMessage(this, ToQString(res::FormatString(res::IDS_ERROR_OPENING_FILE, path)));
    return false;
}

bool CScriptsPage::validatePage()
{
    for (const std::uint8_t kind : kCreationOrder) {
        const Row& row = RowOf(kind);
        if (row.check->isChecked() && !CreateScript(row)) {
            row.path->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

int CScriptsPage::nextId() const
{
    return m_wizard.PageAfter(CPackageWizard::ScriptsPageId);
}

std::vector<app::NewProjectScript> CScriptsPage::CheckedScripts() const
{
    std::vector<app::NewProjectScript> scripts;
    for (const Row& row : m_rows)
        if (row.check->isChecked())
            scripts.push_back(app::NewProjectScript{row.kind, ToU16(row.path->text())});
    return scripts;
}

} // namespace dialogs
