#pragma once
// Tools > Options: per kind of file, whether added files of that kind run on
// the device by default after the package installs them; and how builds
// compress and how many threads they use.

#include <QDialog>

#include <array>
#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QSpinBox;
class QTabWidget;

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

// The "Build" page: the chunk encoder ("Compressor") and the threads
// ("BuildThreads", 0 for every processor) of the next builds.
class CBuildSettingPage final : public QWidget {
    Q_OBJECT
public:
    explicit CBuildSettingPage(QWidget* parent);

    QComboBox& Compressor() const { return *m_compressor; }
    QSpinBox& Threads() const { return *m_threads; }
    // Stores the choices once the user changed one: a value written by hand
    // that the page cannot show stays until then. False when they could not
    // be stored.
    bool Apply();

Q_SIGNALS:
    void changed();

private:
    QComboBox* m_compressor;
    QSpinBox* m_threads;
    bool m_changed = false;
};

class CPreferencesSheet final : public QDialog {
    Q_OBJECT
public:
    explicit CPreferencesSheet(QWidget* parent);
    ~CPreferencesSheet() override;

    CFilePropertySettingPage& Page() const { return *m_page; }
    CBuildSettingPage& BuildPage() const { return *m_buildPage; }
    QTabWidget& Tabs() const { return *m_tabs; }
    QAbstractButton* Button(int standardButton) const;
    // Writes the page's choices; false (after the message) when they could
    // not be kept, and the sheet stays open.
    bool Apply();

    void accept() override;

private:
    void OpenHelp() const;

    QTabWidget* m_tabs;
    CFilePropertySettingPage* m_page;
    CBuildSettingPage* m_buildPage;
    QDialogButtonBox* m_buttons;
};

// Runs the sheet; true when the user closed it with OK, so the views re-read
// their appearance settings.
bool RunOptionsSheet(QWidget* parent);

} // namespace dialogs
