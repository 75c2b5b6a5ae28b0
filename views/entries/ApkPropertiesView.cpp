#include "views/entries/ApkPropertiesView.h"

#include "dialogs/ApkAttributesPanel.h"
#include "qtkit/QtText.h"

#include <QBoxLayout>
#include <QPushButton>

namespace views {

CApkPropertiesView::CApkPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryPropertiesView(document, position, parent)
{
    QWidget* form = &Form();
    m_ui.panel = new dialogs::CApkAttributesPanel(form);
    m_ui.save = new QPushButton(qtkit::LoadText(res::IDS_BUTTON_SAVE), form);
    m_ui.help = new QPushButton(qtkit::LoadText(res::IDS_BUTTON_HELP), form);
    m_ui.panel->LoadFromEntry(Entry());
    m_ui.panel->ShowValues();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ui.save);
    buttons->addWidget(m_ui.help);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(form);
    layout->addWidget(m_ui.panel, 1, Qt::AlignTop);
    layout->addLayout(buttons);

    connect(m_ui.panel, &dialogs::CApkAttributesPanel::changed, this, &CApkPropertiesView::MarkModified);
    ConnectSaveAndHelp(*m_ui.save, *m_ui.help);
    ApplyAppearance();
    LoadingDone();
}

bool CApkPropertiesView::Save()
{
    if (!CheckSourceReadable(Entry().Src.str()))
        return false;
    // Src and FileName stay as they were loaded; Save changes just the flags and the destination.
    m_ui.panel->ReadValues();
    Entry().Flags = m_ui.panel->Flags();
    // Every destination of a project ends with a backslash, as the project
    // gives one to each Android application it adds.
    Entry().DestDir = m_ui.panel->Destination() + u"\\";
    StoreEntry();
    return true;
}

} // namespace views
