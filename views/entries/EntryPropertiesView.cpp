#include "views/entries/EntryPropertiesView.h"

#include "platform/Path.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"
#include "views/ViewAppearance.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace views {

namespace {

using qtkit::ToQString;

constexpr int kFileInfoSlot = 0;

} // namespace

CEntryPropertiesView::CEntryPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryEditor(document, position, parent), m_entry(*position), m_scroll(new QScrollArea(this)),
      m_form(new QWidget(m_scroll))
{
    // A window smaller than the form (a large font, a scale of 200 %, a
    // theme with wide margins) scrolls instead of cutting the form off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_form);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

QSize CEntryPropertiesView::sizeHint() const
{
    // The whole form, and the scroll bars' room should it not get that.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return m_form->sizeHint() + QSize(bar, bar);
}

void CEntryPropertiesView::ApplyAppearance()
{
    ApplyColors(*this, kFileInfoSlot, settings::GetViewSettings(kFileInfoSlot));
}

void CEntryPropertiesView::ConnectSaveAndHelp(QPushButton& save, QPushButton& help)
{
    connect(&save, &QPushButton::clicked, this, [this] {
        if (Save())
            Q_EMIT applied();
    });
    connect(&help, &QPushButton::clicked, this, &CEntryPropertiesView::OpenHelp);
}

void CEntryPropertiesView::MarkModified()
{
    if (m_loading)
        return;
    // The document is told of each change, while the title signal below goes out just for the
    // first one since the last store.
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
    // What is wrong, then what the user can do about it.
    const QString text = ToQString(res::FormatString(res::IDS_FILE_DOES_NOT_EXIST, source)) + QStringLiteral("\n\n") +
                         ToQString(res::LoadString(res::IDS_FILE_DOES_NOT_EXIST_WHAT_TO_DO));
    qtkit::ShowMessage(this, text, qtkit::MessageIcon::Warning);
    return false;
}

void CEntryPropertiesView::StoreEntry()
{
    Document().ChangeEntry(EntryPosition(), m_entry);
    // Cleared before the signal, because the window reads IsModified when it rebuilds its title.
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
    // Answering no lets the window close, and the changes go with it.
    if (!qtkit::AskYesNo(this, ToQString(res::FormatString(res::IDS_SAVE_CHANGES, SourceShown()))))
        return true;
    // A save that stopped with a message keeps the window, so the changes
    // the user asked to keep are not lost with it.
    return Save();
}

} // namespace views
