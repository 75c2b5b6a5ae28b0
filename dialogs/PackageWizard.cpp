#include "dialogs/PackageWizard.h"

#include "app/NewPackageRules.h"
#include "dialogs/InfoPage.h"
#include "dialogs/ScriptsPage.h"
#include "dialogs/SourceDestPage.h"
#include "dialogs/WizSizeSettings.h"
#include "qtkit/ContextHelp.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"

using qtkit::CFrameworkProfile;
using qtkit::LoadText;
using qtkit::MessageIcon;
using qtkit::OpenHelpTopic;
using qtkit::ShowMessage;

namespace dialogs {

namespace {

struct PageFacts {
    const char* settingsName; // where the page's size is remembered
    unsigned captionId;
    std::u16string_view helpTopic;
};

constexpr PageFacts kPages[] = {
    {"CInfoPage", res::IDS_WIZARD_INFO_CAPTION, u"newpkgwizard_pkginfo"},
    {"CScriptsPage", res::IDS_WIZARD_SCRIPTS_CAPTION, u"newpkgwizard_addscripts"},
    {"CSourceDestPage", res::IDS_WIZARD_FILES_CAPTION, u"newpkgwizard_addfiles"},
    {"CWizSizeSettings", res::IDS_WIZARD_SIZE_CAPTION, u"newpkgwizard_sizesettings"},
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

CPackageWizard::CPackageWizard(IWizardAttributeDialogs& attributeDialogs, QWidget* parent)
    : QWizard(parent), m_attributeDialogs(attributeDialogs), m_projectPathBefore(settings::GetProjectPath())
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

    connect(this, &QWizard::currentIdChanged, this, &CPackageWizard::OnPageChanged);
    connect(this, &QWizard::helpRequested, this, &CPackageWizard::OnHelp);
    RestoreGeometry();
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
    return app::IsPrinterPlatform(PlatformShortName());
}

std::uint32_t CPackageWizard::FilesTotalSize() const
{
    return m_files->Files().TotalSize();
}

void CPackageWizard::OnPageChanged(int id)
{
    SavePageSize(m_shownPage);
    m_shownPage = id;
    if (const PageFacts* facts = FactsOf(id)) {
        setWindowTitle(LoadText(facts->captionId));
        qtkit::SetHelpTopic(*this, facts->helpTopic);
    }
    RestorePageSize(id);

    switch (id) {
    case ScriptsPageId:
        if (!m_scripts->Activate()) {
            ShowMessage(this, LoadText(res::IDS_DISK_WRITE_ERROR), MessageIcon::Warning);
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

void CPackageWizard::RestoreGeometry()
{
    const QByteArray geometry = CFrameworkProfile::WindowGeometry(kGeometryKey);
    if (!geometry.isEmpty())
        static_cast<void>(restoreGeometry(geometry)); // a stale value leaves the default size
}

void CPackageWizard::SavePageSize(int id)
{
    if (const PageFacts* facts = FactsOf(id))
        CFrameworkProfile::SetDialogSize(SizeKey(*facts), size());
}

void CPackageWizard::RestorePageSize(int id)
{
    const PageFacts* facts = FactsOf(id);
    if (!facts)
        return;
    const QSize stored = CFrameworkProfile::DialogSize(SizeKey(*facts));
    if (stored.isValid() && stored != size())
        resize(stored.expandedTo(minimumSizeHint()));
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
