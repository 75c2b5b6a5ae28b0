/*
 * Sorts the URLs of a drag in one pass into five lists. The first test that matches decides, so
 * each URL lands in exactly one list, and the two queries only check which lists are empty.
 */
#include "views/DroppedFiles.h"

#include "model/FileKinds.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace views {

bool CDroppedFiles::HasNothingLocal() const
{
    // Ignores notLocal, so a drag of web addresses alone, or without URLs, gives true.
    return projects.isEmpty() && files.isEmpty() && applications.isEmpty() && folders.isEmpty();
}

bool CDroppedFiles::IsOnlyProjects() const
{
    return !projects.isEmpty() && files.isEmpty() && applications.isEmpty() && folders.isEmpty();
}

CDroppedFiles SortDroppedFiles(const QMimeData& data)
{
    const QString projectExtension = qtkit::ToQString(res::DocumentStringPart(res::DOC_EXTENSION));
    CDroppedFiles dropped;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            // The display form omits any password in the address.
            dropped.notLocal.append(url.toDisplayString());
            continue;
        }
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        // Folders come first, since a folder's name may end in a project extension. A missing path
        // is no folder and is sorted by name.
        if (QFileInfo(path).isDir())
            dropped.folders.append(path);
        else if (path.endsWith(projectExtension, Qt::CaseInsensitive) ||
                 path.endsWith(qtkit::LoadText(res::IDS_PKG_EXTENSION), Qt::CaseInsensitive))
            dropped.projects.append(path);
        else if (model::KindOfFileName(qtkit::ToU16(QFileInfo(path).fileName())) == model::KIND_APK)
            dropped.applications.append(path);
        else
            dropped.files.append(path); // one that cannot be read is named when it is added
    }
    return dropped;
}

} // namespace views
