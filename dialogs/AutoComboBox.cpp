#include "dialogs/AutoComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace dialogs {

namespace {

bool IsEraseKey(const QEvent* event)
{
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

} // namespace

CAutoComboBox::CAutoComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Completion is ours; Qt's own would compete with it. Enter confirms
    // the dialog instead of adding the text to the list.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CAutoComboBox::Complete);
}

int CAutoComboBox::FindNoCase(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool CAutoComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Keys sent to the edit field itself. Any other key ends erasing too, so
    // a key-up that went elsewhere cannot leave completion off.
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress)
            m_erasing = IsEraseKey(event);
        else if (event->type() == QEvent::KeyRelease && IsEraseKey(event) &&
                 !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_erasing = false;
    }
    return QComboBox::eventFilter(watched, event);
}

void CAutoComboBox::keyPressEvent(QKeyEvent* event)
{
    // The box holds the focus, not its edit field, and hands the key on to
    // the field's own handler, where no event filter sees it: the erase keys
    // are recognised here, for the time the field takes the key.
    const QScopedValueRollback erasing(m_erasing, IsEraseKey(event));
    QComboBox::keyPressEvent(event);
}

void CAutoComboBox::Complete(const QString& typed)
{
    if (m_erasing || typed.isEmpty())
        return;
    QLineEdit* edit = lineEdit();
    const qsizetype rememberedStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const qsizetype rememberedEnd = rememberedStart + edit->selectedText().size();
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i)
        if (itemText(i).startsWith(typed, Qt::CaseInsensitive))
            found = i;
    if (found < 0)
        return; // the typed text and its caret stay as they are

    const QString completion = itemText(found);
    setCurrentIndex(found);
    edit->setText(completion);
    if (rememberedEnd < typed.size()) {
        // Typed inside the text: the caret stays where the user is.
        if (rememberedEnd == rememberedStart)
            edit->setCursorPosition(static_cast<int>(rememberedStart));
        else
            edit->setSelection(static_cast<int>(rememberedStart), static_cast<int>(rememberedEnd - rememberedStart));
        return;
    }
    edit->setSelection(static_cast<int>(typed.size()), static_cast<int>(completion.size() - typed.size()));
}

} // namespace dialogs
