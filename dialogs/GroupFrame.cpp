/*
 * Paints the group box greyed from a flag of its own, repainting only when that flag changes.
 */
#include "dialogs/GroupFrame.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace dialogs {

void CGroupFrame::SetFrameEnabled(bool enabled)
{
    if (m_frameEnabled == enabled)
        return;
    m_frameEnabled = enabled;
    update();
}

void CGroupFrame::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (!m_frameEnabled) {
        option.state &= ~QStyle::State_Enabled;
        // Colours come from the palette's group, not from the state flag cleared above.
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

} // namespace dialogs
