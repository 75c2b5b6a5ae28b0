#include "dialogs/AddScriptDialog.h"

#include "app/ScriptFile.h"
#include "model/FileKinds.h"
#include "model/Project.h"
#include "platform/Path.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/ContextHelp.h"
#include "qtkit/DialogSize.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/PathEdit.h"
#include "qtkit/ProjectChoosers.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

using qtkit::BuddyLabel;
using qtkit::ChooseProjectScript;
using qtkit::LoadText;
using qtkit::MessageIcon;
using qtkit::OpenHelpTopic;
using qtkit::RememberDialogSize;
using qtkit::ShowMessage;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

namespace {

constexpr std::u16string_view kHelpTopic = u"addscriptsdialog";
constexpr std::uint8_t kPreInstallBit = 1;
constexpr std::uint8_t kAllButPreInstall = 14;

QString TodayInLongFormat()
{
    return QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
}

} // namespace

CAddScriptDlg::CAddScriptDlg(const std::u16string& projectFolder, bool preInstallOnly, std::uint8_t scriptsPresent,
                             QWidget* parent)
    : QDialog(parent), m_projectFolder(projectFolder), m_kinds(new QComboBox(this)),
      m_fileName(new qtkit::CPathEdit(this))
{
    setWindowTitle(LoadText(res::IDS_SCRIPT_DIALOG_CAPTION));
    setSizeGripEnabled(true);
    qtkit::SetHelpTopic(*this, kHelpTopic);

    auto* browse = new QToolButton(this);
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setAccessibleName(LoadText(res::IDS_SCRIPT_BROWSE));
    browse->setToolTip(LoadText(res::IDS_SCRIPT_BROWSE));
    connect(browse, &QToolButton::clicked, this, &CAddScriptDlg::Browse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(LoadText(res::IDS_SCRIPT_TYPE_LABEL), m_kinds), m_kinds);
    form->addRow(BuddyLabel(LoadText(res::IDS_SCRIPT_FILE_LABEL), m_fileName), fileRow);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // QDialog::accept is virtual, so this connection reaches the override below, which creates the
    // file before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { OpenHelpTopic(kHelpTopic); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);

    // A set bit hides a kind. With preInstallOnly the other three bits are forced on:
    // scriptsPresent 4 gives (4 & 1) | 14 = 14, which leaves the kind with bit 1 on offer, while
    // scriptsPresent 1 gives 15 and hides that one too.
    const std::uint8_t present = preInstallOnly
                                     ? static_cast<std::uint8_t>((scriptsPresent & kPreInstallBit) | kAllButPreInstall)
                                     : scriptsPresent;
    for (const std::uint8_t kind : model::ScriptKindsInDialogOrder())
        if ((present & model::ScriptPresenceBit(kind)) == 0)
            m_kinds->addItem(ToQString(model::ScriptDisplayName(kind).text), kind);
    // Sorts by the displayed name. The kind travels with its item as user data, so a row number
    // says nothing about the kind.
    m_kinds->model()->sort(0);
    connect(m_kinds, &QComboBox::currentIndexChanged, this, &CAddScriptDlg::KindChanged);
    // The first item added to an empty combo box becomes current by itself, before the signal is
    // connected, so setCurrentIndex may change nothing and emit nothing. The direct call makes
    // sure that a kind and a path are set. With no kinds on offer the path field stays empty.
    if (m_kinds->count() > 0) {
        m_kinds->setCurrentIndex(0);
        KindChanged();
    }
    RememberDialogSize(*this, QStringLiteral("CAddScriptDlg"));
}

void CAddScriptDlg::KindChanged()
{
    if (m_kinds->currentIndex() < 0)
        return;
    m_choice.kind = static_cast<std::uint8_t>(m_kinds->currentData().toUInt());
    const std::u16string path = platform::WithTrailingSeparator(m_projectFolder) +
                                std::u16string(model::kScriptsFolderName) + platform::kNativeSeparator +
                                std::u16string(model::ScriptFileName(m_choice.kind));
    m_fileName->setText(ToQString(path));
}

void CAddScriptDlg::Browse()
{
    const QString chosen = ChooseProjectScript(this, ToQString(m_projectFolder));
    // An empty result leaves the current path as it was.
    if (!chosen.isEmpty())
        m_fileName->setText(QFileInfo(chosen).absoluteFilePath());
}

// Closes the dialog as accepted in every case; the caller learns from the choice whether there is
// a script to add.
void CAddScriptDlg::accept()
{
    // A path typed relative is the project's, like the project's own sources.
    m_choice.path = platform::ResolveAgainst(m_projectFolder, ToU16(m_fileName->text()));
    if (m_kinds->currentIndex() < 0) {
        // No kind was on offer: kind and path both go back to their defaults, and no file is
        // created.
        m_choice = {};
    } else if (!app::CreateScriptFile(m_choice.path, m_choice.kind, ToU16(TodayInLongFormat()))) {
        // The message needs the path, so it is cleared only afterwards. The kind stays set; the
        // empty path alone marks the failure.
        ShowMessage(this, ToQString(res::FormatString(res::IDS_ERROR_OPENING_FILE, m_choice.path)),
                    MessageIcon::Warning);
        m_choice.path.clear();
    }
    QDialog::accept();
}

std::optional<app::ScriptChoice> RunAddScriptDialog(QWidget* parent, const std::u16string& projectFolder,
                                                    bool honeywellScanner, std::uint8_t scriptsPresent)
{
    // The scanner flag becomes preInstallOnly: for such a device only the Pre-Install script can
    // be offered.
    CAddScriptDlg dialog(projectFolder, honeywellScanner, scriptsPresent, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

} // namespace dialogs
