#include "views/output/OutputEdit.h"

#include "qtkit/HelpTopic.h"
#include "qtkit/QtText.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

namespace views {

COutputEdit::COutputEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false); // a long build would otherwise be kept twice
    // Every line reads left to right, the program's own words first, even
    // when the name it starts with is written right to left.
    QTextOption lines = document()->defaultTextOption();
    lines.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(lines);
    setAccessibleName(qtkit::LoadText(res::IDS_OUTPUT_TEXT_NAME));
    setWhatsThis(qtkit::LoadText(res::IDS_WHATSTHIS_OUTPUT));
}

QString COutputEdit::WithLineFeeds(const QString& text)
{
    QString result;
    result.reserve(text.size() + 1);
    if (m_carriageReturnHeld) {
        m_carriageReturnHeld = false;
        if (!text.startsWith(u'\n'))
            result += u'\n';
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r')
            result += c;
        else if (i + 1 == text.size())
            m_carriageReturnHeld = true; // the line feed may come with the next text
        else if (text.at(i + 1) != u'\n')
            result += u'\n';
    }
    return result;
}

// Build messages name sources, entries and device paths as the project has
// them: every character in them that would show nothing or turn the line
// around (an override, a zero-width space, a tab, a bell) is written out.
QString COutputEdit::Visible(const QString& lines)
{
    QStringList parts = lines.split(u'\n');
    for (QString& part : parts)
        part = qtkit::ToQString(platform::VisibleText(qtkit::ToU16(part)));
    return parts.join(u'\n');
}

namespace {

// Where the text keeps which entry a stretch is about, and since when.
constexpr int kEntryProperty = QTextFormat::UserProperty;
constexpr int kEntryGenerationProperty = QTextFormat::UserProperty + 1;

} // namespace

void COutputEdit::AppendAtEnd(const QString& text)
{
    AppendAtEnd({Stretch{text, -1}});
}

void COutputEdit::AppendAtEnd(const std::vector<Stretch>& stretches)
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    bool appended = false;
    end.beginEditBlock();
    for (const Stretch& stretch : stretches) {
        const QString lines = Visible(WithLineFeeds(stretch.text));
        if (lines.isEmpty())
            continue;
        // Always a format of its own: text appended after a marked stretch
        // must not inherit its entry.
        QTextCharFormat format;
        if (stretch.entry >= 0) {
            format.setProperty(kEntryProperty, stretch.entry);
            format.setProperty(kEntryGenerationProperty, m_entryGeneration);
        }
        end.insertText(lines, format);
        appended = true;
    }
    end.endEditBlock();
    if (!appended)
        return;
    KeepWithinLimit();
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void COutputEdit::KeepWithinLimit()
{
    // The newest text matters most (the result of the build comes last), so
    // the oldest goes. Cutting a little more than needed keeps a long build
    // from cutting again at every dot.
    const qsizetype length = document()->characterCount() - 1;
    if (length <= m_limit)
        return;
    const qsizetype keep = m_limit - m_limit / 8;
    QTextCursor start(document());
    start.setPosition(static_cast<int>(length - keep), QTextCursor::KeepAnchor);
    start.removeSelectedText();
}

void COutputEdit::ClearText()
{
    m_limit = kTextLimit;
    m_carriageReturnHeld = false;
    clear();
}

int COutputEdit::EntryOfLineAt(int position) const
{
    const QTextBlock line = document()->findBlock(position);
    for (auto fragment = line.begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        if (format.hasProperty(kEntryProperty) && format.intProperty(kEntryGenerationProperty) == m_entryGeneration)
            return format.intProperty(kEntryProperty);
    }
    return -1;
}

void COutputEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (const int entry = EntryOfLineAt(textCursor().position()); entry >= 0) {
            Q_EMIT EntryActivated(entry);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void COutputEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (const int entry = EntryOfLineAt(cursorForPosition(event->position().toPoint()).position()); entry >= 0)
        Q_EMIT EntryActivated(entry);
}

std::unique_ptr<QMenu> COutputEdit::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    QAction* copy = menu->addAction(qtkit::LoadText(res::IDS_OUTPUT_COPY));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(CanCopy());
    connect(copy, &QAction::triggered, this, &QPlainTextEdit::copy);
    if (!m_moreCommands.isEmpty()) {
        menu->addSeparator();
        menu->addActions(m_moreCommands);
    }
    return menu;
}

void COutputEdit::contextMenuEvent(QContextMenuEvent* event)
{
    CreateContextMenu()->exec(event->globalPos());
}

bool COutputEdit::event(QEvent* event)
{
    // F1 belongs to this pane while it has the focus, before any shortcut of
    // the main window.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        qtkit::OpenHelpTopic(u"helphome");
        return true;
    }
    return QPlainTextEdit::event(event);
}

} // namespace views
