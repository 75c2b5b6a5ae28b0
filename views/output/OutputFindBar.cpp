/*
 * Searches a text widget it does not own. An event filter on the field turns the bar's keys into
 * Find or Close before the field handles them. Find works on the text widget's own cursor, so the
 * place one search selects is where the next one starts.
 */
#include "views/output/OutputFindBar.h"

#include "qtkit/QtText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>

namespace views {

COutputFindBar::COutputFindBar(QPlainTextEdit& text, QWidget* parent)
    : QWidget(parent), m_text(text), m_field(new QLineEdit(this)), m_notFound(new QLabel(this))
{
    const QString name = qtkit::LoadText(res::IDS_OUTPUT_FIND_NAME);
    m_field->setAccessibleName(name);
    m_field->setPlaceholderText(name);
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    m_notFound->setText(qtkit::LoadText(res::IDS_OUTPUT_NOT_FOUND));
    m_notFound->hide();
    auto* close = new QToolButton(this);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setText(qtkit::LoadText(res::IDS_OUTPUT_FIND_CLOSE));
    close->setToolTip(close->text());
    close->setAccessibleName(close->text());
    close->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_notFound);
    layout->addWidget(close);

    connect(close, &QToolButton::clicked, this, &COutputFindBar::Close);
    // Once the field is edited, the last result says nothing about the new text, so the label goes
    // until the next Find.
    connect(m_field, &QLineEdit::textEdited, m_notFound, &QWidget::hide);
}

void COutputFindBar::Open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void COutputFindBar::Close()
{
    hide();
    m_text.setFocus(Qt::OtherFocusReason);
}

bool COutputFindBar::Find(bool backwards)
{
    const QString wanted = m_field->text();
    // Nothing to look for: the label and the output's selection stay as they are.
    if (wanted.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_text.find(wanted, flags);
    if (!found) {
        // Round the end: from the other end of the output once more.
        const QTextCursor kept = m_text.textCursor();
        // With "ab ab" and the caret behind the second "ab", the first search fails, the caret
        // goes to the start and the first "ab" is selected. If this search fails too, the kept
        // cursor restores the user's place and selection.
        m_text.moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
        found = m_text.find(wanted, flags);
        if (!found)
            m_text.setTextCursor(kept);
    }
    m_notFound->setVisible(!found);
    return found;
}

bool COutputFindBar::ShowsNotFound() const
{
    // Asks for the label's own state; isVisible would also be false while the bar itself is
    // hidden.
    return !m_notFound->isHidden();
}

namespace {

bool IsFindBarKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3 || key == Qt::Key_Escape;
}

} // namespace

bool COutputFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    // Other kinds of event pass here too, so the pointer must not be read before the type is
    // checked.
    auto* key = static_cast<QKeyEvent*>(event);
    // The bar's keys are its own while its field has the focus, before any
    // shortcut of the window (Escape stops a build there).
    if (event->type() == QEvent::ShortcutOverride && IsFindBarKey(key->key())) {
        // Once accepted, the key comes back as an ordinary KeyPress and reaches the switch below.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const bool backwards = key->modifiers().testFlag(Qt::ShiftModifier);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3: Find(backwards); return true;
    case Qt::Key_Escape: Close(); return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

} // namespace views
