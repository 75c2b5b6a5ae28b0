#pragma once
// The content of an MDI child window that edits one entry: the file
// properties, the Android application's properties, or a script's text.

#include "app/CrateloomDoc.h"
#include "app/EntryViews.h"

#include <QString>
#include <QWidget>

#include <string_view>

namespace views {

class CEntryEditor : public QWidget, public app::IEntryView {
    Q_OBJECT
public:
    CEntryEditor(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
        : QWidget(parent), m_document(document), m_position(position)
    {}

    app::Position EntryPosition() const { return m_position; }
    // Unsaved changes; the window title carries "*" while there are.
    virtual bool IsModified() const = 0;
    // The close prompt of the editor; true when its window may close.
    virtual bool QueryClose() = 0;
    // The window title, without the modified mark.
    virtual QString Title() const = 0;
    // Re-reads the colours and font of the editor's view-settings slot (after
    // the Options sheet closed with OK).
    virtual void ApplyAppearance() = 0;

    // Brings the editor's window to the front and gives it the focus.
    void Activate() override;
    // Drops the unsaved changes and asks the window to close; QueryClose then
    // lets it close without a question. The entry may be gone right after.
    void CloseWithoutPrompt() override;

Q_SIGNALS:
    // The title or the modified state changed.
    void titleChanged();
    // The editor asks its window to close (for example after its entry went).
    void closeRequested();
    // The user's Save wrote the editor's changes into the project (not yet
    // into its file).
    void applied();

protected:
    // F1 anywhere in the editor opens the editor's own help topic; the
    // window's F1 (the home topic) stays for the rest of the window.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    virtual std::u16string_view HelpTopic() const = 0;
    void OpenHelp() const;

    app::CCrateloomDoc& Document() const { return m_document; }
    // The window is closing without a prompt: its changes are dropped.
    bool IsClosingWithoutPrompt() const { return m_closingWithoutPrompt; }
    virtual void DropChanges() = 0;

private:
    app::CCrateloomDoc& m_document;
    app::Position m_position;
    bool m_closingWithoutPrompt = false;
};

// Makes the editor for an entry of the given kind; the caller puts it into
// a window and reports the window's closing to the document.
CEntryEditor* MakeEntryEditor(app::EntryEditor kind, app::CCrateloomDoc& document, app::Position position,
                              QWidget* parent);

} // namespace views
