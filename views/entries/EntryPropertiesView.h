#pragma once
// What the two properties windows of an entry share: the working copy of the
// entry, the modified mark and the title, the save and help buttons, the
// check of the source file, and the question on closing with changes.

#include "model/Project.h"
#include "views/entries/EntryEditor.h"

#include <string>
#include <string_view>

class QPushButton;
class QScrollArea;

namespace views {

class CEntryPropertiesView : public CEntryEditor {
    Q_OBJECT
public:
    CEntryPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent);

    bool IsModified() const override { return m_modified; }
    bool QueryClose() override;
    QString Title() const override;
    // The project's save: a modified view saves first.
    bool Commit() override;
    void ApplyAppearance() override;
    // Checks what the view holds, then writes the entry into the project;
    // false (after a message) when a check failed.
    virtual bool Save() = 0;
    QSize sizeHint() const override;
    // The area that scrolls the form when the window is too small for it.
    QScrollArea& ScrollArea() const { return *m_scroll; }

protected:
    void DropChanges() override { m_modified = false; }

    // The controls go on the form, which scrolls inside the view.
    QWidget& Form() const { return *m_form; }
    model::FILELIST& Entry() { return m_entry; }
    const model::FILELIST& Entry() const { return m_entry; }

    // Save runs Save, Help opens the view's help topic.
    void ConnectSaveAndHelp(QPushButton& save, QPushButton& help);
    // Changes made while the controls are filled are no changes of the user.
    void LoadingDone() { m_loading = false; }
    void MarkModified();
    // The source can be read: a file, not a folder. Otherwise says so.
    bool CheckSourceReadable(const std::u16string& source);
    // Writes the working copy over the project's entry; the view is clean.
    void StoreEntry();

private:
    // The source path the close question names.
    virtual std::u16string SourceShown() const = 0;

    model::FILELIST m_entry;
    QScrollArea* m_scroll;
    QWidget* m_form;
    bool m_loading = true;
    bool m_modified = false;
};

} // namespace views
