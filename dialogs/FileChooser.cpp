/*
 * Converts the program's filter text into Qt's form, then passes it to the hook kept in a
 * function-local static or, when that is empty, to the desktop's chooser.
 */
#include "FileChooser.h"

#include "QtText.h"

#include <QFileDialog>

namespace dialogs {

namespace {

FileChooserHook& Hook()
{
    static FileChooserHook hook;
    return hook;
}

// Qt separates patterns with blanks, so "*.cmd;*.bat" becomes "*.cmd *.bat".
QString QtPatterns(QString patterns)
{
    patterns.replace(u';', u' ');
    QStringList list = patterns.split(u' ', Qt::SkipEmptyParts);
    for (QString& pattern : list)
        if (pattern == u"*.*")
            pattern = QStringLiteral("*");
    return list.join(u' ');
}

} // namespace

QString QtFileFilter(std::u16string_view filter)
{
    const QStringList parts = ToQString(filter).split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // The closing "||" leaves only empty parts, which are skipped; a last name without patterns is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype open = name.lastIndexOf(u'(');
        // The last bracket is the one cut, so "Files (old) (*.cmd)" keeps "Files (old)".
        if (open >= 0)
            name = name.left(open).trimmed();
        filters << name + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> ChooseExistingFile(QWidget* parent, const QString& title, std::u16string_view filter,
                                          const QString& initialPath)
{
    const QString qtFilter = QtFileFilter(filter);
    if (Hook())
        return Hook()(title, qtFilter, initialPath);
    const QString chosen = QFileDialog::getOpenFileName(parent, title, initialPath, qtFilter);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void SetFileChooserHookForTests(FileChooserHook hook)
{
    Hook() = std::move(hook);
}

} // namespace dialogs
