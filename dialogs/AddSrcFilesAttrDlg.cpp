#include "dialogs/AddSrcFilesAttrDlg.h"

#include "dialogs/AutoComboBox.h"
#include "dialogs/FileNameRow.h"
#include "model/Catalogue.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/QtText.h"
#include "settings/RememberedDestinations.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>

using qtkit::BuddyLabel;
using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

namespace {

constexpr std::u16string_view kSdCard = u"%sdcard%\\";
// Room in the box for a typical destination; a longer one scrolls. The box
// does not grow with what was remembered, so the dialog keeps one width.
constexpr int kDestinationRoom = 24;

// The copy rules in the order of their buttons.
constexpr std::uint32_t kRuleFlags[3] = {model::FL_FORCE_COPY, model::FL_REPLACE_IF_OLDER, model::FL_COPY_IF_NOT_EXIST};

// Ties a file extension, in lower case and without its dot, to the setting bit that decides
// whether such a file starts out with automatic run ticked.
struct RunnableExtension {
    std::u16string_view extension;
    std::uint32_t autoExecuteBit; // of the "AutoExecute" setting
};
// An extension missing here cannot be run automatically when added as a new file. Two extensions
// may share a bit: upg and bin both follow 0x20.
constexpr RunnableExtension kRunnable[] = {
    {u"exe", 0x01}, {u"cab", 0x02}, {u"reg", 0x04}, {u"cmd", 0x08}, {u"exm", 0x10},
    {u"upg", 0x20}, {u"bin", 0x20}, {u"xml", 0x40}, {u"lnk", 0x80},
};

// Looks at the file name alone, so a dot in a folder name does not count. "Setup.CAB" gives "cab";
// a name without a dot, or one ending in it, gives an empty string.
std::u16string ExtensionOf(std::u16string_view path)
{
    const std::u16string name = platform::FileNameOf(path);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string()
                                       : platform::ToLower(std::u16string_view(name).substr(dot + 1));
}

// Returns a pointer into the static table, which the caller must not free, or null when the
// extension is not listed.
const RunnableExtension* RunnableOf(std::u16string_view path)
{
    const std::u16string extension = ExtensionOf(path);
    const auto* found = std::find_if(std::begin(kRunnable), std::end(kRunnable),
                                     [&](const RunnableExtension& item) { return item.extension == extension; });
    return found == std::end(kRunnable) ? nullptr : found;
}

bool IsExistingCab(const std::u16string& path)
{
    const std::u16string universal = platform::UniversalPath(path);
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return ExtensionOf(universal) == u"cab" && std::filesystem::is_regular_file(platform::ToFsPath(universal), ec);
}

// Returns an index into kRuleFlags and m_rules. The first match wins if several bits are set, and
// a word with no rule bit counts as rule 0, so one button can always be checked.
int CopyRuleOf(std::uint32_t flags)
{
    if (flags & model::FL_FORCE_COPY)
        return 0;
    if (flags & model::FL_REPLACE_IF_OLDER)
        return 1;
    if (flags & model::FL_COPY_IF_NOT_EXIST)
        return 2;
    return 0;
}

} // namespace

CAddSrcFilesAttrDlg::CAddSrcFilesAttrDlg(QWidget* parent)
    : CBaseFilesAttrDlg(LoadText(res::IDS_ATTR_CAPTION), LoadText(res::IDS_ATTR_DESCRIPTION),
                        QStringLiteral("CAddSrcFilesAttrDlg"), parent),
      m_fileRow(new CFileNameRow(this)), m_destinations(new CAutoComboBox(this)),
      m_noUninstall(new QCheckBox(LoadText(res::IDS_ATTR_NO_UNINSTALL), this)),
      m_autoExecuteBox(new QCheckBox(LoadText(res::IDS_ATTR_AUTO_EXECUTE), this))
{
    m_destinations->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_destinations->setMinimumContentsLength(kDestinationRoom);
    auto* destinationLabel = BuddyLabel(LoadText(res::IDS_ATTR_DESTINATION), m_destinations, this);
    auto* destinationLayout = new QHBoxLayout;
    destinationLayout->addWidget(destinationLabel);
    destinationLayout->addWidget(m_destinations, 1);

    auto* rules = new QGroupBox(LoadText(res::IDS_ATTR_COPY_RULE), this);
    auto* rulesLayout = new QVBoxLayout(rules);
    const unsigned ruleTexts[3] = {res::IDS_ATTR_ALWAYS_COPY, res::IDS_ATTR_REPLACE_OLDER,
                                   res::IDS_ATTR_COPY_IF_MISSING};
    // The index ties text, button and flag together: ruleTexts, m_rules and kRuleFlags must keep
    // the same order. Sharing the group box as parent makes the buttons exclude each other.
    for (int rule = 0; rule < 3; ++rule) {
        m_rules[rule] = new QRadioButton(LoadText(ruleTexts[rule]), rules);
        rulesLayout->addWidget(m_rules[rule]);
    }

    Content().addWidget(m_fileRow);
    Content().addLayout(destinationLayout);
    Content().addWidget(rules);
    Content().addWidget(m_noUninstall);
    Content().addWidget(m_autoExecuteBox);
}

