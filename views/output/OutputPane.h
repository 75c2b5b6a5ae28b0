#pragma once
// The "Output" pane: one read-only "Build" tab that the build appends to.
// Its text area's accessible name is "Build output". Its context menu copies
// the text whole, finds in it (also Ctrl+F in the pane), saves it to a file
// and clears it.

#include "app/OutputSink.h"

#include <QWidget>

#include <memory>

class QAction;

namespace views {

class COutputFindBar;

class COutputPane final : public QWidget {
    Q_OBJECT
public:
    explicit COutputPane(QWidget* parent);
    ~COutputPane() override;

    // The sink the document appends to: safe from any thread, never blocks,
    // keeps the order of the appends. Valid as long as the pane, so the build
    // must have ended before the pane goes. The text reaches the pane through
    // the user-interface thread's queued calls (QEvent::MetaCall), which every
    // wait for the build processes.
    app::IOutputSink& Sink();
    // The pane's text (for tests and the accessibility tree), "\n" between
    // lines.
    QString Text() const;
    // Re-reads the "Output" appearance settings.
    void ApplyAppearance();

    // The Copy command while the pane has the focus; Cut, Paste and Undo
    // never apply to it.
    bool CanCopy() const;
    void Copy();
    // The pane's own commands, enabled while there is text.
    QAction& CopyAllAction() const;
    QAction& FindAction() const;
    QAction& SaveAsAction() const;
    QAction& ClearAction() const;
    COutputFindBar& FindBar() const;

    // The number of characters the pane keeps; older text goes first.
    qsizetype TextLimit() const;
    // The lines shown so far lead to no entry any more: the project's entries
    // were added, removed or read again since.
    void ForgetEntries();

Q_SIGNALS:
    // A double click or Enter on a line about an entry (its position in the
    // project's entry list when the line was written).
    void EntryActivated(int entry);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace views
