#pragma once
// The find bar under the build output: the text to look for, Enter or F3 for
// the next place, Shift+Enter or Shift+F3 for the one before, from the caret
// and round the end; Escape closes the bar and gives the output the focus.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace views {

class COutputFindBar final : public QWidget {
    Q_OBJECT
public:
    COutputFindBar(QPlainTextEdit& text, QWidget* parent);

    // Shows the bar with the focus in its field, what it holds selected.
    void Open();
    // Hides the bar and gives the output the focus.
    void Close();
    // Selects the next (or previous) place of the field's text in the
    // output; false, and "Not found" shown, when there is none.
    bool Find(bool backwards);

    QLineEdit& Field() const { return *m_field; }
    bool ShowsNotFound() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit& m_text;
    QLineEdit* m_field;
    QLabel* m_notFound;
};

} // namespace views
