#pragma once
// The two toolbars and what they hold, and the saved state of all command
// bars ("CommandBars"): positions and visibility of the bars, the status
// bar's visibility and every change made in the Customize dialog.

#include "views/window/Commands.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace views {

// An item of a toolbar: a command number, a separator, a built-in menu or a
// menu of the user's own.
struct BarItem {
    enum class Kind { Command, Separator, BuiltInMenu, OwnMenu };
    Kind kind = Kind::Command;
    int value = 0; // the command number, the MenuGroup, or the index of the own menu
    bool operator==(const BarItem&) const = default;
};

// A menu the user made with "New Menu": its title and commands.
struct OwnMenu {
    QString title;
    QList<int> commands;
    bool operator==(const OwnMenu&) const = default;
};

struct BarContents {
    QList<QList<BarItem>> toolbars; // in the order of CCommandBars::Toolbars()
    QList<OwnMenu> ownMenus;
    bool operator==(const BarContents&) const = default;
};

class CCommandBars final {
public:
    static constexpr int kToolbarCount = 2;

    // `actionFor` gives the action of a command, `menuFor` a built-in menu.
    CCommandBars(QMainWindow& window, std::function<QAction*(int)> actionFor, std::function<QMenu*(MenuGroup)> menuFor);
    ~CCommandBars();

    static BarContents DefaultContents();
    // The titles of the toolbars: "Main toolbar", "Build Manager".
    static QString ToolbarTitle(int index);

    QToolBar* Toolbar(int index) const;
    const BarContents& Contents() const { return m_contents; }
    void SetContents(const BarContents& contents);

    // The "CommandBars" value: contents, bar positions and visibility.
    QByteArray SaveState() const;
    // Restores a saved state; false (and the defaults) when it is unreadable.
    bool RestoreState(const QByteArray& state);

    // Reads the contents part of a saved state; nullopt when it is damaged or
    // names a command, menu or toolbar that does not exist.
    static std::optional<BarContents> ParseContents(const QByteArray& state);

private:
    void Rebuild();
    void Fill(QToolBar& toolbar, const QList<BarItem>& items);

    QMainWindow& m_window;
    std::function<QAction*(int)> m_actionFor;
    std::function<QMenu*(MenuGroup)> m_menuFor;
    QList<QToolBar*> m_toolbars;
    QList<QMenu*> m_ownMenus;
    BarContents m_contents;
};

} // namespace views
