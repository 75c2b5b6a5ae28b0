/*
 * Collects the basic facts of a new project and, when the page is passed, has its folder made.
 * Construction builds the controls and then loads their defaults. From then on m_baseFolder is the
 * folder to build on, and typing a name works out the location shown from the two. validatePage
 * has the fields checked, stores the derived values in members and then settles the folder.
 * FillValues hands on those members, so it needs a validatePage that returned true.
 */
#include "dialogs/InfoPage.h"

#include "app/editing/ProjectLimits.h"
#include "dialogs/PackageWizard.h"
#include "model/Catalogue.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/PathEdit.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using qtkit::PromptAnswer;

using qtkit::AskYesNo;
using qtkit::BuddyLabel;
using qtkit::ChooseFolder;
using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

namespace {

constexpr std::u16string_view kInitialVersion = u"1.0";
constexpr std::u16string_view kInitialMinimumOs = u"2.0";
constexpr std::u16string_view kInitialMaximumOs = u"10.0";

QComboBox* MakeChoiceBox(const std::vector<std::u16string>& names, bool editable)
{
    auto* box = new QComboBox;
    box->setEditable(editable);
    for (const std::u16string& name : names)
        box->addItem(ToQString(name));
    return box;
}

QComboBox* MakeOsVersionBox(std::span<const std::u16string_view> choices)
{
    auto* box = new QComboBox;
    box->setEditable(true);
    // Without this policy, Enter in an editable box would add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::u16string_view choice : choices)
        box->addItem(ToQString(choice));
    // lineEdit() is null until the box is editable, so setEditable(true) has to come first.
    box->lineEdit()->setMaxLength(static_cast<int>(app::kMaxOsVersionLength));
    return box;
}

QLineEdit* MakeEdit(std::size_t maxLength)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(static_cast<int>(maxLength));
    return edit;
}

void AddRow(QFormLayout& form, unsigned labelId, QWidget* field)
{
    form.addRow(BuddyLabel(LoadText(labelId), field), field);
}

// A name not in the catalogue has the code -1.
int CodeOrNone(std::optional<std::uint16_t> code)
{
    // A code runs from 0 to 65535 and always fits in int, so -1 cannot be mistaken for a real one.
    return code ? static_cast<int>(*code) : -1;
}

} // namespace

CInfoPage::CInfoPage(CPackageWizard& wizard) : m_wizard(wizard)
{
    BuildControls();
    SetUp();
}

void CInfoPage::BuildControls()
{
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("projectName"));
    m_location = new qtkit::CPathEdit;
    m_location->setMaxLength(static_cast<int>(app::kMaxLocationLength));
    m_location->setObjectName(QStringLiteral("projectLocation"));
    m_browse = new QPushButton(LoadText(res::IDS_BROWSE_BUTTON));
    m_browse->setAccessibleName(LoadText(res::IDS_BROWSE_LOCATION));
    m_processor = MakeChoiceBox(app::ProcessorChoices(), false);
    m_platform = MakeChoiceBox(app::PlatformChoices(), false);
    m_minimumOs = MakeOsVersionBox(model::MinimumOsVersionChoices());
    m_maximumOs = MakeOsVersionBox(model::MaximumOsVersionChoices());
    m_version = MakeEdit(app::kMaxVersionLength);
    m_comment = MakeEdit(app::kMaxCommentLength);
    m_vendor = MakeEdit(app::kMaxVendorLength);

    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(m_location, 1);
    locationRow->addWidget(m_browse);
    // A form row holds one field, so the edit and the button share this container. Its margins go
    // to zero so that the edit lines up with the fields of the other rows.
    auto* locationField = new QWidget;
    locationField->setLayout(locationRow);
    locationRow->setContentsMargins(0, 0, 0, 0);

    auto* form = new QFormLayout(this);
    AddRow(*form, res::IDS_LABEL_PROJECT_NAME, m_name);
    // AddRow would tie the label to the container; this label belongs to the path edit inside it.
    form->addRow(BuddyLabel(LoadText(res::IDS_LABEL_PROJECT_LOCATION), m_location), locationField);
    AddRow(*form, res::IDS_LABEL_PROCESSOR, m_processor);
    AddRow(*form, res::IDS_LABEL_PLATFORM, m_platform);

    auto* osGroup = new QGroupBox(LoadText(res::IDS_LABEL_OS_VERSIONS));
    auto* osForm = new QFormLayout(osGroup);
    AddRow(*osForm, res::IDS_LABEL_OS_FROM, m_minimumOs);
    AddRow(*osForm, res::IDS_LABEL_OS_TO, m_maximumOs);
    form->addRow(osGroup);

    AddRow(*form, res::IDS_LABEL_VERSION_STRING, m_version);
    AddRow(*form, res::IDS_LABEL_COMMENT, m_comment);
    AddRow(*form, res::IDS_LABEL_VENDOR, m_vendor);

    connect(m_name, &QLineEdit::textEdited, this, &CInfoPage::OnNameEdited);
    connect(m_browse, &QPushButton::clicked, this, &CInfoPage::OnBrowse);
}

