#pragma once
// The properties window of an Android application entry: its file and the
// three install choices of the shared Android attributes panel. Save writes
// them into the project.

#include "views/entries/EntryPropertiesView.h"

class QPushButton;

namespace dialogs {
class CApkAttributesPanel;
}

namespace views {

class CApkPropertiesView final : public CEntryPropertiesView {
    Q_OBJECT
public:
    CApkPropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent);

    // Checks the source file, then writes the entry into the project.
    bool Save() override;

    struct Controls {
        dialogs::CApkAttributesPanel* panel;
        QPushButton* save;
        QPushButton* help;
    };
    const Controls& Ui() const { return m_ui; }

private:
    std::u16string_view HelpTopic() const override { return u"filepropsdialog_general"; }
    std::u16string SourceShown() const override { return Entry().Src.str(); }

    Controls m_ui{};
};

} // namespace views
