#pragma once
// A group box whose frame and title can look disabled while the controls in
// it stay usable. Qt's group box is the parent of its controls, so disabling
// it would lock them all; a form that fixes only some of them greys the
// frame instead.

#include <QGroupBox>

namespace dialogs {

class CGroupFrame final : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    void SetFrameEnabled(bool enabled);
    bool IsFrameEnabled() const { return m_frameEnabled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_frameEnabled = true;
};

} // namespace dialogs
