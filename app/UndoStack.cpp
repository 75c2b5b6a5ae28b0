#include "app/UndoStack.h"

namespace app {

void CUndoStack::Push(CUndoCommand command)
{
    if (m_cleanIndex > m_index && m_cleanIndex != kNoCleanIndex)
        m_cleanIndex = kNoCleanIndex; // the saved state was among the undone commands
    m_commands.erase(m_commands.begin() + static_cast<std::ptrdiff_t>(m_index), m_commands.end());
    m_commands.push_back(std::move(command));
    // Counted as done before it runs: the views it tells read the modified
    // state as it will be.
    ++m_index;
    m_commands.back().Redo();
}

void CUndoStack::Undo()
{
    if (!CanUndo())
        return;
    --m_index;
    m_commands[m_index].Undo();
}

void CUndoStack::Redo()
{
    if (!CanRedo())
        return;
    ++m_index;
    m_commands[m_index - 1].Redo();
}

std::u16string CUndoStack::UndoText() const
{
    return CanUndo() ? m_commands[m_index - 1].Text() : std::u16string();
}

std::u16string CUndoStack::RedoText() const
{
    return CanRedo() ? m_commands[m_index].Text() : std::u16string();
}

void CUndoStack::Clear()
{
    m_commands.clear();
    m_index = 0;
    m_cleanIndex = 0;
}

} // namespace app
