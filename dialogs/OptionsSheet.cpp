/*
 * Shows two tabbed pages of options and writes their choices to the settings store. Each page
 * loads its settings when constructed and emits changed() once the user alters something, which
 * turns the Apply button on. Apply and OK both go through CPreferencesSheet::Apply, which collects
 * the mask of file kinds from the first page and lets the build page store its own values. Cancel
 * leaves whatever was not applied unwritten.
 */
#include "dialogs/OptionsSheet.h"

#include "model/FileKinds.h"
#include "packager/format/ChunkEncoder.h"
#include "platform/DisplayText.h"
#include "platform/FileSystem.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/ContextHelp.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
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

constexpr std::u16string_view kFileSettingTopic = u"optionsdialog_filesetting";
constexpr std::u16string_view kBuildTopic = u"optionsdialog_build";

// The encoders in the order of the list, each with the line that says what
// it is for.
struct CompressorChoice {
    packager::ChunkCompressor compressor;
    unsigned textId;
};
constexpr std::array<CompressorChoice, 3> kCompressors = {{
    {packager::ChunkCompressor::CHUNK_DEFAULT, res::IDS_COMPRESSOR_DEFAULT},
    {packager::ChunkCompressor::CHUNK_SMALLEST, res::IDS_COMPRESSOR_SMALLEST},
    {packager::ChunkCompressor::CHUNK_ZLIB9, res::IDS_COMPRESSOR_ZLIB9},
}};

QString CheckBoxText(std::uint8_t bit)
{
    for (const model::AutoExecuteKind& kind : model::AutoExecuteKinds())
        if (kind.bit == bit)
            return ToQString(kind.checkBoxText);
    return {};
}

} // namespace

// Box i stands for bit kScreenOrder[i], here and in Mask; the two loops must keep the same order.
CFilePropertySettingPage::CFilePropertySettingPage(QWidget* parent) : QWidget(parent)
{
    auto* group = new QGroupBox(LoadText(res::IDS_AUTO_EXECUTE_FILE), this);
    auto* groupLayout = new QVBoxLayout(group);
    const std::uint32_t mask = settings::Get<settings::Key::AutoExecute>();
    for (std::size_t i = 0; i < kScreenOrder.size(); ++i) {
        auto* box = new QCheckBox(CheckBoxText(kScreenOrder[i]), group);
        // For a stored mask of 0x0A, the bits 0x08 and 0x02, the second and third boxes come up
        // checked.
        box->setChecked((mask & kScreenOrder[i]) != 0);
        // clicked comes from the user's action, not from setChecked.
        connect(box, &QCheckBox::clicked, this, &CFilePropertySettingPage::changed);
        groupLayout->addWidget(box);
        m_boxes[i] = box;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
}

CBuildSettingPage::CBuildSettingPage(QWidget* parent)
    : QWidget(parent), m_compressor(new QComboBox(this)), m_threads(new QSpinBox(this))
{
    // Each entry carries the encoder's name as its data, and Apply stores that name instead of the
    // visible text.
    for (const CompressorChoice& choice : kCompressors)
        m_compressor->addItem(LoadText(choice.textId), ToQString(packager::ChunkCompressorName(choice.compressor)));
    // A name the program does not know builds with the default, so the list
    // shows the default for it.
    const auto stored = packager::ParseChunkCompressor(settings::Get<settings::Key::Compressor>());
    // findData gives -1 for an encoder that is not in the list; std::max turns that into row 0,
    // which is the default encoder.
    m_compressor->setCurrentIndex(std::max(0, m_compressor->findData(ToQString(packager::ChunkCompressorName(
                                                  stored.value_or(packager::ChunkCompressor::CHUNK_DEFAULT))))));

    // 0 has to stay the minimum: a spin box shows its special text in place of the number only at
    // the minimum value.
    m_threads->setRange(0, settings::RowOf(settings::Key::BuildThreads).most);
    m_threads->setSpecialValueText(
        ToQString(res::FormatString(res::IDS_EVERY_PROCESSOR, settings::DefaultBuildThreads())));
    // A stored number above the range is shown as the maximum, and the store keeps the old number
    // until a change on this page is applied.
    m_threads->setValue(static_cast<int>(settings::Get<settings::Key::BuildThreads>()));

    auto* layout = new QFormLayout(this);
    layout->addRow(qtkit::BuddyLabel(LoadText(res::IDS_LABEL_COMPRESSOR), m_compressor, this), m_compressor);
    layout->addRow(qtkit::BuddyLabel(LoadText(res::IDS_LABEL_BUILD_THREADS), m_threads, this), m_threads);

    // Connected only after the controls are filled, so that loading the stored values does not
    // count as a change and cause a write.
    const auto noteChange = [this] {
        m_changed = true;
        Q_EMIT changed();
    };
    connect(m_compressor, &QComboBox::currentIndexChanged, this, noteChange);
    connect(m_threads, &QSpinBox::valueChanged, this, noteChange);
}

bool CBuildSettingPage::Apply()
{
    if (!m_changed)
        return true;
    // A change to either control writes both values. The && stops at a failed compressor write,
    // and m_changed then stays set, so the next Apply tries both again.
    const bool stored =
        settings::Set<settings::Key::Compressor>(m_compressor->currentData().toString().toStdU16String()) &&
        settings::Set<settings::Key::BuildThreads>(static_cast<unsigned>(m_threads->value()));
    m_changed = !stored;
    return stored;
}

// The reverse of the constructor's loop: with only the first two boxes checked the result is 0x01
// | 0x08 = 0x09, and with none it is 0.
std::uint32_t CFilePropertySettingPage::Mask() const
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            mask |= kScreenOrder[i];
    return mask;
}

