#pragma once
// The window framework's own settings: the theme, the saved state of the
// command bars and of the pane layout, the recent projects and the last
// built package. They live in QSettings("Tarvik", "Crateloom").

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qtkit {

class CFrameworkProfile final {
public:
    static int Theme(int defaultValue);
    static void SetTheme(int theme);

    // Empty when nothing is stored.
    static QByteArray CommandBars();
    static void SetCommandBars(const QByteArray& state);
    static QByteArray EditorLayout();
    static void SetEditorLayout(const QByteArray& state);

    static QStringList RecentProjects();
    static void SetRecentProjects(const QStringList& paths);

    static QString LastBuildPackage();
    static void SetLastBuildPackage(const QString& path);
};

} // namespace qtkit
