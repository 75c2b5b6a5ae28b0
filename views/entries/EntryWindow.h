#pragma once
// The MDI child window around an entry's editor: its title follows the
// editor, its close asks the editor first, and the document learns when it
// is gone.

#include "app/CrateloomDoc.h"
#include "app/EntryViews.h"

#include <QMdiSubWindow>

namespace views {

class CEntryEditor;

class CEntryWindow final : public QMdiSubWindow, public app::IEntryView {
    Q_OBJECT
public:
    // Takes the editor as its widget.
    CEntryWindow(app::CCrateloomDoc& document, CEntryEditor* editor);
    ~CEntryWindow() override;

    CEntryEditor& Editor() const { return *m_editor; }
    // Closed and waiting to be deleted: its entry may be gone.
    bool HasClosed() const { return m_reported; }

    void Activate() override;
    bool Commit() override;
    void CloseWithoutPrompt() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateTitle();

    app::CCrateloomDoc& m_document;
    CEntryEditor* m_editor;
    app::Position m_position;
    bool m_promptOnClose = true;
    bool m_reported = false;
};

} // namespace views