CAddSrcFilesAttrDlg::CAddSrcFilesAttrDlg(const std::vector<std::u16string>& paths, QWidget* parent)
    : CAddSrcFilesAttrDlg(parent)
{
    if (!paths.empty())
        m_fileText = paths.front();
    if (paths.size() == 1) {
        const RunnableExtension* runnable = RunnableOf(paths.front());
        m_autoExecute = runnable && (settings::Get<settings::Key::AutoExecute>() & runnable->autoExecuteBit) != 0;
        m_autoExecuteDisabled = runnable == nullptr;
    } else {
        m_autoExecuteDisabled = true;
    }
    if (!paths.empty() && std::all_of(paths.begin(), paths.end(), IsExistingCab))
        m_destination = settings::kDeviceTempFolder;
}

// The automatic run box stays enabled here whatever the extension, since the entry's own flag
// decides its state.
CAddSrcFilesAttrDlg::CAddSrcFilesAttrDlg(const model::FILELIST& entry, QWidget* parent) : CAddSrcFilesAttrDlg(parent)
{
    m_fileText = entry.Src.str();
    m_destination = entry.DestDir.str();
    m_flags = entry.Flags;
    m_autoExecute = (entry.Flags & model::FL_AUTO_EXECUTE) != 0;
}

void CAddSrcFilesAttrDlg::SetWizardPlatform(std::u16string_view platformShortName)
{
    m_wizardAndroid = platformShortName == model::PlatformDisplayName(model::PLATFORM_ANDROID);
}

int CAddSrcFilesAttrDlg::WidthForNewFiles(QWidget* parent)
{
    // The dialog as it is asked for new files, never shown: its own texts
    // decide, nothing the user typed or remembered.
    CAddSrcFilesAttrDlg probe(parent);
    // Also creates the buttons, so their width counts. Prepare would not do here: it asks for
    // OpeningWidth, which would build another probe, and so on without end.
    probe.ShowMode(DisplayMode::Description);
    return probe.sizeHint().width();
}

QWidget& CAddSrcFilesAttrDlg::FirstField()
{
    return *m_destinations;
}

void CAddSrcFilesAttrDlg::ShowFileRow(bool visible)
{
    m_fileRow->setVisible(visible);
}

void CAddSrcFilesAttrDlg::SetUp()
{
    m_autoExecuteBox->setEnabled(!m_autoExecuteDisabled);
    ShowValues();
    FillDestinations();
    int selected = m_destination.empty() ? 0 : m_destinations->FindNoCase(ToQString(m_destination));
    if (m_wizardAndroid)
        selected = m_destinations->FindNoCase(ToQString(kSdCard));
    m_destinations->setCurrentIndex(selected);
    m_destinations->setEditText(m_destinations->itemText(selected));
    ReadValues();
}

void CAddSrcFilesAttrDlg::FillDestinations()
{
    // A list that cannot be read leaves what could be read; the dialog works on.
    std::vector<std::u16string> folders = settings::LoadDestinations();
    for (const std::u16string_view fixed : {settings::kDeviceTempFolder, kSdCard})
        settings::AppendFixedDestination(folders, fixed);
    settings::OfferDestination(folders, m_destination);
    ShowDestinations(folders);
}

void CAddSrcFilesAttrDlg::ShowDestinations(const std::vector<std::u16string>& folders)
{
    m_destinations->clear();
    for (const std::u16string& folder : folders)
        m_destinations->addItem(ToQString(folder));
}

void CAddSrcFilesAttrDlg::ReadValues()
{
    int rule = 0;
    for (int i = 0; i < 3; ++i)
        if (m_rules[i]->isChecked())
            rule = i;
    m_autoExecute = m_autoExecuteBox->isChecked();
    // The flag word is what the dialog shows, nothing more: a bit the user
    // cannot see (an application's "user may uninstall", say) must not ride
    // along unnoticed.
    m_flags = kRuleFlags[rule] | (m_noUninstall->isChecked() ? model::FL_NO_UNINSTALL : 0U) |
              (m_autoExecute ? model::FL_AUTO_EXECUTE : 0U);
    m_destination = ToU16(m_destinations->currentText());
}

void CAddSrcFilesAttrDlg::ShowValues()
{
    m_fileRow->SetFileName(ToQString(m_fileText));
    m_rules[CopyRuleOf(m_flags)]->setChecked(true);
    m_noUninstall->setChecked((m_flags & model::FL_NO_UNINSTALL) != 0);
    m_autoExecuteBox->setChecked(m_autoExecute);
    m_destinations->setEditText(ToQString(m_destination));
}

void CAddSrcFilesAttrDlg::accept()
{
    ReadValues();
    if (m_destination.empty() || m_destination.back() != u'\\')
        m_destination += u'\\';
    ShowValues();
    std::vector<std::u16string> folders;
    for (int i = 0; i < m_destinations->count(); ++i)
        folders.push_back(ToU16(m_destinations->itemText(i)));
    settings::ConfirmDestination(folders, m_destination);
    ShowDestinations(folders);
    m_destinations->setCurrentIndex(0);
    // The store logs a list it cannot write; the files are added all the same.
    static_cast<void>(settings::SaveDestinations(folders));
    CBaseFilesAttrDlg::accept();
}

} // namespace dialogs
