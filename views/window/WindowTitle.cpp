/*
 * Builds the main window's title afresh from the document on each call and keeps nothing, so a
 * caller has to ask again after the name, path or modified state changes.
 */
#include "views/window/WindowTitle.h"

#include "res/StringTable.h"

#include <QFileInfo>

namespace views {

namespace {

// A project without a name is still told apart by its file.
QString ProjectName(const app::CCrateloomDoc& document)
{
    // Trimming makes a name of blanks count as none.
    const QString name = QString::fromStdU16String(document.Project().Name.str()).trimmed();
    if (!name.isEmpty())
        return name;
    // Only the last suffix is cut: "plan.v2.dat" gives "plan.v2".
    return QFileInfo(QString::fromStdU16String(document.PathName())).completeBaseName();
}

} // namespace

QString MainWindowTitle(const app::CCrateloomDoc& document)
{
    const QString fixed = QString::fromStdU16String(std::u16string(res::DocumentStringPart(res::DOC_WINDOW_TITLE)));
    if (!document.HasProject())
        return fixed;
    const QString mark = document.IsModified() ? QStringLiteral("*") : QString();
    return ProjectName(document) + mark + QStringLiteral(" - ") + fixed;
}

} // namespace views
