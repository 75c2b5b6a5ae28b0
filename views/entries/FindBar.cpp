/*
 * A small tool panel that searches and edits the text of a CScriptEdit it holds by reference and
 * does not own. Open picks which row lists are visible and fills the fields. The editor's own
 * cursor is the shared state: FindNext selects a match there, and ReplaceOne trusts that selection
 * only after IsFound has compared it with the find field. ReplaceAll goes over the document
 * directly and leaves the selection out of it. Results are reported in the status label.
 */
#include "views/entries/FindBar.h"

#include "qtkit/BuddyLabel.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "views/entries/ScriptEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>

namespace views {

namespace {

using qtkit::LoadText;

QPushButton* Button(unsigned textId, QWidget* parent)
{
    auto* button = new QPushButton(LoadText(textId), parent);
    // In a dialog, an auto-default button would also answer Enter, which the fields of this bar
    // use themselves.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CFindBar::CFindBar(CScriptEdit& edit, QWidget* parent)
    : QWidget(parent), m_edit(edit), m_find(new QLineEdit(this)), m_replace(new QLineEdit(this)),
      m_line(new QSpinBox(this)), m_matchCase(new QCheckBox(LoadText(res::IDS_FIND_MATCH_CASE), this)),
      m_status(new QLabel(this))
{
    setAccessibleName(LoadText(res::IDS_FIND_BAR));
    m_line->setMinimum(1);
    QLabel* findLabel = qtkit::BuddyLabel(LoadText(res::IDS_FIND_LABEL), m_find, this);
    QLabel* replaceLabel = qtkit::BuddyLabel(LoadText(res::IDS_REPLACE_LABEL), m_replace, this);
    QLabel* lineLabel = qtkit::BuddyLabel(LoadText(res::IDS_GO_TO_LINE_LABEL), m_line, this);
    QPushButton* next = Button(res::IDS_FIND_NEXT, this);
    QPushButton* previous = Button(res::IDS_FIND_PREVIOUS, this);
    QPushButton* replaceOne = Button(res::IDS_REPLACE_ONE, this);
    QPushButton* replaceAll = Button(res::IDS_REPLACE_ALL, this);
    QPushButton* go = Button(res::IDS_GO_TO_LINE_BUTTON, this);
    QPushButton* close = Button(res::IDS_FIND_CLOSE, this);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(m_find, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(previous, 0, 3);
    layout->addWidget(m_matchCase, 0, 4);
    layout->addWidget(close, 0, 6);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(m_replace, 1, 1);
    layout->addWidget(replaceOne, 1, 2);
    layout->addWidget(replaceAll, 1, 3);
    layout->addWidget(lineLabel, 2, 0);
    layout->addWidget(m_line, 2, 1);
    layout->addWidget(go, 2, 2);
    layout->addWidget(m_status, 0, 5);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(5, 1);
    // Each list holds a row's label together with its controls, so Open can show or hide them as
    // one. The close button is in no list and so stays visible in every mode.
    m_findRow = {findLabel, m_find, next, previous, m_matchCase, m_status};
    m_replaceRow = {replaceLabel, m_replace, replaceOne, replaceAll};
    m_lineRow = {lineLabel, m_line, go};

    connect(m_find, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(m_replace, &QLineEdit::returnPressed, this, &CFindBar::ReplaceOne);
    // editingFinished also comes when the field loses the focus. Without the focus check, tabbing
    // from the field to the button would already jump and close the bar.
    connect(m_line, &QSpinBox::editingFinished, this, [this] {
        if (m_line->hasFocus())
            GoToLine();
    });
    // The lambdas keep the bool that clicked carries from landing in the backwards parameter of
    // FindNext.
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(replaceOne, &QPushButton::clicked, this, &CFindBar::ReplaceOne);
    connect(replaceAll, &QPushButton::clicked, this, &CFindBar::ReplaceAll);
    connect(go, &QPushButton::clicked, this, &CFindBar::GoToLine);
    connect(close, &QPushButton::clicked, this, &CFindBar::Close);
    hide();
}

void CFindBar::Open(Mode mode)
{
    const bool line = mode == Mode::Line;
    for (QWidget* widget : m_findRow)
        widget->setVisible(!line);
    for (QWidget* widget : m_replaceRow)
        widget->setVisible(mode == Mode::Replace && !m_edit.isReadOnly());
    for (QWidget* widget : m_lineRow)
        widget->setVisible(line);
    m_status->clear();
    show();
    if (line) {
        m_line->setMaximum(m_edit.blockCount());
        m_line->setValue(m_edit.textCursor().blockNumber() + 1);
        m_line->setFocus(Qt::ShortcutFocusReason);
        m_line->selectAll();
        return;
    }
    // selectedText marks line breaks with the paragraph separator. A selection over several lines
    // is not taken over, since the search works within single lines; the field then keeps its
    // earlier text.
    const QString selected = m_edit.textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->setText(selected);
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

void CFindBar::Close()
{
    hide();
    m_edit.setFocus(Qt::OtherFocusReason);
}

// Qt starts a forward search behind the current selection and a backward one before it, so
// repeated calls move on from match to match. If the selected match is the only one, the second
// search finds it again and the result is still true.
bool CFindBar::FindNext(bool backwards)
{
    const QString wanted = m_find->text();
    if (wanted.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor found = m_edit.document()->find(wanted, m_edit.textCursor(), flags);
    if (found.isNull()) {
        // Once round: from the other end.
        QTextCursor from(m_edit.document());
        if (backwards)
            from.movePosition(QTextCursor::End);
        found = m_edit.document()->find(wanted, from, flags);
    }
    if (found.isNull()) {
        m_status->setText(LoadText(res::IDS_FIND_NOT_FOUND));
        return false;
    }
    m_status->clear();
    m_edit.setTextCursor(found);
    return true;
}

// Uses the same case rule as the search. An empty selection never counts, so ReplaceOne cannot
// insert at a bare cursor.
bool CFindBar::IsFound() const
{
    const QString selected = m_edit.textCursor().selectedText();
    return !selected.isEmpty() &&
           selected.compare(m_find->text(), m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// With no match selected yet, the first call only finds one; the next call replaces it. The result
// tells whether another match was found, not whether text was replaced.
bool CFindBar::ReplaceOne()
{
    if (m_edit.isReadOnly())
        return false;
    if (IsFound())
        m_edit.textCursor().insertText(m_replace->text());
    return FindNext();
}

int CFindBar::ReplaceAll()
{
    const QString wanted = m_find->text();
    if (wanted.isEmpty() || m_edit.isReadOnly())
        return 0;
    QTextDocument::FindFlags flags;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    int count = 0;
    QTextCursor edit(m_edit.document());
    // Edit blocks belong to the document, so the insertions made through the other cursors below
    // fall into this one undo step.
    edit.beginEditBlock();
    // After insertText the cursor stands behind the new text, and the search goes on from there.
    // Replacing "a" by "aa" in "a a" therefore gives "aa aa" with a count of 2, and does not loop
    // on its own output.
    for (QTextCursor found = m_edit.document()->find(wanted, 0, flags); !found.isNull();
         found = m_edit.document()->find(wanted, found, flags)) {
        found.insertText(m_replace->text());
        ++count;
    }
    edit.endEditBlock();
    m_status->setText(qtkit::ToQString(res::FormatString(res::IDS_FIND_REPLACED, count)));
    return count;
}

// The maximum dates from Open. If the text has shrunk since, the editor clamps the number to its
// last line.
void CFindBar::GoToLine()
{
    m_edit.GoToLine(m_line->value());
    Close();
}

bool CFindBar::event(QEvent* event)
{
    // Esc closes the bar rather than reaching the window's Stop.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, which climbs from
        // the focused field to keyPressEvent below.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace views
