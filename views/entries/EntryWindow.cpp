#include "views/entries/EntryWindow.h"

#include "views/entries/EntryEditor.h"
#include "views/tree/EntryIcons.h"

#include <QCloseEvent>
#include <QMdiArea>

namespace views {

CEntryWindow::CEntryWindow(app::CCrateloomDoc& document, CEntryEditor* editor)
    : m_document(document), m_editor(editor), m_position(editor->EntryPosition())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(editor);
    // Without an icon of its own the window would show the toolkit's logo.
    setWindowIcon(CEntryIcons().IconOf(*m_position));
    connect(editor, &CEntryEditor::titleChanged, this, &CEntryWindow::UpdateTitle);
    // The editor asks to go when there is nothing left to ask about (its
    // entry went, or it has saved).
    connect(editor, &CEntryEditor::closeRequested, this, &CEntryWindow::CloseWithoutPrompt);
    UpdateTitle();
}

CEntryWindow::~CEntryWindow()
{
    // Whatever way the window goes, the document must forget it.
    if (!m_reported)
        m_document.EntryViewClosed(m_position);
}

void CEntryWindow::UpdateTitle()
{
    const QString title = m_editor->Title() + (m_editor->IsModified() ? QStringLiteral(" * ") : QString());
    setWindowTitle(title);
    setAccessibleName(title);
}

void CEntryWindow::Activate()
{
    QMdiArea* area = mdiArea();
    if (area)
        area->setActiveSubWindow(this);
    // A tab fills the area; a window of its own comes back from an icon.
    if (area && area->viewMode() == QMdiArea::TabbedView)
        showMaximized();
    else if (isMinimized())
        showNormal();
    else
        show();
    m_editor->setFocus();
}

bool CEntryWindow::Commit()
{
    return m_editor->Commit();
}

void CEntryWindow::CloseWithoutPrompt()
{
    m_promptOnClose = false;
    close();
}

void CEntryWindow::closeEvent(QCloseEvent* event)
{
    if (m_promptOnClose && !m_editor->QueryClose()) {
        event->ignore();
        return;
    }
    m_promptOnClose = true;
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && !m_reported) {
        m_reported = true;
        m_document.EntryViewClosed(m_position);
    }
}

} // namespace views
