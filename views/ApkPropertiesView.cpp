#include "views/ApkPropertiesView.h"

#include "dialogs/HelpTopic.h"
#include "dialogs/QtText.h"
#include "dialogs/Questions.h"
#include "platform/Path.h"
#include "views/ViewAppearance.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <filesystem>
#include <fstream>

namespace views {

namespace {

using dialogs::LoadText;
using dialogs::ToQString;
using dialogs::ToU16;

constexpr int kFileInfoSlot = 0;
// Every Android application goes to the device's internal storage; the
// closing backslash is the one every destination of a project carries.
constexpr std::u16string_view kInternalStorage = u"Internal Storage\\";

} // namespace

CApkPropertiesView::CApkPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryEditor(document, position, parent), m_entry(*position)
{
    m_ui.file = new QLineEdit(ToQString(m_entry.Src), this);
    m_ui.file->setReadOnly(true);
    m_ui.noUserUninstall = new QCheckBox(LoadText(res::IDS_APK_NO_USER_UNINSTALL), this);
    m_ui.keepOnProfileDelete = new QCheckBox(LoadText(res::IDS_APK_KEEP_ON_PROFILE_DELETE), this);
    m_ui.autoRun = new QCheckBox(LoadText(res::IDS_APK_AUTO_RUN), this);
    m_ui.save = new QPushButton(LoadText(res::IDS_BUTTON_SAVE), this);
    m_ui.help = new QPushButton(LoadText(res::IDS_BUTTON_HELP), this);

    auto* fileLabel = new QLabel(LoadText(res::IDS_FILE_LABEL), this);
    fileLabel->setBuddy(m_ui.file);
    m_ui.file->setAccessibleName(LoadText(res::IDS_FILE_LABEL));
    auto* layout = new QGridLayout(this);
    layout->addWidget(fileLabel, 0, 0);
    layout->addWidget(m_ui.file, 0, 1);
    layout->addWidget(m_ui.save, 0, 2);
    layout->addWidget(m_ui.noUserUninstall, 1, 0, 1, 2);
    layout->addWidget(m_ui.help, 1, 2);
    layout->addWidget(m_ui.keepOnProfileDelete, 2, 0, 1, 2);
    layout->addWidget(m_ui.autoRun, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    m_ui.noUserUninstall->setChecked(!(m_entry.Flags & model::FL_USER_UNINSTALL));
    m_ui.keepOnProfileDelete->setChecked(m_entry.Flags & model::FL_NO_UNINSTALL);
    m_ui.autoRun->setChecked(m_entry.Flags & model::FL_AUTO_EXECUTE);

    for (QCheckBox* box : {m_ui.noUserUninstall, m_ui.keepOnProfileDelete, m_ui.autoRun})
        connect(box, &QCheckBox::clicked, this, &CApkPropertiesView::MarkModified);
    connect(m_ui.save, &QPushButton::clicked, this, &CApkPropertiesView::Save);
    const auto help = [] { dialogs::OpenHelpTopic(u"filepropsdialog_general"); };
    connect(m_ui.help, &QPushButton::clicked, this, help);
    auto* f1 = new QShortcut(QKeySequence(QKeySequence::HelpContents), this, help);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    ApplyAppearance();
}

void CApkPropertiesView::ApplyAppearance()
{
    ApplyViewSettings(*this, settings::GetViewSettings(kFileInfoSlot), false);
}

void CApkPropertiesView::MarkModified()
{
    Document().SetModified();
    if (m_modified)
        return;
    m_modified = true;
    Q_EMIT titleChanged();
}

QString CApkPropertiesView::Title() const
{
    return ToQString(m_entry.FileName);
}

std::uint32_t CApkPropertiesView::FlagsFromControls() const
{
    std::uint32_t flags = 0;
    if (!m_ui.noUserUninstall->isChecked())
        flags |= model::FL_USER_UNINSTALL;
    if (m_ui.keepOnProfileDelete->isChecked())
        flags |= model::FL_NO_UNINSTALL;
    if (m_ui.autoRun->isChecked())
        flags |= model::FL_AUTO_EXECUTE;
    return flags;
}

bool CApkPropertiesView::Save()
{
    const std::filesystem::path source = platform::ToFsPath(m_entry.Src);
    std::error_code ec;
    std::ifstream file(source, std::ios::binary);
    if (!file || std::filesystem::is_directory(source, ec)) {
        dialogs::ShowMessage(this, ToQString(res::FormatString(res::IDS_FILE_DOES_NOT_EXIST, m_entry.Src.str())),
                             dialogs::MessageIcon::Information);
        return false;
    }
    m_entry.Flags = FlagsFromControls();
    m_entry.DestDir = kInternalStorage;
    Document().ChangeEntry(EntryPosition(), m_entry);
    m_modified = false;
    Q_EMIT titleChanged();
    return true;
}

bool CApkPropertiesView::Commit()
{
    return !m_modified || Save();
}

bool CApkPropertiesView::QueryClose()
{
    if (IsClosingWithoutPrompt() || !m_modified)
        return true;
    if (!dialogs::AskYesNo(this, ToQString(res::FormatString(res::IDS_SAVE_CHANGES, m_entry.Src.str()))))
        return true;
    return Save();
}

} // namespace views
