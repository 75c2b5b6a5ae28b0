#pragma once
// What the attribute dialogs share: the two display modes (a description of
// what is asked, or the file being edited), OK, Cancel and Help with F1, a
// size that is remembered, and the three answers the caller reads after OK.

#include "app/FileAttributes.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QDialogButtonBox;
class QLabel;
class QVBoxLayout;

namespace dialogs {

enum class DisplayMode {
    Description = 0, // adding new files: what the dialog asks for
    File = 1,        // editing an entry: the file's path
};

class CBaseFilesAttrDlg : public QDialog {
    Q_OBJECT
public:
    // Set-up for the mode, then modal; QDialog::Accepted after OK.
    int Run(DisplayMode mode);
    // Set-up without running, for callers that show the dialog themselves.
    void Prepare(DisplayMode mode);

    virtual bool IsAutoExecute() const = 0;
    virtual std::uint32_t GetFlags() const = 0;
    virtual std::u16string GetDestination() const = 0;
    app::FileAttributes Attributes() const { return {GetDestination(), GetFlags(), IsAutoExecute()}; }

protected:
    CBaseFilesAttrDlg(const QString& caption, const QString& description, const QString& sizeName, QWidget* parent);

    // Where a dialog puts its controls, between the description and buttons.
    QVBoxLayout& Content() { return *m_content; }
    virtual void ShowFileRow(bool visible) = 0;
    // The dialog's own set-up steps, after the mode is shown.
    virtual void SetUp() = 0;
    // The control the dialog opens with the focus in: the first the user
    // fills in.
    virtual QWidget& FirstField() = 0;
    // The width the dialog opens at when no size is remembered.
    virtual int OpeningWidth() const = 0;

    // The buttons below the dialog's own controls, and the mode shown; what
    // Prepare does before the dialog's set-up.
    void ShowMode(DisplayMode mode);

private:
    void AddButtons();
    void OpenAtRememberedSize();

    QLabel* m_description;
    QVBoxLayout* m_layout;
    QVBoxLayout* m_content;
    QDialogButtonBox* m_buttons = nullptr;
    QString m_sizeName;
    bool m_sized = false;
};

} // namespace dialogs
