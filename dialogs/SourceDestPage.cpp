#include "dialogs/SourceDestPage.h"

#include "app/NewPackageRules.h"
#include "dialogs/PackageWizard.h"
#include "dialogs/WizardAttributeDialogs.h"
#include "model/Catalogue.h"
#include "qtkit/ProjectChoosers.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using qtkit::ChooseProjectFiles;
using qtkit::ChooseProjectFolder;
using qtkit::LoadText;
using qtkit::ProjectChooser;
using qtkit::QtFileFilter;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

CSourceDestPage::CSourceDestPage(CPackageWizard& wizard) : m_wizard(wizard)
{
    BuildControls();
    UpdateButtons();
}

void CSourceDestPage::BuildControls()
{
    m_list = new QTreeWidget;
    m_list->setAccessibleName(LoadText(res::IDS_FILES_GROUP));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({LoadText(res::IDS_SOURCE), LoadText(res::IDS_DESTINATION)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);

    m_add = new QPushButton(LoadText(res::IDS_ADD_BUTTON));
    m_remove = new QPushButton(LoadText(res::IDS_REMOVE_BUTTON));
    m_properties = new QPushButton(LoadText(res::IDS_PROPERTIES_BUTTON));
    auto* menu = new QMenu(this);
    connect(menu->addAction(LoadText(res::IDS_WIZARD_ADD_FILES)), &QAction::triggered, this,
            &CSourceDestPage::OnAddFiles);
    connect(menu->addAction(LoadText(res::IDS_WIZARD_ADD_FOLDER)), &QAction::triggered, this,
            &CSourceDestPage::OnAddFolder);
    m_addApk = menu->addAction(LoadText(res::IDS_WIZARD_ADD_APK));
    connect(m_addApk, &QAction::triggered, this, &CSourceDestPage::OnAddAndroidApplications);
    m_add->setMenu(menu);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_properties);
    buttons->addStretch(1);

    auto* group = new QGroupBox(LoadText(res::IDS_FILES_GROUP));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    groupLayout->addLayout(buttons);

    auto* intro = new QLabel(LoadText(res::IDS_FILES_INTRO));
    intro->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(group, 1);

    connect(m_remove, &QPushButton::clicked, this, &CSourceDestPage::OnRemove);
    connect(m_properties, &QPushButton::clicked, this, &CSourceDestPage::OnProperties);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CSourceDestPage::UpdateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CSourceDestPage::OnProperties);
}

void CSourceDestPage::Activate()
{
    // Printers take no Android applications.
    m_addApk->setEnabled(!m_wizard.IsPrinter());
}

int CSourceDestPage::nextId() const
{
    return m_wizard.PageAfter(CPackageWizard::FilesPageId);
}

app::CSourceDestination::MessageFunction CSourceDestPage::Messages()
{
    return [this](std::u16string_view text) { ShowWizardMessage(this, ToQString(text)); };
}

std::optional<app::FileAttributes> CSourceDestPage::ChooseAttributes(app::AttributesDialog kind,
                                                                     const std::vector<std::u16string>& paths)
{
    if (model::TakesDefaultFileAttributes(m_wizard.PlatformShortName()))
        return app::DefaultFileAttributes();
    return m_wizard.AttributeDialogs().AskFileAttributes(this, kind, paths, m_wizard.PlatformShortName());
}

void CSourceDestPage::AddChosenFiles(app::AttributesDialog kind, unsigned filterId)
{
    const ProjectChooser chooser = kind == app::AttributesDialog::AndroidApplications
                                       ? ProjectChooser::AddAndroidApplications
                                       : ProjectChooser::AddFiles;
    const QStringList chosen =
        ChooseProjectFiles(this, chooser, ToQString(m_wizard.ProjectFolder()), LoadText(res::IDS_SELECT_FILES),
                           QtFileFilter(res::LoadString(filterId)));
    if (chosen.isEmpty())
        return;
    std::vector<std::u16string> paths;
    for (const QString& path : chosen)
        paths.push_back(ToU16(path));
    const auto attributes = ChooseAttributes(kind, paths);
    if (!attributes)
        return;
    m_files.AddFiles(paths, *attributes, settings::Get<settings::Key::AutoExecute>(), Messages());
    ShowList(std::nullopt);
}

void CSourceDestPage::OnAddFiles()
{
    AddChosenFiles(app::AttributesDialog::Files, res::IDS_FILTER_ALL_FILES);
}

void CSourceDestPage::OnAddAndroidApplications()
{
    if (m_wizard.IsPrinter())
        return;
    AddChosenFiles(app::AttributesDialog::AndroidApplications, res::IDS_FILTER_ANDROID);
}

void CSourceDestPage::OnAddFolder()
{
    const QString folder = ChooseProjectFolder(this, ProjectChooser::AddFolder, ToQString(m_wizard.ProjectFolder()),
                                               LoadText(res::IDS_SELECT_FOLDER));
    if (folder.isEmpty())
        return;
    const std::u16string path = ToU16(folder);
    const auto attributes = ChooseAttributes(app::AttributesDialog::Folder, {path});
    if (!attributes)
        return;
    m_files.AddFolder(path, *attributes, settings::Get<settings::Key::AutoExecute>(), Messages());
    ShowList(std::nullopt);
}

std::optional<std::size_t> CSourceDestPage::CurrentRow() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    const int row = m_list->indexOfTopLevelItem(item);
    if (row < 0 || static_cast<std::size_t>(row) >= m_files.Entries().size())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void CSourceDestPage::OnProperties()
{
    const auto row = CurrentRow();
    if (!row)
        return;
    const model::FILELIST& entry = m_files.Entries()[*row];
    const bool android = model::IsAndroidPlatform(m_wizard.PlatformShortName()) && entry.Type == model::KIND_APK;
    const auto attributes = m_wizard.AttributeDialogs().AskEntryAttributes(
        this, android ? app::AttributesDialog::AndroidApplications : app::AttributesDialog::Files, entry);
    if (!attributes)
        return;
    const std::uint32_t flags = attributes->flags | (attributes->autoExecute ? model::FL_AUTO_EXECUTE : 0u);
    m_files.SetAttributes(*row, attributes->destination, flags);
    m_list->topLevelItem(static_cast<int>(*row))->setText(1, ToQString(m_files.Entries()[*row].DestDir.str()));
}

void CSourceDestPage::OnRemove()
{
    std::vector<std::size_t> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        rows.push_back(static_cast<std::size_t>(m_list->indexOfTopLevelItem(item)));
    if (rows.empty())
        return;
    ShowList(m_files.Remove(rows));
}

void CSourceDestPage::ShowList(std::optional<std::size_t> selected)
{
    m_list->clear();
    for (const model::FILELIST& entry : m_files.Entries())
        m_list->addTopLevelItem(
            new QTreeWidgetItem(QStringList{ToQString(entry.Src.str()), ToQString(entry.DestDir.str())}));
    if (selected) {
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(*selected));
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    }
    UpdateButtons();
}

void CSourceDestPage::UpdateButtons()
{
    const bool any = !m_list->selectedItems().isEmpty();
    m_remove->setEnabled(any);
    m_properties->setEnabled(any);
}

} // namespace dialogs
