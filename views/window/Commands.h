#pragma once
// The workspace's commands: their numbers, the menu each belongs to and its
// picture. Texts come from the string table under the same numbers.

#include <QString>

#include <span>

namespace views {

enum CommandId : int {
    ID_OPTIONS = 32771,
    ID_DELETE = 32772,
    ID_STOP_BUILD = 32773,
    ID_THEME_SYSTEM = 32776,
    ID_THEME_DARK = 32777,
    ID_THEME_OFFICE2000 = 32779,
    ID_THEME_OFFICE2003 = 32780,
    ID_THEME_OFFICEXP = 32781,
    ID_ADD_SCRIPT = 32783,
    ID_ADD_FILES = 32784,
    ID_ADD_FOLDER = 32785,
    ID_VIEW_PROPERTIES_PANE = 32789,
    ID_PROJECT_PROPERTIES = 32790,
    ID_CHECK_PACKAGE = 32798,
    ID_BUILD_PACKAGE = 32806,
    ID_EDIT_SCRIPT = 32812,
    ID_FILE_PROPERTIES = 32813,
    ID_VIEW_PROJECT_PANE = 32819,
    ID_VIEW_OUTPUT_PANE = 32820,
    ID_ADD_ANDROID = 32823,
    ID_WINDOWS_LIST = 35000,
    ID_CUSTOMIZE = 35001,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT = 57607,
    ID_FILE_MRU_FIRST = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_WINDOW_CASCADE = 57650,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_VIEW_STATUS_BAR = 59393,
    ID_FILE_IMPORT_PACKAGE = 61000,
    ID_WINDOW_TABBED = 61100,
    ID_WINDOW_WINDOWS = 61101,
    ID_EDIT_UNDO = 61300,
    ID_EDIT_REDO = 61301,
    ID_FILE_SAVE_AS = 61302,
    ID_VIEW_PROBLEMS_PANE = 61605,
    ID_EDIT_SELECTED_ENTRIES = 61851,
};

// The menus of the main menu; None for commands reached only from toolbars,
// context menus and the keyboard. The numbers are kept in the stored command
// bars, so a new menu takes the next one (the main menu has its own order).
enum class MenuGroup { File, View, Project, Tools, Window, Help, Edit, None };

// The submenus of the main menu that hold commands; each stands in its menu
// where its first command's row comes in the table.
enum class Submenu { None, Toolbars, Views, Theme };

struct CommandInfo {
    CommandId id;
    MenuGroup menu;
    const char* icon;                // resource path, or null
    Submenu submenu = Submenu::None; // within `menu`
    bool startsGroup = false;        // a separator above it in its (sub)menu
};

// Every command of the workspace that a person can pick, in menu order: the
// main menu is built from it, menus in the order they first come.
std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(int id);
// Printing is not supported: Print keeps its number, which bars stored
// earlier may hold, but no bar shows it and Customize does not offer it.
bool CanStandOnABar(int id);

// The menu's title (with its mnemonic).
QString MenuTitle(MenuGroup menu);
QString SubmenuTitle(Submenu submenu);
// The command's text as shown in menus, without the accelerator part.
QString CommandText(int id);
// The accelerator written after a tab in the command's text, or empty.
QString CommandShortcut(int id);

} // namespace views
