#pragma once
// The window framework's own settings: the theme, the saved state of the
// command bars and of the pane layout, the recent projects, the last built
// package and the sizes windows and dialogs were left at. They live in Qt's
// settings for "Tarvik"/"Crateloom", which nothing else opens (a structure
// test checks it), so their keys and value types have one home.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace qtkit {

// The profile file that could not be written, and the system's reason.
struct ProfileWriteFailure {
    QString file;
    QString reason;
};

class CFrameworkProfile final {
public:
    static int Theme(int defaultValue);
    // Written at once, so that a theme that could not be kept is known (and
    // logged) while the user is still there to be told.
    static std::optional<ProfileWriteFailure> SetTheme(int theme);

    // Empty when nothing is stored.
    static QByteArray CommandBars();
    static void SetCommandBars(const QByteArray& state);
    static QByteArray EditorLayout();
    static void SetEditorLayout(const QByteArray& state);

    // How the entry editors are shown: true for tabs (the default), false
    // for windows of their own.
    static bool EditorTabs();
    static void SetEditorTabs(bool tabs);
    // The entries whose editors were open when a project closed, in their
    // order, each named by its source path; kept for the last few projects.
    static QStringList OpenEditors(const QString& project);
    static void SetOpenEditors(const QString& project, const QStringList& sources);

    static QStringList RecentProjects();
    static void SetRecentProjects(const QStringList& paths);

    static QString LastBuildPackage();
    static void SetLastBuildPackage(const QString& path);

    // What QWidget::saveGeometry gave, under the window's own key; empty when
    // nothing is stored.
    static QByteArray WindowGeometry(const QString& key);
    static void SetWindowGeometry(const QString& key, const QByteArray& geometry);
    // A dialog's size under its own key; invalid when nothing is stored.
    static QSize DialogSize(const QString& key);
    static void SetDialogSize(const QString& key, const QSize& size);
};

} // namespace qtkit
