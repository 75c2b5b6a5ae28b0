/*
 * Edits one Android application entry through a copy of its own. The constructor copies the entry
 * and fills the panel from it, and a change in the panel marks both the view and the document
 * modified. Save reads the panel back into the copy and hands that to the document. Commit and
 * QueryClose go through Save when there are changes to keep, so a failed save makes them return
 * false.
 */
#include "views/ApkPropertiesView.h"

#include "dialogs/ApkAttributesPanel.h"
#include "dialogs/HelpTopic.h"
#include "dialogs/QtText.h"
#include "dialogs/Prompts.h"
#include "platform/Path.h"
#include "settings/SettingsStore.h"
#include "views/ViewAppearance.h"

#include <QBoxLayout>
#include <QKeySequence>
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

} // namespace

CApkPropertiesView::CApkPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryEditor(document, position, parent), m_entry(*position)
{
    m_ui.panel = new dialogs::CApkAttributesPanel(this);
    m_ui.save = new QPushButton(LoadText(res::IDS_BUTTON_SAVE), this);
    m_ui.help = new QPushButton(LoadText(res::IDS_BUTTON_HELP), this);
    // Filled before the changed signal is connected below, so showing the stored values cannot
    // mark the view modified.
    m_ui.panel->LoadFromEntry(m_entry);
    m_ui.panel->ShowValues();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ui.save);
    buttons->addWidget(m_ui.help);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_ui.panel, 1, Qt::AlignTop);
    layout->addLayout(buttons);

    connect(m_ui.panel, &dialogs::CApkAttributesPanel::changed, this, &CApkPropertiesView::MarkModified);
    connect(m_ui.save, &QPushButton::clicked, this, &CApkPropertiesView::Save);
    const auto help = [] { dialogs::OpenHelpTopic(u"filepropsdialog_general"); };
    connect(m_ui.help, &QPushButton::clicked, this, help);
    auto* f1 = new QShortcut(QKeySequence(QKeySequence::HelpContents), this, help);
    // Limits the key to focus inside this view; with a window-wide context, two open editors would
    // make it ambiguous and neither would act.
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    ApplyAppearance();
}

void CApkPropertiesView::ApplyAppearance()
{
    ApplyColors(*this, settings::GetViewSettings(kFileInfoSlot));
}

void CApkPropertiesView::MarkModified()
{
    // Comes before the early return, so each change reaches the document, while the title signal
    // is sent just for the first one since the last save.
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

bool CApkPropertiesView::Save()
{
    const std::filesystem::path source = platform::ToFsPath(m_entry.Src);
    std::error_code ec;
    std::ifstream file(source, std::ios::binary);
    // On Linux a directory can be opened as a stream, hence the second test. Returning here leaves
    // the entry, the document and the modified flag untouched.
    if (!file || std::filesystem::is_directory(source, ec)) {
        dialogs::ShowMessage(this, ToQString(res::FormatString(res::IDS_FILE_DOES_NOT_EXIST, m_entry.Src.str())),
                             dialogs::MessageIcon::Information);
        return false;
    }
    m_ui.panel->ReadValues();
    m_entry.Flags = m_ui.panel->Flags();
    // Every destination of a project ends with a backslash, as the project
    // gives one to each Android application it adds.
    m_entry.DestDir = m_ui.panel->Destination() + u"\\";
    Document().ChangeEntry(EntryPosition(), m_entry);
    // Cleared before the signal, so a slot that asks IsModified sees the new state.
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
