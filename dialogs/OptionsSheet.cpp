#include "dialogs/OptionsSheet.h"

#include "model/FileKinds.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using qtkit::LoadText;
using qtkit::MessageIcon;
using qtkit::OpenHelpTopic;
using qtkit::ShowMessage;
using qtkit::ToQString;

namespace dialogs {

namespace {

// The kinds in the order of their check boxes on the page; their bits follow
// the file kinds instead.
constexpr std::array<std::uint8_t, 8> kScreenOrder = {0x01, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40, 0x80};

const QString kSizeKey = QStringLiteral("CPreferencesSheet/Geometry");

QString CheckBoxText(std::uint8_t bit)
{
    for (const model::AutoExecuteKind& kind : model::AutoExecuteKinds())
        if (kind.bit == bit)
            return ToQString(kind.checkBoxText);
    return {};
}

} // namespace

CFilePropertySettingPage::CFilePropertySettingPage(QWidget* parent) : QWidget(parent)
{
    auto* group = new QGroupBox(LoadText(res::IDS_AUTO_EXECUTE_FILE), this);
    auto* groupLayout = new QVBoxLayout(group);
    const std::uint32_t mask = settings::GetAutoExecute();
    for (std::size_t i = 0; i < kScreenOrder.size(); ++i) {
        auto* box = new QCheckBox(CheckBoxText(kScreenOrder[i]), group);
        box->setChecked((mask & kScreenOrder[i]) != 0);
        connect(box, &QCheckBox::clicked, this, &CFilePropertySettingPage::changed);
        groupLayout->addWidget(box);
        m_boxes[i] = box;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
}

std::uint32_t CFilePropertySettingPage::Mask() const
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            mask |= kScreenOrder[i];
    return mask;
}

CPreferencesSheet::CPreferencesSheet(QWidget* parent)
    : QDialog(parent), m_page(new CFilePropertySettingPage(this)),
      m_buttons(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply | QDialogButtonBox::Help, this))
{
    setWindowTitle(LoadText(res::IDS_OPTIONS_CAPTION));
    setSizeGripEnabled(true);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_page, LoadText(res::IDS_FILE_SETTING));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(m_buttons);

    QAbstractButton* apply = Button(QDialogButtonBox::Apply);
    apply->setEnabled(false);
    connect(m_page, &CFilePropertySettingPage::changed, apply, [apply] { apply->setEnabled(true); });
    connect(apply, &QAbstractButton::clicked, this, &CPreferencesSheet::Apply);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPreferencesSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CPreferencesSheet::reject);
    connect(m_buttons, &QDialogButtonBox::helpRequested, this, [] { OpenHelpTopic(u"optionsdialog_filesetting"); });

    restoreGeometry(qtkit::CFrameworkProfile::WindowGeometry(kSizeKey));
}

CPreferencesSheet::~CPreferencesSheet()
{
    qtkit::CFrameworkProfile::SetWindowGeometry(kSizeKey, saveGeometry());
}

QAbstractButton* CPreferencesSheet::Button(int standardButton) const
{
    return m_buttons->button(static_cast<QDialogButtonBox::StandardButton>(standardButton));
}

bool CPreferencesSheet::Apply()
{
    if (!settings::SetAutoExecute(m_page->Mask())) {
        ShowMessage(this, LoadText(res::IDS_ERROR_SAVING_VIEW_PREFERENCES), MessageIcon::Error);
        return false;
    }
    Button(QDialogButtonBox::Apply)->setEnabled(false);
    return true;
}

void CPreferencesSheet::accept()
{
    if (Apply())
        QDialog::accept();
}

bool RunOptionsSheet(QWidget* parent)
{
    CPreferencesSheet sheet(parent);
    return sheet.exec() == QDialog::Accepted;
}

} // namespace dialogs
