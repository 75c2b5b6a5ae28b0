#pragma once
// The properties window of a file entry: source, destination, copy rule and
// the auto-execute command. It edits a copy of the entry; Save checks the
// command and the source and writes the copy into the project.

#include "views/entries/EntryPropertiesView.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dialogs {
class CAutoComboBox;
class CGroupFrame;
} // namespace dialogs

namespace views {

class CFilePropertiesView final : public CEntryPropertiesView {
    Q_OBJECT
public:
    CFilePropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent);

    // Checks the command and the source, then writes the entry into the
    // project; false (after a message) when a check failed.
    bool Save() override;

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
        dialogs::CGroupFrame* autoGroup;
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

private:
    std::u16string_view HelpTopic() const override;
    std::u16string SourceShown() const override;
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
    std::uint32_t FlagsFromControls() const;
    std::u16string DevicePathNow() const;
    bool CheckCommand();
    bool CheckLengths();

    Controls m_ui{};
    int m_category;
    std::u16string m_lastDestination;
};

} // namespace views
