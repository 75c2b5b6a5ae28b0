#pragma once
// The icons of the project's entries: a script shows the script picture, a
// file the picture of its kind, as the desktop's icon theme shows that kind
// (found through its MIME type), or a picture of our own where the theme has
// none. Looking a kind up takes a while, and a project may hold a hundred
// thousand entries: each distinct file name suffix is looked up once, and
// every entry of a kind shares one icon.

#include "model/Project.h"

#include <QHash>
#include <QIcon>
#include <QString>

namespace views {

class CEntryIcons final {
public:
    QIcon IconOf(const model::FILELIST& entry);
    // The icon of a file named `fileName`, by its suffix.
    QIcon FileIcon(const QString& fileName);

private:
    QIcon IconOfSuffix(const QString& suffix);

    QHash<QString, QIcon> m_bySuffix;
    QHash<QString, QIcon> m_byMimeType;
    QIcon m_script;
};

} // namespace views
