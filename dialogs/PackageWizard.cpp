#include "dialogs/PackageWizard.h"

#include "app/NewPackageRules.h"
#include "dialogs/InfoPage.h"
#include "dialogs/ScriptsPage.h"
#include "dialogs/SourceDestPage.h"
#include "dialogs/WizSizeSettings.h"
#include "model/Catalogue.h"
#include "qtkit/ContextHelp.h"
#include "qtkit/DialogButtons.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

using qtkit::CFrameworkProfile;
using qtkit::LoadText;
using qtkit::MessageIcon;
using qtkit::OpenHelpTopic;
using qtkit::ShowMessage;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

namespace {

struct PageFacts {
    const char* settingsName; // where the page's size is remembered
    unsigned captionId;
    unsigned stepId; // the page's name in its header
    std::u16string_view helpTopic;
};

constexpr PageFacts kPages[] = {
    {"CInfoPage", res::IDS_WIZARD_INFO_CAPTION, res::IDS_WIZARD_STEP_INFO, u"newpkgwizard_pkginfo"},
    {"CScriptsPage", res::IDS_WIZARD_SCRIPTS_CAPTION, res::IDS_WIZARD_STEP_SCRIPTS, u"newpkgwizard_addscripts"},
    {"CSourceDestPage", res::IDS_WIZARD_FILES_CAPTION, res::IDS_WIZARD_STEP_FILES, u"newpkgwizard_addfiles"},
    {"CWizSizeSettings", res::IDS_WIZARD_SIZE_CAPTION, res::IDS_WIZARD_STEP_SIZE, u"newpkgwizard_sizesettings"},
};

const PageFacts* FactsOf(int id)
{
    return id >= 0 && id < static_cast<int>(std::size(kPages)) ? &kPages[id] : nullptr;
}

QString SizeKey(const PageFacts& facts)
{
    return QString::fromLatin1(facts.settingsName) + QStringLiteral("/Size");
}

const QString kGeometryKey = QStringLiteral("CPackageWizard/Geometry");

} // namespace

void ShowWizardMessage(QWidget* parent, const QString& text)
{
    ShowMessage(parent, text, MessageIcon::None);
}

CPackageWizard::CPackageWizard(IWizardAttributeDialogs& attributeDialogs, QWidget* parent)
    : QWizard(parent), m_attributeDialogs(attributeDialogs),
      m_projectPathBefore(settings::Get<settings::Key::ProjectPath>())
{
    setObjectName(QStringLiteral("CPackageWizard"));
    setWindowTitle(LoadText(res::IDS_PACKAGE_WIZARD));
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(QWizard::NoBackButtonOnStartPage | QWizard::HaveHelpButton);
    setSizeGripEnabled(true);

    m_info = new CInfoPage(*this);
    m_scripts = new CScriptsPage(*this);
    m_files = new CSourceDestPage(*this);
    m_size = new CWizSizeSettings(*this);
    setPage(InfoPageId, m_info);
    setPage(ScriptsPageId, m_scripts);
    setPage(FilesPageId, m_files);
    setPage(SizePageId, m_size);
    setStartId(InfoPageId);
    qtkit::UseStandardButtonLook(*this);

    connect(this, &QWizard::currentIdChanged, this, &CPackageWizard::OnPageChanged);
    connect(this, &QWizard::helpRequested, this, &CPackageWizard::OnHelp);
    connect(&m_info->PlatformBox(), &QComboBox::currentIndexChanged, this, &CPackageWizard::ShowStepTitles);
    ShowStepTitles();
    GiveEveryPageTheSameRoom();
    // The first page now, not when shown: the sheet's size hint counts only
    // the page it shows.
    restart();
    OpenAtOneSize();
}

CPackageWizard::~CPackageWizard() = default;

void CPackageWizard::SetProject(std::u16string folder, std::u16string name)
{
    m_projectFolder = std::move(folder);
    m_projectName = std::move(name);
}

std::u16string CPackageWizard::PlatformShortName() const
{
    return m_info->PlatformShortName();
}

bool CPackageWizard::IsPrinter() const
{
    return model::IsPrinterPlatform(PlatformShortName());
}

std::uint32_t CPackageWizard::FilesTotalSize() const
{
    return m_files->Files().TotalSize();
}

std::vector<int> CPackageWizard::PagePath() const
{
    // A printer takes no scripts. The platform counts as chosen in its box,
    // before Next takes it, so the first page counts the steps the others do.
    const std::u16string chosen = ToU16(m_info->PlatformBox().currentText());
    if (model::IsPrinterPlatform(model::PlatformShortName(chosen)))
        return {InfoPageId, FilesPageId, SizePageId};
    return {InfoPageId, ScriptsPageId, FilesPageId, SizePageId};
}

