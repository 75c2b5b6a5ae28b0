#pragma once
// The properties window of an Android application entry: its file and the
// three install choices of the shared Android attributes panel. Save writes
// them into the project.

#include "model/Project.h"
#include "views/EntryEditor.h"

class QPushButton;

namespace dialogs {
class CApkAttributesPanel;
}

namespace views {

class CApkPropertiesView final : public CEntryEditor {
    Q_OBJECT
public:
    CApkPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent);

    bool IsModified() const override { return m_modified; }
    bool QueryClose() override;
    QString Title() const override;
    bool Commit() override;
    // Checks the source file, then writes the entry into the project.
    bool Save();
    void ApplyAppearance() override;

    struct Controls {
        dialogs::CApkAttributesPanel* panel;
        QPushButton* save;
        QPushButton* help;
    };
    const Controls& Ui() const { return m_ui; }

protected:
    void DropChanges() override { m_modified = false; }

private:
    void MarkModified();

    Controls m_ui{};
    model::FILELIST m_entry;
    bool m_modified = false;
};

} // namespace views
