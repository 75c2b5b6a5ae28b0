#pragma once
// What a drag from a file manager brings, sorted by what the workspace does
// with each part: a project file opens, files and Android applications go
// through Add Files and Add Android Apk, folders through Add Folder, and what
// is not on this computer is left out with a message.

#include <QStringList>

class QMimeData;

namespace views {

struct CDroppedFiles {
    QStringList projects;     // ".vtp" files, and ".pcg" packages, which open as projects do
    QStringList files;        // every other file (or a path that is gone)
    QStringList applications; // ".apk" files
    QStringList folders;
    QStringList notLocal; // addresses of things that are not local files

    // Nothing that is on this computer: such a drag is refused.
    bool HasNothingLocal() const;
    // Project files and nothing else on this computer: the drop opens one.
    bool IsOnlyProjects() const;
};

CDroppedFiles SortDroppedFiles(const QMimeData& data);

} // namespace views