void CInfoPage::SetUp()
{
    const std::u16string location = app::InitialLocation(settings::Get<settings::Key::ProjectPath>());
    // The field's text gains the name as it is typed, so the bare folder is kept separately.
    m_baseFolder = location;
    m_location->setText(ToQString(location));
    m_processor->setCurrentIndex(0);
    m_platform->setCurrentIndex(0);
    m_version->setText(ToQString(kInitialVersion));
    m_minimumOs->setCurrentText(ToQString(kInitialMinimumOs));
    m_maximumOs->setCurrentText(ToQString(kInitialMaximumOs));
    ApplyNameLimit();
}

// Has to run after every change of m_baseFolder, because the room left for a name depends on the
// folder. If the new limit is shorter than the name already typed, QLineEdit cuts that name.
void CInfoPage::ApplyNameLimit()
{
    // A limit of 0 makes QLineEdit refuse every character, which is what a
    // base folder without room for a name needs.
    m_name->setMaxLength(static_cast<int>(app::ProjectNameLimit(m_baseFolder)));
}

// Rebuilds the location from the base folder and the whole name each time instead of extending the
// text shown, so deleted characters disappear from it too.
void CInfoPage::OnNameEdited()
{
    const std::u16string name = ToU16(m_name->text());
    m_location->setText(ToQString(app::LocationForName(m_baseFolder, name)));
    m_location->end(false);
}

void CInfoPage::OnBrowse()
{
    const QString folder = ChooseFolder(this, LoadText(res::IDS_SELECT_FOLDER), m_location->text());
    if (folder.isEmpty())
        return;
    const std::u16string location = platform::UniversalPath(platform::WithTrailingSeparator(ToU16(folder)));
    m_location->setText(ToQString(location));
    // The field cuts a path longer than its maximum length. Reading the text back keeps the base
    // folder equal to what is shown, and the name limit is computed from that.
    m_baseFolder = ToU16(m_location->text()); // as the field keeps it
    ApplyNameLimit();
}

// Takes the texts as entered, untrimmed. Comment and vendor are absent because the check does not
// get them; FillValues reads them from their fields.
app::InformationValues CInfoPage::ReadValues() const
{
    app::InformationValues values;
    values.name = ToU16(m_name->text());
    values.location = ToU16(m_location->text());
    values.processor = ToU16(m_processor->currentText());
    values.platform = ToU16(m_platform->currentText());
    values.minimumOs = ToU16(m_minimumOs->currentText());
    values.maximumOs = ToU16(m_maximumOs->currentText());
    values.version = ToU16(m_version->text());
    return values;
}

