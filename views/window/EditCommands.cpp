/*
 * Routes Cut, Copy and Paste to the widget that holds the keyboard focus at the moment of the
 * call. Target picks that widget, StateOf reads whether it is read-only and has a selection, and
 * IsEnabled turns this into a yes or no, which Run asks for again before it acts. No target is
 * remembered between calls, so an answer holds only until the focus, the selection or the
 * clipboard changes.
 */
#include "views/window/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace views {

namespace {

struct TextState {
    // The defaults stand for a widget that is none of the known text classes: readOnly rules out
    // Cut and Paste, the missing selection rules out Copy.
    bool readOnly = true;
    bool hasSelection = false;
};

TextState StateOf(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return {line->isReadOnly(), line->hasSelectedText()};
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return {plain->isReadOnly(), plain->textCursor().hasSelection()};
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return {rich->isReadOnly(), rich->textCursor().hasSelection()};
    return {};
}

template <typename Edit>
bool RunOn(Edit* edit, EditCommand command)
{
    switch (command) {
    case EditCommand::Cut: edit->cut(); return true;
    case EditCommand::Copy: edit->copy(); return true;
    case EditCommand::Paste: edit->paste(); return true;
    }
    return false;
}

} // namespace

QWidget* CEditCommands::Target() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    if (m_outputPane && m_outputPane->isAncestorOf(focus))
        return focus; // the output pane's text, offered first
    const bool isText =
        qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus);
    return isText ? focus : nullptr;
}

bool CEditCommands::IsEnabled(EditCommand command) const
{
    QWidget* target = Target();
    if (!target)
        return false;
    const TextState state = StateOf(target);
    switch (command) {
    case EditCommand::Cut: return !state.readOnly && state.hasSelection;
    case EditCommand::Copy: return state.hasSelection;
    case EditCommand::Paste:
        return !state.readOnly && QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty();
    }
    return false;
}

bool CEditCommands::Run(EditCommand command) const
{
    // The state is read afresh, as the focus may have moved since the action was enabled. A
    // read-only field with a selection passes for Copy and stops here for Cut.
    if (!IsEnabled(command))
        return false;
    QWidget* target = Target();
    if (auto* line = qobject_cast<QLineEdit*>(target))
        return RunOn(line, command);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
        return RunOn(plain, command);
    if (auto* rich = qobject_cast<QTextEdit*>(target))
        return RunOn(rich, command);
    return false;
}

} // namespace views
