#pragma once
// The text field of the script editor: line numbers in a margin on the
// left, the line of the cursor marked.

#include <QPlainTextEdit>

namespace views {

class CScriptEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CScriptEdit(QWidget* parent);

    // The margin of line numbers, for painting and for tests.
    QWidget& LineNumbers() const { return *m_lineNumbers; }
    int LineNumberWidth() const;
    // Moves the cursor to the start of line `line` (from 1) and shows it.
    void GoToLine(int line);
    // The ground of the current line: the editor's own ground, a little
    // lighter or darker, so it shows in light and dark colours alike.
    QColor CurrentLineColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class CLineNumberArea;
    void PaintLineNumbers(QPaintEvent* event);
    void UpdateMargin();
    void UpdateLineNumbers(const QRect& rect, int dy);
    void MarkCurrentLine();

    QWidget* m_lineNumbers;
};

} // namespace views
