#include "dialogs/WizSizeSettings.h"

#include "app/NewPackageRules.h"
#include "app/editing/PackageProperties.h"
#include "app/editing/ProjectLimits.h"
#include "dialogs/PackageWizard.h"
#include "model/Catalogue.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/LineEdit.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

using qtkit::BuddyLabel;
using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

namespace {

// Room for any number the field takes, and for the mistake in one to be seen.
constexpr int kAdditionalSpaceLength = 30;
constexpr double kBytesPerKilobyte = 1024.0;

// The edit is created without a parent; it gets one when the form it is added to becomes part of
// the page's layout.
QLineEdit* MakeReadOnlyEdit()
{
    auto* edit = new qtkit::CLineEdit;
    edit->setReadOnly(true);
    return edit;
}

// Field and buddy are separate because the timeout row passes a container widget as its field,
// while the label has to belong to the line edit inside it.
void AddRow(QFormLayout& form, unsigned labelId, QWidget* field, QWidget* buddy)
{
    form.addRow(BuddyLabel(LoadText(labelId), buddy), field);
}

QString Kilobytes(double value)
{
    return QLocale().toString(value, 'f', 2);
}

} // namespace

// BuildControls has to come first, as the control pointers are null until then. The slots are not
// run by the setters here, so the message and timeout are disabled by hand to match the unticked
// prompt box. The totals stay blank until the first Recompute.
CWizSizeSettings::CWizSizeSettings(CPackageWizard& wizard) : m_wizard(wizard)
{
    BuildControls();
    m_checkDevice->setChecked(true);
    m_additional->setText(QStringLiteral("0"));
    m_timeout->setText(QString::number(app::kMinPromptTimeout));
    m_message->setEnabled(false);
    m_timeout->setEnabled(false);
}

void CWizSizeSettings::BuildControls()
{
    // The check box's long text wraps in a label of its own; a check box
    // would widen the whole sheet to one line of it.
    m_checkDevice = new QCheckBox;
    m_checkDevice->setAccessibleName(LoadText(res::IDS_CHECK_DEVICE));
    auto* checkDeviceText = new QLabel(LoadText(res::IDS_CHECK_DEVICE));
    checkDeviceText->setWordWrap(true);
    qtkit::SetBuddy(*checkDeviceText, *m_checkDevice);
    auto* checkDeviceRow = new QHBoxLayout;
    checkDeviceRow->addWidget(m_checkDevice, 0, Qt::AlignTop);
    checkDeviceRow->addWidget(checkDeviceText, 1);
    m_additional = new QLineEdit;
    // Whatever is typed stays as typed; Finish refuses, with a message, what
    // is not a number of kilobytes.
    m_additional->setMaxLength(kAdditionalSpaceLength);
    m_totalFileSpace = MakeReadOnlyEdit();
    m_totalSpace = MakeReadOnlyEdit();
    m_prompt = new QCheckBox(LoadText(res::IDS_PROMPT_CHECK));
    m_message = new QLineEdit;
    m_message->setMaxLength(static_cast<int>(app::kMaxPromptMessageLength));
    m_timeout = new QLineEdit;

    // The intro asks for the additional space and looks as usable as its field.
    auto* intro = new QLabel(LoadText(res::IDS_SPACE_INTRO));
    intro->setWordWrap(true);
    qtkit::SetBuddy(*intro, *m_additional);
    auto* spaceGroup = new QGroupBox(LoadText(res::IDS_SPACE_GROUP));
    auto* spaceLayout = new QVBoxLayout(spaceGroup);
    spaceLayout->addLayout(checkDeviceRow);
    spaceLayout->addWidget(intro);
    auto* spaceForm = new QFormLayout;
    AddRow(*spaceForm, res::IDS_LABEL_ADDITIONAL_SPACE, m_additional, m_additional);
    AddRow(*spaceForm, res::IDS_LABEL_TOTAL_FILE_SPACE, m_totalFileSpace, m_totalFileSpace);
    AddRow(*spaceForm, res::IDS_LABEL_TOTAL_SPACE, m_totalSpace, m_totalSpace);
    spaceLayout->addLayout(spaceForm);

    auto* timeoutRow = new QWidget;
    auto* timeoutLayout = new QHBoxLayout(timeoutRow);
    timeoutLayout->setContentsMargins(0, 0, 0, 0);
    timeoutLayout->addWidget(m_timeout);
    auto* seconds = new QLabel(LoadText(res::IDS_LABEL_SECONDS));
    qtkit::SetBuddy(*seconds, *m_timeout);
    timeoutLayout->addWidget(seconds);
    timeoutLayout->addStretch(1);
    auto* promptForm = new QFormLayout;
    AddRow(*promptForm, res::IDS_LABEL_MESSAGE, m_message, m_message);
    AddRow(*promptForm, res::IDS_LABEL_TIMEOUT, timeoutRow, m_timeout);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(spaceGroup);
    layout->addWidget(m_prompt);
    layout->addLayout(promptForm);
    layout->addStretch(1);

    connect(m_checkDevice, &QCheckBox::clicked, this, &CWizSizeSettings::OnCheckDeviceClicked);
    connect(m_prompt, &QCheckBox::clicked, this, &CWizSizeSettings::OnPromptClicked);
    connect(m_additional, &QLineEdit::editingFinished, this, &CWizSizeSettings::Recompute);
}

