#include "views/window/WindowTitle.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QFileInfo>

namespace views {

namespace {

// A project without a name is still told apart by its file. Either is the
// user's text: isolated, so that it cannot turn the program's own title
// around, and with what it hides written out.
QString ProjectName(const app::CCrateloomDoc& document)
{
    const QString name = QString::fromStdU16String(document.Project().Name.str()).trimmed();
    if (!name.isEmpty())
        return qtkit::DisplayText(name);
    return qtkit::DisplayText(QFileInfo(QString::fromStdU16String(document.PathName())).completeBaseName());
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
