#include "qtkit/PathEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace qtkit {

namespace {

// Characters of a typical path (a project folder and a file name in it).
constexpr int kTypicalPathLength = 48;
// QLineEdit keeps this many pixels between the frame and the text.
constexpr int kLineEditTextMargin = 2;

} // namespace

CPathEdit::CPathEdit(QWidget* parent) : CLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& path) { setToolTip(path); });
}

QSize CPathEdit::sizeHint() const
{
    QSize hint = QLineEdit::sizeHint();
    const int room = fontMetrics().averageCharWidth() * kTypicalPathLength;
    hint.setWidth(std::max(hint.width(), room + 2 * kLineEditTextMargin));
    return hint;
}

QRect CPathEdit::TextRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins()).adjusted(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
}

QString CPathEdit::DisplayedText() const
{
    if (hasFocus())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRect().width());
}

void CPathEdit::paintEvent(QPaintEvent* event)
{
    const QString shown = DisplayedText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The frame as the line edit draws it, then the shortened path in it.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(TextRect(), static_cast<int>(Qt::AlignVCenter | Qt::AlignLeft), shown);
}

} // namespace qtkit
