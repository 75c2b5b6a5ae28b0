#pragma once
// A combo box with an edit field that completes what is typed with the first
// list entry beginning with it (letters compared without case), selecting the
// completed part so that typing on replaces it. While Backspace or Delete is
// held nothing is completed, so erasing works as typed.

#include <QComboBox>

namespace dialogs {

class CAutoComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit CAutoComboBox(QWidget* parent);

    // The index of the entry equal to `text` (letters without case), or -1.
    int FindNoCase(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Complete(const QString& typed);

    bool m_erasing = false;
};

} // namespace dialogs