CPreferencesSheet::CPreferencesSheet(QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_page(new CFilePropertySettingPage(this)),
      m_buildPage(new CBuildSettingPage(this)),
      m_buttons(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply | QDialogButtonBox::Help, this))
{
    setWindowTitle(LoadText(res::IDS_OPTIONS_CAPTION));
    setSizeGripEnabled(true);
    m_tabs->addTab(m_page, LoadText(res::IDS_FILE_SETTING));
    m_tabs->addTab(m_buildPage, LoadText(res::IDS_BUILD_SETTING));
    qtkit::SetHelpTopic(*m_page, kFileSettingTopic);
    qtkit::SetHelpTopic(*m_buildPage, kBuildTopic);
    // The tabs and buttons around the pages lead to the page in front.
    qtkit::SetHelpTopic(*this, kFileSettingTopic);
    // The topic is read back from the page in front, so a further tab needs only a SetHelpTopic
    // call of its own.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this] { qtkit::SetHelpTopic(*this, qtkit::HelpTopicOf(m_tabs->currentWidget()).toStdU16String()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);

    QAbstractButton* apply = Button(QDialogButtonBox::Apply);
    apply->setEnabled(false);
    const auto enableApply = [apply] { apply->setEnabled(true); };
    connect(m_page, &CFilePropertySettingPage::changed, apply, enableApply);
    connect(m_buildPage, &CBuildSettingPage::changed, apply, enableApply);
    connect(apply, &QAbstractButton::clicked, this, &CPreferencesSheet::Apply);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPreferencesSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CPreferencesSheet::reject);
    connect(m_buttons, &QDialogButtonBox::helpRequested, this, &CPreferencesSheet::OpenHelp);

    restoreGeometry(qtkit::CFrameworkProfile::WindowGeometry(kSizeKey));
    // The sheet opens in its first field, not on the tabs above it.
    m_page->Boxes().front()->setFocus(Qt::OtherFocusReason);
}

// Runs however the sheet was closed, so the geometry is kept after Cancel too.
CPreferencesSheet::~CPreferencesSheet()
{
    qtkit::CFrameworkProfile::SetWindowGeometry(kSizeKey, saveGeometry());
}

// Gives null for a button the box does not have; the calls here ask for Apply, which the
// constructor creates.
QAbstractButton* CPreferencesSheet::Button(int standardButton) const
{
    return m_buttons->button(static_cast<QDialogButtonBox::StandardButton>(standardButton));
}

// The mask goes first, and || skips the build page when that write fails. After a failure the
// Apply button stays as it was, so the user can try again.
bool CPreferencesSheet::Apply()
{
    if (!settings::Set<settings::Key::AutoExecute>(m_page->Mask()) || !m_buildPage->Apply()) {
        // Which file, and why: the user can do something about either.
        const settings::WriteFailure failure = settings::LastWriteFailure();
        const std::u16string title(res::LoadString(res::IDS_ERROR_SAVING_VIEW_PREFERENCES));
        // Without a file name there is nothing to fill into the longer text, so only the general
        // message is shown.
        const QString text = failure.file.empty()
                                 ? LoadText(res::IDS_ERROR_SAVING_VIEW_PREFERENCES)
                                 : qtkit::ToQString(res::FormatString(res::IDS_SETTINGS_FILE_NOT_WRITTEN, title,
                                                                      platform::DisplayName(failure.file),
                                                                      platform::ErrorText(failure.error)));
        ShowMessage(this, text, MessageIcon::Error);
        return false;
    }
    Button(QDialogButtonBox::Apply)->setEnabled(false);
    return true;
}

void CPreferencesSheet::accept()
{
    // Because QDialog::accept follows only a successful Apply, an Accepted result means the
    // choices were stored. OK stores the mask even when no box was touched.
    if (Apply())
        QDialog::accept();
}

void CPreferencesSheet::OpenHelp() const
{
    OpenHelpTopic(qtkit::HelpTopicOf(m_tabs->currentWidget()).toStdU16String());
}

bool RunOptionsSheet(QWidget* parent)
{
    CPreferencesSheet sheet(parent);
    return sheet.exec() == QDialog::Accepted;
}

} // namespace dialogs
