#pragma once
// The text of the "Build" tab: read-only, new text always at the end, at most
// a fixed number of characters, and Copy as its only command.

#include <QList>
#include <QPlainTextEdit>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace views {

class COutputEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kTextLimit = 800000;

    explicit COutputEdit(QWidget* parent);

    // Puts `text` at the end, whatever is selected, and leaves the caret and
    // the view there. "\r\n" (also when split between two appends) and a lone
    // "\r" break the line; nothing else does (a long line wraps on screen).
    void AppendAtEnd(const QString& text);
    // Text in stretches, each about an entry (its position in the project's
    // list) or none (-1): a double click or Enter on a line that holds such a
    // stretch sends EntryActivated. Appended at once, whatever their number.
    struct Stretch {
        QString text;
        int entry = -1;
    };
    void AppendAtEnd(const std::vector<Stretch>& stretches);
    // The lines appended so far lead to no entry any more (the entries moved).
    void ForgetEntries() { ++m_entryGeneration; }
    // The entry the line at `position` (a character of the text) is about, or -1.
    int EntryOfLineAt(int position) const;
    // Empties the text and sets the limit again.
    void ClearText();
    qsizetype TextLimit() const { return m_limit; }

    bool CanCopy() const { return textCursor().hasSelection(); }

Q_SIGNALS:
    void EntryActivated(int entry);

public:
    // The context menu: Copy, enabled while text is selected, then the
    // pane's commands.
    std::unique_ptr<QMenu> CreateContextMenu();
    void SetMoreCommands(QList<QAction*> commands) { m_moreCommands = std::move(commands); }

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString WithLineFeeds(const QString& text);
    static QString Visible(const QString& lines);
    void KeepWithinLimit();

    qsizetype m_limit = kTextLimit;
    int m_entryGeneration = 0;
    bool m_carriageReturnHeld = false;
    QList<QAction*> m_moreCommands;
};

} // namespace views
