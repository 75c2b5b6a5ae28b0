#pragma once
// The bar under the script's text that finds and replaces (Ctrl+F, Ctrl+H,
// F3 and Shift+F3) and goes to a line (Ctrl+G). Esc closes it and gives the
// text back the focus.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace views {

class CScriptEdit;

class CFindBar final : public QWidget {
    Q_OBJECT
public:
    CFindBar(CScriptEdit& edit, QWidget* parent);

    enum class Mode { Find, Replace, Line };
    // Shows the rows the mode needs and puts the focus in its first field;
    // the selected text, if any, becomes what is looked for.
    void Open(Mode mode);
    void Close();

    // The next (or previous) place of the text looked for, from the cursor,
    // going round the end once; false (and said in the bar) when there is none.
    bool FindNext(bool backwards = false);
    // Replaces the found text under the cursor, then finds the next one.
    bool ReplaceOne();
    // Replaces every place, as one step of undo; the count.
    int ReplaceAll();
    void GoToLine();

    QLineEdit& FindField() const { return *m_find; }
    QLineEdit& ReplaceField() const { return *m_replace; }
    QSpinBox& LineField() const { return *m_line; }
    QCheckBox& MatchCase() const { return *m_matchCase; }
    QLabel& Status() const { return *m_status; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsFound() const;

    CScriptEdit& m_edit;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QSpinBox* m_line;
    QCheckBox* m_matchCase;
    QLabel* m_status;
    QList<QWidget*> m_findRow;
    QList<QWidget*> m_replaceRow;
    QList<QWidget*> m_lineRow;
};

} // namespace views
