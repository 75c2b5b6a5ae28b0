/*
 * Extends a plain text editor with a painted margin of line numbers and a tinted current line. The
 * margin is a child widget laid over space that UpdateMargin reserves beside the viewport; it
 * hands its painting back to the editor. Signals for line count, repaint and cursor movement keep
 * the two in step, and resizeEvent places the margin. Width and tint are worked out from the
 * current font and palette, so changeEvent has to renew both.
 */
#include "views/entries/ScriptEdit.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

namespace views {

// Paints through the editor because the block geometry it needs is reachable only from within
// QPlainTextEdit's subclasses.
class CLineNumberArea final : public QWidget {
public:
    explicit CLineNumberArea(CScriptEdit& edit) : QWidget(&edit), m_edit(edit)
    {
        setAccessibleName(qtkit::LoadText(res::IDS_LINE_NUMBERS));
    }
    QSize sizeHint() const override { return {m_edit.LineNumberWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_edit.PaintLineNumbers(event); }

private:
    CScriptEdit& m_edit;
};

CScriptEdit::CScriptEdit(QWidget* parent) : QPlainTextEdit(parent), m_lineNumbers(new CLineNumberArea(*this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CScriptEdit::UpdateMargin);
    connect(this, &QPlainTextEdit::updateRequest, this, &CScriptEdit::UpdateLineNumbers);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CScriptEdit::MarkCurrentLine);
    // The signals report changes only, so the initial state is set by hand.
    UpdateMargin();
    MarkCurrentLine();
}

int CScriptEdit::LineNumberWidth() const
{
    int digits = 1;
    // Counts digits by dividing: 1500 goes to 150, 15 and 1, which makes 4 digits.
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    // Room for three digits at least, so the text does not move at line 10.
    return fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3) + fontMetrics().averageCharWidth();
}

void CScriptEdit::GoToLine(int line)
{
    const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, blockCount()) - 1);
    QTextCursor cursor(block);
    setTextCursor(cursor);
    centerCursor();
}

QColor CScriptEdit::CurrentLineColor() const
{
    // Towards white on a dark ground, towards black on a light one: the
    // text colour may be as dark as the ground, and the mark must show.
    const QColor ground = palette().color(QPalette::Base);
    const bool dark = ground.lightness() < 128;
    const int share = dark ? 14 : 8; // of 100
    const int towards = dark ? 255 : 0;
    // Integer steps: a white channel of 255 becomes 255 - 20 = 235, and a dark one of 30 becomes
    // 30 + 31 = 61.
    auto mix = [share, towards](int channel) { return channel + (towards - channel) * share / 100; };
    return QColor(mix(ground.red()), mix(ground.green()), mix(ground.blue()));
}

void CScriptEdit::MarkCurrentLine()
{
    QTextEdit::ExtraSelection line;
    line.format.setBackground(CurrentLineColor());
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    // Without a selection the mark covers just the line of the cursor, not every line of a
    // selected range.
    line.cursor.clearSelection();
    // Replaces the whole list, which also removes the mark from the line the cursor left.
    setExtraSelections({line});
    m_lineNumbers->update();
}

void CScriptEdit::UpdateMargin()
{
    // New margins resize the viewport, which leads to resizeEvent, where the number area gets its
    // matching width.
    setViewportMargins(LineNumberWidth(), 0, 0, 0);
}

void CScriptEdit::UpdateLineNumbers(const QRect& rect, int dy)
{
    // A vertical scroll moves the painted numbers along, so only the uncovered strip is painted
    // anew; otherwise just the rows that changed in the text are.
    if (dy != 0)
        m_lineNumbers->scroll(0, dy);
    else
        m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        UpdateMargin();
}

void CScriptEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_lineNumbers->setGeometry(QRect(area.left(), area.top(), LineNumberWidth(), area.height()));
}

void CScriptEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // A new font or palette changes the margin's width and the mark's colour.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        UpdateMargin();
        MarkCurrentLine();
        m_lineNumbers->update();
    }
}

void CScriptEdit::PaintLineNumbers(QPaintEvent* event)
{
    QPainter painter(m_lineNumbers);
    const QColor ground = palette().color(QPalette::Base);
    painter.fillRect(event->rect(), CurrentLineColor());
    const QColor text = palette().color(QPalette::Text);
    // Halfway between text and ground: black on white gives 127 for each channel.
    const QColor faded((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                       (text.blue() + ground.blue()) / 2);
    painter.setFont(font());
    const int current = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    // The content offset turns document coordinates into viewport ones, so the numbers line up
    // with scrolled text.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int right = m_lineNumbers->width() - fontMetrics().averageCharWidth() / 2;
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        // Hidden blocks and those above the damaged area are not drawn, but top still moves past
        // them.
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.setPen(block.blockNumber() == current ? text : faded);
            painter.drawText(0, top, right, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

} // namespace views
