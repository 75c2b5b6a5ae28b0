/*
 * Holds the fixed table of commands from which the menus, the actions and the Customize lists are
 * built, and the lookups on it. A command number serves two ends: it finds the row in the table,
 * and it is the string table number of the command's text. CommandText and CommandShortcut cut
 * that one text at its tab, so a single string gives both the menu label and the key. No state is
 * kept, so the calls may come in any order.
 */
#include "views/window/Commands.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <algorithm>
#include <array>

using qtkit::LoadText;

namespace views {

namespace {

// The order of the rows is behaviour: a menu is made at its first row, so Edit comes second on the
// menu bar although its enum number is 6, and a submenu stands at the row of its first command.
// Rows with None get no place in the main menu. A command needs a row here to get an action, since
// the main window makes its command actions from this table.
constexpr std::array kCommands = {
    CommandInfo{ID_FILE_NEW, MenuGroup::File, ":/icons/new.png"},
    CommandInfo{ID_FILE_OPEN, MenuGroup::File, ":/icons/open.png"},
    CommandInfo{ID_FILE_SAVE, MenuGroup::File, ":/icons/save.png"},
    CommandInfo{ID_FILE_SAVE_AS, MenuGroup::File, nullptr},
    CommandInfo{ID_FILE_CLOSE, MenuGroup::File, nullptr},
    CommandInfo{ID_FILE_IMPORT_PACKAGE, MenuGroup::File, nullptr, Submenu::None, true},
    CommandInfo{ID_APP_EXIT, MenuGroup::File, nullptr, Submenu::None, true},
    CommandInfo{ID_EDIT_UNDO, MenuGroup::Edit, ":/icons/undo.png"},
    CommandInfo{ID_EDIT_REDO, MenuGroup::Edit, ":/icons/redo.png"},
    CommandInfo{ID_CUSTOMIZE, MenuGroup::View, nullptr, Submenu::Toolbars},
    CommandInfo{ID_VIEW_PROJECT_PANE, MenuGroup::View, ":/icons/project.png", Submenu::Views},
    CommandInfo{ID_VIEW_OUTPUT_PANE, MenuGroup::View, ":/icons/output.png", Submenu::Views},
    CommandInfo{ID_VIEW_PROPERTIES_PANE, MenuGroup::View, ":/icons/properties.png", Submenu::Views},
    CommandInfo{ID_VIEW_PROBLEMS_PANE, MenuGroup::View, nullptr, Submenu::Views},
    CommandInfo{ID_VIEW_STATUS_BAR, MenuGroup::View, nullptr},
    CommandInfo{ID_THEME_SYSTEM, MenuGroup::View, nullptr, Submenu::Theme},
    CommandInfo{ID_THEME_DARK, MenuGroup::View, nullptr, Submenu::Theme},
    // The desktop's own looks first, then the Office ones.
    CommandInfo{ID_THEME_OFFICE2000, MenuGroup::View, nullptr, Submenu::Theme, true},
    CommandInfo{ID_THEME_OFFICE2003, MenuGroup::View, nullptr, Submenu::Theme},
    CommandInfo{ID_THEME_OFFICEXP, MenuGroup::View, nullptr, Submenu::Theme},
    CommandInfo{ID_BUILD_PACKAGE, MenuGroup::Project, ":/icons/build.png"},
    CommandInfo{ID_CHECK_PACKAGE, MenuGroup::Project, ":/icons/check.png"},
    CommandInfo{ID_STOP_BUILD, MenuGroup::Project, ":/icons/stop.png"},
    CommandInfo{ID_ADD_FILES, MenuGroup::Project, ":/icons/addfiles.png", Submenu::None, true},
    CommandInfo{ID_ADD_FOLDER, MenuGroup::Project, ":/icons/addfolder.png"},
    CommandInfo{ID_ADD_ANDROID, MenuGroup::Project, ":/icons/addapk.png"},
    CommandInfo{ID_ADD_SCRIPT, MenuGroup::Project, ":/icons/addscript.png"},
    CommandInfo{ID_PROJECT_PROPERTIES, MenuGroup::Project, ":/icons/properties.png", Submenu::None, true},
    CommandInfo{ID_OPTIONS, MenuGroup::Tools, nullptr},
    CommandInfo{ID_WINDOW_CASCADE, MenuGroup::Window, nullptr},
    CommandInfo{ID_WINDOWS_LIST, MenuGroup::Window, nullptr},
    CommandInfo{ID_WINDOW_TABBED, MenuGroup::Window, nullptr, Submenu::None, true},
    CommandInfo{ID_WINDOW_WINDOWS, MenuGroup::Window, nullptr},
    CommandInfo{ID_HELP, MenuGroup::Help, ":/icons/help.png"},
    CommandInfo{ID_APP_ABOUT, MenuGroup::Help, nullptr},
    CommandInfo{ID_FILE_PROPERTIES, MenuGroup::None, ":/icons/fileproperties.png"},
    CommandInfo{ID_EDIT_SELECTED_ENTRIES, MenuGroup::None, nullptr},
    CommandInfo{ID_EDIT_SCRIPT, MenuGroup::None, ":/icons/editscript.png"},
    CommandInfo{ID_DELETE, MenuGroup::None, ":/icons/delete.png"},
    CommandInfo{ID_EDIT_CUT, MenuGroup::None, ":/icons/cut.png"},
    CommandInfo{ID_EDIT_COPY, MenuGroup::None, ":/icons/copy.png"},
    CommandInfo{ID_EDIT_PASTE, MenuGroup::None, ":/icons/paste.png"},
    CommandInfo{ID_FILE_PRINT, MenuGroup::None, ":/icons/print.png"},
};

} // namespace

std::span<const CommandInfo> Commands()
{
    // The span views a constant array, so it and the pointers taken from its rows stay valid for
    // the whole run.
    return kCommands;
}

const CommandInfo* FindCommand(int id)
{
    // Walks the table from the top. A number without a row, such as ID_FILE_MRU_FIRST, gives null,
    // so callers must test the result.
    const auto it =
        std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& command) { return command.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

bool CanStandOnABar(int id)
{
    // Rules out one number only; a number without a row passes as well, so whether a command
    // exists has to be asked of FindCommand.
    return id != ID_FILE_PRINT;
}

QString MenuTitle(MenuGroup menu)
{
    switch (menu) {
    case MenuGroup::File: return LoadText(res::IDS_POPUP_FILE);
    case MenuGroup::Edit: return LoadText(res::IDS_POPUP_EDIT);
    case MenuGroup::View: return LoadText(res::IDS_POPUP_VIEW);
    case MenuGroup::Project: return LoadText(res::IDS_POPUP_PROJECT);
    case MenuGroup::Tools: return LoadText(res::IDS_POPUP_TOOLS);
    case MenuGroup::Window: return LoadText(res::IDS_POPUP_WINDOW);
    case MenuGroup::Help: return LoadText(res::IDS_POPUP_HELP);
    case MenuGroup::None: break;
    }
    // Reached for None, and also for a number cast to MenuGroup that names no menu; both give an
    // empty title.
    return QString();
}

QString SubmenuTitle(Submenu submenu)
{
    switch (submenu) {
    case Submenu::Toolbars: return LoadText(res::IDS_POPUP_TOOLBARS);
    case Submenu::Views: return LoadText(res::IDS_POPUP_VIEWS);
    case Submenu::Theme: return LoadText(res::IDS_POPUP_THEME);
    case Submenu::None: break;
    }
    return QString();
}

QString CommandText(int id)
{
    const QString text = LoadText(static_cast<unsigned>(id));
    // Without a tab indexOf gives -1, and left(-1) returns the whole text. For "Save\tCtrl+S" the
    // tab is at 4, so "Save" is left. A mnemonic ampersand stays in.
    return text.left(text.indexOf(QLatin1Char('\t')));
}

QString CommandShortcut(int id)
{
    const QString text = LoadText(static_cast<unsigned>(id));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // Here a missing tab needs its own case, because mid(-1 + 1) would return the whole label as
    // if it were a key.
    return tab < 0 ? QString() : text.mid(tab + 1).trimmed();
}

} // namespace views