void CInfoPage::FocusField(app::InformationField field)
{
    QWidget* widget = nullptr;
    switch (field) {
    case app::InformationField::None: return;
    case app::InformationField::Name: widget = m_name; break;
    case app::InformationField::Location: widget = m_location; break;
    case app::InformationField::Version: widget = m_version; break;
    case app::InformationField::MinimumOs: widget = m_minimumOs; break;
    case app::InformationField::MaximumOs: widget = m_maximumOs; break;
    }
    widget->setFocus(Qt::OtherFocusReason);
}

void CInfoPage::Tell(unsigned messageId)
{
    ShowWizardMessage(this, LoadText(messageId));
}

bool CInfoPage::validatePage()
{
    const app::InformationValues values = ReadValues();
    if (const auto problem = app::CheckInformation(values)) {
        FocusField(problem->focus);
        Tell(problem->message);
        return false;
    }
    // Has to precede PassProjectFolder, whose name argument is the m_trimmedName set here. If the
    // folder is then refused, the members keep these values until the next attempt overwrites
    // them.
    TakeDerivedValues(values);
    return PassProjectFolder(values.location, m_trimmedName);
}

void CInfoPage::TakeDerivedValues(const app::InformationValues& values)
{
    m_trimmedName = std::u16string(platform::TrimBlanks(values.name));
    m_processorShort = std::u16string(model::ProcessorShortName(values.processor));
    m_processorCode = CodeOrNone(model::ProcessorCode(values.processor));
    m_platformShort = std::u16string(model::PlatformShortName(values.platform));
    m_platformCode = CodeOrNone(model::PlatformCode(values.platform));
    m_osRange =
        model::JoinOsVersionRange(model::ParseOsVersion(values.minimumOs), model::ParseOsVersion(values.maximumOs));
}

// Turns the outcome of making the folder into the answer of validatePage. A bad path or a too long
// file name is refused with a message; an existing project passes only if the user agrees to
// overwrite it.
bool CInfoPage::PassProjectFolder(const std::u16string& location, const std::u16string& name)
{
    const app::ProjectFolderStep step = app::MakeProjectFolder(location, name, m_wizard.Made());
    switch (step.outcome) {
    case app::ProjectFolderOutcome::InvalidPath:
        FocusField(app::InformationField::Location);
        Tell(res::IDS_INVALID_PROJECT_PATH);
        return false;
    case app::ProjectFolderOutcome::FileNameTooLong: Tell(res::IDS_FILE_TOO_LONG); return false;
    case app::ProjectFolderOutcome::ProjectExists:
        // Yes gives the user's project up to the new one: Enter must not.
        if (!AskYesNo(this, LoadText(res::IDS_OVERWRITE_PROJECT), PromptAnswer::No))
            return false;
        break;
    case app::ProjectFolderOutcome::Ready: break;
    }
    // Not reached on a refusal, so the wizard then keeps the folder and name it had. The folder is
    // the one from the step, not the text of the location field.
    m_wizard.SetProject(step.folder, name);
    return true;
}

// PageAfter looks at the platform box itself: a printer platform leads to the files page, any
// other to the scripts page.
int CInfoPage::nextId() const
{
    // Before the first Next the platform is not known yet; QWizard asks
    // early to lay out its buttons.
    return m_wizard.PageAfter(CPackageWizard::InfoPageId);
}

// Mixes two sources: name, platform, processor and OS range come from the last TakeDerivedValues,
// while comment, vendor and version are read from their fields now.
void CInfoPage::FillValues(app::NewProjectValues& values) const
{
    values.location = m_wizard.ProjectFolder();
    values.name = m_trimmedName;
    values.packageFile = app::PackageFileForName(m_trimmedName);
    values.comment = ToU16(m_comment->text());
    values.vendor = ToU16(m_vendor->text());
    values.version = ToU16(m_version->text());
    values.osVersionRange = m_osRange;
    values.platform = m_platformShort;
    values.platformCode = m_platformCode;
    values.processor = m_processorShort;
    values.processorCode = m_processorCode;
}

} // namespace dialogs
