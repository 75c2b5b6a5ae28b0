#pragma once
// The document's history of changes: each change is one command that knows
// how to do and undo itself, and a text that names it ("Delete 4 Entries").
// The stack remembers the place where the project matched its file (the
// clean index), so undoing back there makes the document unmodified again.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class CUndoCommand final {
public:
    CUndoCommand(std::u16string text, std::function<void()> redo, std::function<void()> undo)
        : m_text(std::move(text)), m_redo(std::move(redo)), m_undo(std::move(undo))
    {}
    const std::u16string& Text() const { return m_text; }
    void Redo() const { m_redo(); }
    void Undo() const { m_undo(); }

private:
    std::u16string m_text;
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

class CUndoStack final {
public:
    // Runs the command and puts it on top; what was undone before is gone
    // (and with it a clean place among it).
    void Push(CUndoCommand command);
    // Each does nothing when there is nothing to undo or redo.
    void Undo();
    void Redo();
    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < m_commands.size(); }
    // The names of the command Undo and Redo would run, or empty.
    std::u16string UndoText() const;
    std::u16string RedoText() const;

    // The project now matches its file.
    void SetClean() { m_cleanIndex = m_index; }
    bool IsClean() const { return m_cleanIndex == m_index; }
    // Forgets every command; the empty stack is clean.
    void Clear();

private:
    static constexpr std::size_t kNoCleanIndex = static_cast<std::size_t>(-1);
    std::vector<CUndoCommand> m_commands;
    std::size_t m_index = 0; // commands below it are done, the rest undone
    std::size_t m_cleanIndex = 0;
};

} // namespace app
