#pragma once
// The Android application's install settings: who may uninstall it, whether
// it stays when the device's profile is deleted, and whether it starts after
// installing. Shared by the Android attributes dialog and the Android entry's
// properties view.

#include "model/Project.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QCheckBox;

namespace dialogs {

class CFileNameRow;

class CApkAttributesPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CApkAttributesPanel(QWidget* parent);

    // Values for new applications: anyone may uninstall, gone with the
    // profile, started after installing.
    void SetNewDefaults();
    void LoadFromEntry(const model::FILELIST& entry);
    void SetFileText(std::u16string_view text);
    // Controls to values, and values to controls.
    void ReadValues();
    void ShowValues();
    void ShowFileRow(bool visible);
    // The first control the user sets.
    QWidget& FirstField() const;

    std::uint32_t Flags() const { return m_flags; }
    bool AutoRun() const { return m_autoRun; }
    std::u16string Destination() const { return m_destination; }

Q_SIGNALS:
    // The user clicked one of the check boxes.
    void changed();

private:
    std::u16string m_fileText;
    std::u16string m_destination;
    std::uint32_t m_flags = 0;
    bool m_noUserUninstall = false;
    bool m_keepOnProfileDelete = false;
    bool m_autoRun = true;

    CFileNameRow* m_fileRow;
    QCheckBox* m_noUserUninstallBox;
    QCheckBox* m_keepOnProfileDeleteBox;
    QCheckBox* m_autoRunBox;
};

} // namespace dialogs
