#include "views/entries/EntryPropertiesView.h"

#include "platform/Path.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"
#include "views/ViewAppearance.h"

#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace views {

namespace {

using qtkit::ToQString;

constexpr int kFileInfoSlot = 0;

} // namespace

CEntryPropertiesView::CEntryPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryEditor(document, position, parent), m_entry(*position)
{}

void CEntryPropertiesView::ApplyAppearance()
{
    ApplyColors(*this, kFileInfoSlot, settings::GetViewSettings(kFileInfoSlot));
}

void CEntryPropertiesView::ConnectSaveAndHelp(QPushButton& save, QPushButton& help)
{
    connect(&save, &QPushButton::clicked, this, [this] { Save(); });
    connect(&help, &QPushButton::clicked, this, &CEntryPropertiesView::OpenHelp);
}

void CEntryPropertiesView::MarkModified()
{
    if (m_loading)
        return;
    Document().SetModified();
    if (m_modified)
        return;
    m_modified = true;
    Q_EMIT titleChanged();
}

// What the name hides is written out; the title is not isolated, since a
// window's frame gives screen readers its title as it stands.
QString CEntryPropertiesView::Title() const
{
    return qtkit::ToQString(platform::VisibleText(m_entry.FileName.str()));
}

bool CEntryPropertiesView::CheckSourceReadable(const std::u16string& source)
{
    const std::filesystem::path path = platform::ToFsPath(platform::ResolveAgainst(Document().ProjectFolder(), source));
    std::error_code ec;
    std::ifstream file(path, std::ios::binary);
    if (file && !std::filesystem::is_directory(path, ec))
        return true;
    qtkit::ShowMessage(this, ToQString(res::FormatString(res::IDS_FILE_DOES_NOT_EXIST, source)),
                       qtkit::MessageIcon::Information);
    return false;
}

void CEntryPropertiesView::StoreEntry()
{
    Document().ChangeEntry(EntryPosition(), m_entry);
    m_modified = false;
    Q_EMIT titleChanged();
}

bool CEntryPropertiesView::Commit()
{
    return !m_modified || Save();
}

bool CEntryPropertiesView::QueryClose()
{
    if (IsClosingWithoutPrompt() || !m_modified)
        return true;
    if (!qtkit::AskYesNo(this, ToQString(res::FormatString(res::IDS_SAVE_CHANGES, SourceShown()))))
        return true;
    // A save that stopped with a message keeps the window, so the changes
    // the user asked to keep are not lost with it.
    return Save();
}

} // namespace views