void CWizSizeSettings::Activate()
{
    const bool printer = m_wizard.IsPrinter();
    if (printer) {
        for (QWidget* control : std::initializer_list<QWidget*>{m_additional, m_totalFileSpace, m_totalSpace,
                                                                m_checkDevice, m_prompt, m_message, m_timeout})
            control->setEnabled(false);
        m_checkDevice->setChecked(false);
    } else {
        m_checkDevice->setEnabled(true);
    }
    if (printer || model::IsAndroidPlatform(m_wizard.PlatformShortName())) {
        m_prompt->setEnabled(false);
        m_prompt->setChecked(false);
    } else {
        m_prompt->setEnabled(true);
    }
    Recompute();
}

// The wizard decides the page order; this page only names itself.
int CWizSizeSettings::nextId() const
{
    return m_wizard.PageAfter(CPackageWizard::SizePageId);
}

std::optional<double> CWizSizeSettings::AdditionalKilobytes() const
{
    // An emptied field counts as no extra space.
    if (m_additional->text().trimmed().isEmpty())
        return 0.0;
    return app::ParseExtraSpaceKb(ToU16(m_additional->text()));
}

void CWizSizeSettings::Recompute()
{
    const std::optional<double> additional = AdditionalKilobytes();
    if (m_additional->text().trimmed().isEmpty())
        m_additional->setText(QStringLiteral("0"));
    const double files = m_wizard.FilesTotalSize() / kBytesPerKilobyte;
    m_totalFileSpace->setText(Kilobytes(files));
    // No total is better than a wrong one while the space is not a number.
    m_totalSpace->setText(additional ? Kilobytes(files + *additional) : QString());

    // The default follows the project name until the user writes a message
    // of their own.
    const QString message = ToQString(app::DefaultPromptMessage(m_wizard.ProjectName()));
    if (m_message->text().isEmpty() || m_message->text() == m_defaultMessage)
        m_message->setText(message);
    m_defaultMessage = message;
}

void CWizSizeSettings::OnCheckDeviceClicked()
{
    const bool check = m_checkDevice->isChecked();
    m_additional->setEnabled(check);
    // Zero is written before Recompute reads the field, so the total falls back to the files
    // alone. Ticking the box again starts from 0, not from the earlier number.
    if (!check)
        m_additional->setText(QStringLiteral("0"));
    Recompute();
}

// Only the enabled state changes; the message and timeout texts survive when the box is cleared
// and ticked again.
void CWizSizeSettings::OnPromptClicked()
{
    const bool prompt = m_prompt->isChecked();
    m_message->setEnabled(prompt);
    m_timeout->setEnabled(prompt);
}

bool CWizSizeSettings::validatePage()
{
    // The fields in the order the page shows them.
    if (m_checkDevice->isChecked() && !AdditionalKilobytes()) {
        m_additional->setFocus(Qt::OtherFocusReason);
        ShowWizardMessage(this, ToQString(app::ExtraSpaceMessage()));
        return false;
    }
    const QString problem = ToQString(app::CheckPromptTimeout(ToU16(m_timeout->text())));
    if (problem.isEmpty())
        return true;
    m_timeout->setFocus(Qt::OtherFocusReason);
    ShowWizardMessage(this, problem);
    return false;
}

void CWizSizeSettings::FillValues(app::NewProjectValues& values) const
{
    values.checkDeviceMemory = m_checkDevice->isChecked();
    values.extraSizeKilobytes = static_cast<float>(AdditionalKilobytes().value_or(0.0));
    values.prompt = m_prompt->isChecked();
    values.promptMessage = ToU16(m_message->text());
    values.promptTimeout = ToU16(m_timeout->text());
}

} // namespace dialogs
