#pragma once
// Colours the device script language as the build writes it: the command
// that starts a line ("installpackage", "start", "regset" and the rest),
// its options ("/wait"), quoted paths, and comment lines, which start with
// a semicolon.

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace views {

class CScriptHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit CScriptHighlighter(QTextDocument* document);

    // The formats suit the editor's ground: light colours on a dark one.
    void SetGround(const QColor& ground);

    const QTextCharFormat& CommandFormat() const { return m_command; }
    const QTextCharFormat& CommentFormat() const { return m_comment; }
    const QTextCharFormat& OptionFormat() const { return m_option; }
    const QTextCharFormat& QuotedFormat() const { return m_quoted; }

    // The command words of the language, in lower case.
    static bool IsCommand(const QString& word);

protected:
    void highlightBlock(const QString& text) override;

private:
    void HighlightRest(const QString& text, qsizetype from);

    QTextCharFormat m_command;
    QTextCharFormat m_comment;
    QTextCharFormat m_option;
    QTextCharFormat m_quoted;
};

} // namespace views