int CPackageWizard::PageAfter(int id) const
{
    const std::vector<int> path = PagePath();
    const auto found = std::find(path.begin(), path.end(), id);
    return found == path.end() || found + 1 == path.end() ? -1 : *(found + 1);
}

void CPackageWizard::ShowStepTitles()
{
    const std::vector<int> path = PagePath();
    for (std::size_t step = 0; step < path.size(); ++step) {
        const std::u16string_view name = res::LoadString(FactsOf(path[step])->stepId);
        page(path[step])
            ->setTitle(ToQString(res::FormatString(res::IDS_WIZARD_STEP, static_cast<int>(step + 1),
                                                   static_cast<int>(path.size()), name)));
    }
}

void CPackageWizard::GiveEveryPageTheSameRoom()
{
    // Each page gets the room the largest one asks for, so nothing is
    // squeezed and the sheet keeps one size from the first page to the last.
    QSize largest;
    for (const int id : pageIds())
        largest = largest.expandedTo(page(id)->sizeHint()).expandedTo(page(id)->minimumSizeHint());
    for (const int id : pageIds())
        page(id)->setMinimumSize(largest);
}

void CPackageWizard::OpenAtOneSize()
{
    // Where the user left the sheet, and at least as large as it needs.
    const QByteArray geometry = CFrameworkProfile::WindowGeometry(kGeometryKey);
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        resize(sizeHint());
        return;
    }
    resize(size().expandedTo(sizeHint()));
}

void CPackageWizard::OnPageChanged(int id)
{
    SavePageSize(m_shownPage);
    m_shownPage = id;
    if (const PageFacts* facts = FactsOf(id)) {
        setWindowTitle(LoadText(facts->captionId));
        qtkit::SetHelpTopic(*this, facts->helpTopic);
    }
    // The platform chosen on the first page decides the steps there are.
    ShowStepTitles();

    switch (id) {
    case ScriptsPageId:
        if (!m_scripts->Activate()) {
            ShowWizardMessage(this, LoadText(res::IDS_DISK_WRITE_ERROR));
            reject();
        }
        break;
    case FilesPageId: m_files->Activate(); break;
    case SizePageId: m_size->Activate(); break;
    default: break;
    }
}

void CPackageWizard::OnHelp()
{
    if (const PageFacts* facts = FactsOf(currentId()))
        OpenHelpTopic(facts->helpTopic);
}

void CPackageWizard::SavePageSize(int id)
{
    // Kept under each page's name as earlier versions kept it; the sheet
    // itself opens at the size of the whole sheet.
    if (const PageFacts* facts = FactsOf(id))
        CFrameworkProfile::SetDialogSize(SizeKey(*facts), size());
}

void CPackageWizard::done(int result)
{
    // Cancel, Escape, the close box and a page's disk error all end here;
    // only Finish keeps what the pages made.
    if (!m_ended) {
        m_ended = true;
        if (result == QDialog::Accepted)
            KeepTheProject();
        else
            app::TakeBackWizard(m_made, m_projectPathBefore);
        SavePageSize(m_shownPage);
        CFrameworkProfile::SetWindowGeometry(kGeometryKey, saveGeometry());
    }
    QWizard::done(result);
}

void CPackageWizard::keyPressEvent(QKeyEvent* event)
{
    // Escape is pressed by mistake more easily than Cancel is clicked: once
    // the pages hold what the user entered, it asks before all of it goes.
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    if (escape && WasFilledIn() &&
        !qtkit::AskYesNo(this, LoadText(res::IDS_WIZARD_CLOSE_QUESTION), qtkit::PromptAnswer::No)) {
        event->accept();
        return;
    }
    QWizard::keyPressEvent(event);
}

bool CPackageWizard::WasFilledIn() const
{
    return visitedIds().size() > 1 || !m_info->NameEdit().text().trimmed().isEmpty();
}

void CPackageWizard::KeepTheProject()
{
    // A folder made for a name refused or changed on the way, and what the
    // scripts page made in it, is not the project's.
    std::vector<std::u16string> kept{m_projectFolder};
    for (const app::NewProjectScript& script : Values().scripts)
        kept.push_back(script.path);
    m_made.KeepOnly(kept);
}

app::NewProjectValues CPackageWizard::Values() const
{
    app::NewProjectValues values;
    m_info->FillValues(values);
    // A printer project has no scripts, even when the platform was changed
    // after the scripts page was seen.
    if (!IsPrinter())
        values.scripts = m_scripts->CheckedScripts();
    values.files = m_files->Files().Entries();
    values.totalFileSize = m_files->Files().TotalSize();
    m_size->FillValues(values);
    return values;
}

} // namespace dialogs
