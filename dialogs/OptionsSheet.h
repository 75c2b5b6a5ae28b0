#pragma once
// Tools > Options: per kind of file, whether added files of that kind run on
// the device by default after the package installs them.

#include <QDialog>

#include <array>
#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;

namespace dialogs {

// The "File Setting" page: one check box per runnable kind of file.
class CFilePropertySettingPage final : public QWidget {
    Q_OBJECT
public:
    explicit CFilePropertySettingPage(QWidget* parent);

    // The bits of the checked boxes.
    std::uint32_t Mask() const;
    // The boxes in their on-screen order.
    const std::array<QCheckBox*, 8>& Boxes() const { return m_boxes; }

Q_SIGNALS:
    void changed();

private:
    std::array<QCheckBox*, 8> m_boxes{};
};

class CPreferencesSheet final : public QDialog {
    Q_OBJECT
public:
    explicit CPreferencesSheet(QWidget* parent);
    ~CPreferencesSheet() override;

    CFilePropertySettingPage& Page() const { return *m_page; }
    QAbstractButton* Button(int standardButton) const;
    // Writes the page's choices; false (after the message) when they could
    // not be kept, and the sheet stays open.
    bool Apply();

    void accept() override;

private:
    CFilePropertySettingPage* m_page;
    QDialogButtonBox* m_buttons;
};

// Runs the sheet; true when the user closed it with OK, so the views re-read
// their appearance settings.
bool RunOptionsSheet(QWidget* parent);

} // namespace dialogs
