#include "views/entries/EntryEditor.h"

#include "qtkit/ContextHelp.h"
#include "qtkit/HelpTopic.h"
#include "views/entries/ApkPropertiesView.h"
#include "views/entries/FilePropertiesView.h"
#include "views/entries/ScriptView.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace views {

void CEntryEditor::Activate()
{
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

bool CEntryEditor::event(QEvent* event)
{
    // What's This on a control of the editor leads to the editor's topic;
    // named once the editor is complete, since each kind names its own.
    if (event->type() == QEvent::Polish)
        qtkit::SetHelpTopic(*this, HelpTopic());
    // Claimed before the shortcuts are looked at: an editor's F1 and the
    // window's F1 would otherwise cancel each other out.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CEntryEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OpenHelp();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CEntryEditor::focusInEvent(QFocusEvent* event)
{
    // The editor's own area takes no keys: the focus it is given (on
    // activation, F6) goes on to its first control.
    for (QWidget* widget = nextInFocusChain(); widget != this && isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(this)) {
            widget->setFocus(event->reason());
            return;
        }
    }
    QWidget::focusInEvent(event);
}

void CEntryEditor::OpenHelp() const
{
    qtkit::OpenHelpTopic(HelpTopic());
}

void CEntryEditor::CloseWithoutPrompt()
{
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
    return nullptr;
}

} // namespace views
