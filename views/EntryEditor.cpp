/*
 * Creates the editor that fits an entry's kind and holds the behaviour editors share: coming to
 * the front and closing without a question.
 */
#include "views/EntryEditor.h"

#include "views/ApkPropertiesView.h"
#include "views/FilePropertiesView.h"
#include "views/ScriptView.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace views {

void CEntryEditor::Activate()
{
    // Climbs to the nearest enclosing subwindow. An editor outside an MDI area finds none, and
    // just its top-level window is raised below.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(widget)) {
            if (QMdiArea* area = window->mdiArea())
                area->setActiveSubWindow(window);
            break;
        }
    }
    window()->raise();
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void CEntryEditor::CloseWithoutPrompt()
{
    // Set before the signal, so a QueryClose run in response already sees the flag and does not
    // prompt.
    m_closingWithoutPrompt = true;
    DropChanges();
    Q_EMIT closeRequested();
}

CEntryEditor* MakeEntryEditor(app::EntryEditor kind, app::CCrateloomDoc& document, app::Position position,
                              QWidget* parent)
{
    switch (kind) {
    case app::EntryEditor::Script: return new CScriptView(document, position, parent);
    case app::EntryEditor::Android: return new CApkPropertiesView(document, position, parent);
    case app::EntryEditor::File: return new CFilePropertiesView(document, position, parent);
    }
    // Reached just for a value outside the enumeration; the caller then gets null.
    return nullptr;
}

} // namespace views
