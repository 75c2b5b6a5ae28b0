#pragma once
// The properties window of a file entry: source, destination, copy rule and
// the auto-execute command. It edits a copy of the entry; Save checks the
// command and the source and writes the copy into the project.

#include "model/Project.h"
#include "views/EntryEditor.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dialogs {
class CAutoComboBox;
}

namespace views {

class CFilePropertiesView final : public CEntryEditor {
    Q_OBJECT
public:
    CFilePropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent);

    bool IsModified() const override { return m_modified; }
    bool QueryClose() override;
    QString Title() const override;
    // The project's save: a modified view saves first.
    bool Commit() override;
    // Checks the command and the source, then writes the entry into the
    // project; false (after a message) when a check failed.
    bool Save();
    void ApplyAppearance() override;

    // The controls, for the keyboard and for tests.
    struct Controls {
        QLineEdit* fileName;
        QLineEdit* source;
        dialogs::CAutoComboBox* destination;
        QGroupBox* copyRule;
        QRadioButton* copyAlways;
        QRadioButton* copyIfOlder;
        QRadioButton* copyIfNotExist;
        QCheckBox* noUninstall;
        QGroupBox* autoGroup;
        QCheckBox* autoExecute;
        QCheckBox* wait;
        QLineEdit* format;
        QLineEdit* preview;
        QLineEdit* uninstall;
        QLabel* formatLabel;
        QLabel* previewLabel;
        QLabel* uninstallLabel;
        QLabel* destinationLabel;
        QPushButton* save;
        QPushButton* help;
        QPushButton* edit;
        QPushButton* reset;
        QPushButton* refresh;
    };
    const Controls& Ui() const { return m_ui; }

protected:
    void DropChanges() override { m_modified = false; }

private:
    void BuildControls();
    void ConnectControls();
    void Load();
    void FillDestinations();
    void ApplyCategory();
    void OnDestinationChanged();
    void ApplyAutoExecuteRule();
    void ApplyPlatformRule();
    void RefreshPreview();
    void Reset();
    void OnSourceTyped(const QString& text);
    void OpenSourceForEditing();
    void MarkModified();
    std::uint32_t FlagsFromControls() const;
    std::u16string DevicePathNow() const;
    bool CheckCommand();
    bool CheckSource();
    bool CheckLengths();

    Controls m_ui{};
    model::FILELIST m_entry;
    int m_category;
    std::u16string m_lastDestination;
    bool m_loading = true;
    bool m_modified = false;
};

} // namespace views
