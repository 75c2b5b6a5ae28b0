/*
 * Colours script text one line at a time, carrying no state from one line to the next. The first
 * word decides: a semicolon makes the whole line a comment, and a known command gets its own
 * format. HighlightRest then scans what follows for quoted text and options. SetGround must run
 * again whenever the editor's ground changes, as the formats are fixed until then.
 */
#include "views/entries/ScriptHighlighter.h"

#include <QStringList>

#include <array>

namespace views {

namespace {

// What the build writes, and the device programs its lines start.
constexpr std::array<const char*, 10> kCommands = {"installpackage", "regset",    "start",        "regload",
                                                   "itcssconfig",    "xmlconfig", "shellexecute", "uninstall",
                                                   "wceload.exe",    "wceload"};

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

CScriptHighlighter::CScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    SetGround(Qt::white);
}

// Compares whole words without regard to case: "RegSet" is a command, "regsets" is not.
bool CScriptHighlighter::IsCommand(const QString& word)
{
    const QString lower = word.toLower();
    for (const char* command : kCommands)
        if (lower == QLatin1String(command))
            return true;
    return false;
}

// Builds each format anew so nothing of the former one remains, then recolours the text already
// there. The constructor calls it with white so the formats are set from the start.
void CScriptHighlighter::SetGround(const QColor& ground)
{
    const bool dark = ground.lightness() < 128;
    m_command = QTextCharFormat();
    m_command.setForeground(dark ? QColor(0x7a, 0xb8, 0xff) : QColor(0x00, 0x3d, 0xa5));
    m_command.setFontWeight(QFont::Bold);
    m_comment = QTextCharFormat();
    m_comment.setForeground(dark ? QColor(0x8f, 0xc9, 0x7a) : QColor(0x2e, 0x6b, 0x1f));
    m_comment.setFontItalic(true);
    m_option = QTextCharFormat();
    m_option.setForeground(dark ? QColor(0xe0, 0xa8, 0x6a) : QColor(0x8a, 0x3f, 0x00));
    m_quoted = QTextCharFormat();
    m_quoted.setForeground(dark ? QColor(0xe6, 0x9a, 0xd8) : QColor(0x8a, 0x13, 0x6e));
    rehighlight();
}

void CScriptHighlighter::highlightBlock(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    if (start < text.size() && text[start] == QLatin1Char(';')) {
        setFormat(static_cast<int>(start), static_cast<int>(text.size() - start), m_comment);
        return;
    }
    // In "  start /wait", start is 2 and end is 7, so five characters are tested as a command and
    // the scan goes on at 7. An empty line leaves both at 0 and formats nothing.
    qsizetype end = start;
    while (end < text.size() && !IsSpace(text[end]))
        ++end;
    if (end > start && IsCommand(text.mid(start, end - start)))
        setFormat(static_cast<int>(start), static_cast<int>(end - start), m_command);
    HighlightRest(text, end);
}

void CScriptHighlighter::HighlightRest(const QString& text, qsizetype from)
{
    for (qsizetype i = from; i < text.size();) {
        if (text[i] == QLatin1Char('"')) {
            qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote runs to the end of the line: for "abc with only the opening quote,
            // close is 3 and four characters are coloured.
            close = close < 0 ? text.size() - 1 : close;
            setFormat(static_cast<int>(i), static_cast<int>(close - i + 1), m_quoted);
            // Going on behind the closing quote keeps a slash inside quotes from being taken for
            // an option.
            i = close + 1;
            continue;
        }
        // An option stands as a word of its own: "/wait", not a path's "\a/b".
        if (text[i] == QLatin1Char('/') && (i == 0 || IsSpace(text[i - 1]))) {
            qsizetype end = i;
            while (end < text.size() && !IsSpace(text[end]))
                ++end;
            setFormat(static_cast<int>(i), static_cast<int>(end - i), m_option);
            i = end;
            continue;
        }
        ++i;
    }
}

} // namespace views
