/*
 * Builds the main window and joins its parts to the open document: one action per command, shared
 * by menus, toolbars and context menus, the docked panes, and an area of editor windows that gives
 * way to a start page while no project is open. A picked command runs its handler and then
 * UpdateCommands, which works out all enabled states and check marks anew from the document and
 * the widgets. The document answers through OnUpdate, which shows or puts away the project's panes
 * and tracks how builds end. The constructor's order matters, as later parts use the actions,
 * menus and panes made before them. Settings are read while building the window and opening a
 * project, and written as choices are made, projects close and the window closes.
 */
#include "views/window/MainWindow.h"

#include "dialogs/EditEntriesDialog.h"
#include "dialogs/NewPackageWizard.h"
#include "dialogs/OptionsSheet.h"
#include "model/Catalogue.h"
#include "packager/format/PackageFormat.h"
#include "platform/Path.h"
#include "qtkit/ContextHelp.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"
#include "views/entries/EntryEditor.h"
#include "views/entries/EntryWindow.h"
#include "views/output/OutputPane.h"
#include "views/package/PackageImporter.h"
#include "views/package/PackageWindow.h"
#include "views/properties/PropertiesView.h"
#include "views/properties/PropertyGridView.h"
#include "views/tree/ProjectImages.h"
#include "views/tree/TreeFilterBox.h"
#include "views/window/AboutBox.h"
#include "views/window/BuildStatus.h"
#include "views/window/BusyCursor.h"
#include "views/window/CommandBars.h"
#include "views/window/CustomizeDialog.h"
#include "views/window/LockKeyIndicators.h"
#include "views/window/PaneLayout.h"
#include "views/window/ProblemsPane.h"
#include "views/window/Resources.h"
#include "views/window/StartPage.h"
#include "views/window/WindowPlacement.h"
#include "views/window/WindowTitle.h"
#include "views/window/WindowsListDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QWhatsThis>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using qtkit::CFrameworkProfile;

using qtkit::LoadText;

namespace views {

namespace {

// While ScriptsPresent() equals this value, UpdateCommands keeps Add Script off.
constexpr std::uint8_t kAllScripts = 15;

QString FromUtf16(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Qt hands out paths with forward slashes; the document gets them with the platform's own
// separators.
std::vector<std::u16string> HostPaths(const QStringList& paths)
{
    std::vector<std::u16string> result;
    for (const QString& path : paths)
        result.push_back(QDir::toNativeSeparators(path).toStdU16String());
    return result;
}
// The View > Theme items, in menu order.
struct ThemeCommand {
    CommandId id;
    Theme theme;
};
// Drives the handlers, the exclusive group and the check marks alike. Each number here also needs
// a row in the command table, or there is no action to make checkable.
constexpr ThemeCommand kThemeCommands[] = {
    {ID_THEME_SYSTEM, Theme::System},         {ID_THEME_DARK, Theme::Dark},
    {ID_THEME_OFFICE2000, Theme::Office2000}, {ID_THEME_OFFICE2003, Theme::Office2003},
    {ID_THEME_OFFICEXP, Theme::OfficeXP},
};

// What the menu key does: the focused control's context menu, at its cursor.
void ShowContextMenuOfFocus()
{
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        return;
    // A widget that knows no text cursor answers with nothing, which becomes an invalid rectangle;
    // the menu then opens at the widget's centre.
    const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint at = cursor.isValid() ? cursor.center() : widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// A window of its own opens as large as its editor would like, within the
// area: a script gets room for its lines.
QSize FirstWindowSize(const QMdiArea& area, const QMdiSubWindow& window)
{
    // Nine tenths of the area is the upper limit and two thirds of that the lower one. An area of
    // 1000 by 800 gives 900 by 720 and 600 by 480: an editor wanting 300 by 200 opens at 600 by
    // 480, one wanting 1200 by 500 at 900 by 500.
    const QSize room = area.viewport()->size() * 9 / 10;
    return window.sizeHint().expandedTo(room * 2 / 3).boundedTo(room);
}

bool ScriptFileExists(const app::CCrateloomDoc& document, const model::FILELIST& entry)
{
    // With the error code a missing or unreachable file counts as not there instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(
        platform::ToFsPath(platform::ResolveAgainst(document.ProjectFolder(), entry.Src.str())), ec);
}

} // namespace

// Actions come before menus, since the menus hold them; both come before the command bars, which
// ask for them by number; the panes come before the context menus, which take a submenu from the
// tree. The output pane is made by the caller and only placed here.
CMainWindow::CMainWindow(app::CCrateloomDoc& document, app::IUserInterface& ui, COutputPane* output)
    : m_document(document), m_ui(ui), m_output(output), m_importer(new CPackageImporter(this)), m_edit(output)
{
    InitResources();
    connect(m_importer, &CPackageImporter::RunningChanged, this, &CMainWindow::UpdateCommands);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(ProgramIcon());
    ShowTitle();
    // What's This on a part of the window without a text of its own, and on
    // the dialogs it opens without a topic of their own.
    qtkit::SetHelpTopic(*this, u"helphome");
    setAcceptDrops(true);

    CreateStatusBar();
    m_theme = ThemeFromStored(CFrameworkProfile::Theme(static_cast<int>(kDefaultTheme)));
    ApplyTheme(m_theme, *this);
    CreateActions();
    CreateMenus();
    // The bars get lookups instead of lists, and both answer null for a number or menu they do not
    // know.
    m_commandBars = std::make_unique<CCommandBars>(
        *this, [this](int id) { return Action(id); }, [this](MenuGroup menu) { return MenuFor(menu); });
    CreatePanes();
    // The output pane was made before the theme, and the parts made since
    // have the window's colours from before it until the event loop runs.
    ApplyViewAppearance();
    CreateContextMenus();
    CreateKeyboardOnlyCommands();

    QStringList recent = CFrameworkProfile::RecentProjects();
    std::vector<std::u16string> items;
    for (const QString& path : recent)
        items.push_back(path.toStdU16String());
    m_recent = app::CRecentProjects(items);
    // Only the start page needs filling now; the Recent Projects menu reads the list each time it
    // opens.
    m_startPage->SetRecentProjects(RecentProjects());

    // A damaged or missing state leaves the default bars.
    m_commandBars->RestoreState(CFrameworkProfile::CommandBars());
    // The window starts without a project, and the panes belong to one; ProjectOpened brings them
    // back.
    m_layout->HideAll();
    RestoreWindowPlacement(*this);

    // Observing starts only when all parts exist, because OnUpdate reaches the output pane, the
    // layout, the actions and the status bar.
    m_document.AddObserver(*this);
    ConnectCommandUpdates();
    // A project opened before the window began to observe sent its hint to nobody here, so it is
    // shown by hand.
    if (m_document.HasProject())
        ProjectOpened();
    UpdateCommands();
}

CMainWindow::~CMainWindow()
{
    // First of all, so that no hint from the document can reach a window half taken down.
    m_document.RemoveObserver(*this);
    // The window's parts still send signals while they go, after this part
    // of the window is gone; none of them may reach it any more.
    disconnect(qApp, nullptr, this, nullptr);
    if (QClipboard* clipboard = QApplication::clipboard())
        disconnect(clipboard, nullptr, this, nullptr);
    // findChildren goes through all levels, so widgets deep inside the panes are cut off too.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // Hiding makes the docks report a change of visibility. After the disconnects above that no
    // longer runs UpdateCommands.
    hide();
}

// --- construction ------------------------------------------------------------

QAction* CMainWindow::MakeAction(int id)
{
    // Null for a number outside the table; the action is then made without a picture.
    const CommandInfo* info = FindCommand(id);
    auto* action = new QAction(CommandText(id), this);
    // A stable name made of the number: Save becomes "command57603".
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    if (info && info->icon)
        action->setIcon(QIcon(QLatin1String(info->icon)));
    // The key comes from the command's text; CreateActions replaces or adds some keys afterwards.
    const QString shortcut = CommandShortcut(id);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setToolTip(action->text().remove(QLatin1Char('&')));
    // The entry that all later lookups rely on: handlers, menus, bars and UpdateCommands find the
    // action here.
    m_actions[id] = action;
    return action;
}

void CMainWindow::CreateActions()
{
    for (const CommandInfo& command : Commands())
        MakeAction(command.id);
    // Needs every action made already, as On looks each one up by its number.
    AttachHandlers();
    // Clicking a checkable action flips its mark by itself; the UpdateCommands that follows each
    // handler sets the mark again from what is really shown.
    for (int id : {ID_VIEW_PROJECT_PANE, ID_VIEW_OUTPUT_PANE, ID_VIEW_PROPERTIES_PANE, ID_PROJECT_PROPERTIES,
                   ID_VIEW_PROBLEMS_PANE, ID_VIEW_STATUS_BAR})
        m_actions[id]->setCheckable(true);
    // A QActionGroup is exclusive unless told otherwise, so checking one theme unchecks the one
    // before.
    m_themeGroup = new QActionGroup(this);
    for (const ThemeCommand& command : kThemeCommands) {
        m_actions[command.id]->setCheckable(true);
        m_themeGroup->addAction(m_actions[command.id]);
    }
    m_editorModeGroup = new QActionGroup(this);
    for (int id : {ID_WINDOW_TABBED, ID_WINDOW_WINDOWS}) {
        m_actions[id]->setCheckable(true);
        m_editorModeGroup->addAction(m_actions[id]);
    }
    // Esc stops a build anywhere in the window, F7 builds from anywhere.
    for (int id : {ID_STOP_BUILD, ID_BUILD_PACKAGE, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_HELP})
        m_actions[id]->setShortcutContext(Qt::WindowShortcut);
    // Set here in code, this replaces any key that came with the command's text.
    m_actions[ID_STOP_BUILD]->setShortcut(QKeySequence(Qt::Key_Escape));
    m_actions[ID_HELP]->setShortcut(QKeySequence(Qt::Key_F1));
    // Redo answers both keys people know it by.
    m_actions[ID_EDIT_REDO]->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_actions[ID_APP_EXIT]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // A shortcut works only while its action belongs to some widget. Belonging to the window
    // itself, these two answer whatever menus and bars hold.
    addActions({m_actions[ID_STOP_BUILD], m_actions[ID_CHECK_PACKAGE]});
}

void CMainWindow::On(int id, std::function<void()> handler)
{
    // Every command made through here ends with a refresh, so a handler need not think of the
    // states it changed. The window is the connection's context, which ends the connection with
    // the window.
    connect(m_actions[id], &QAction::triggered, this, [this, handler = std::move(handler)] {
        handler();
        UpdateCommands();
    });
}

// Commands that reach the open project do nothing without one.
void CMainWindow::OnProject(int id, std::function<void()> handler)
{
    // The project is looked for when the command fires, not when it is connected. On refreshes the
    // commands afterwards even if the handler was passed over.
    On(id, [this, handler = std::move(handler)] {
        if (m_document.HasProject())
            handler();
    });
}

// Ties each command of the table to its work; Print alone gets no handler and is kept disabled.
// Handlers passed to OnProject may count on an open project, the others must check for themselves
// where they need one.
void CMainWindow::AttachHandlers()
{
    On(ID_FILE_NEW, [this] { NewProject(); });
    On(ID_FILE_OPEN, [this] { ChooseAndOpenProject(); });
    On(ID_FILE_SAVE, [this] { m_document.SaveCommandAndTell(); });
    On(ID_FILE_SAVE_AS, [this] { SaveProjectAs(); });
    On(ID_FILE_CLOSE, [this] { m_document.CloseCommand(); });
    On(ID_FILE_IMPORT_PACKAGE, [this] { ChooseAndImportPackage(); });
    // Goes through closeEvent, so leaving by the menu saves the same things and asks the same
    // questions as the window's close button.
    On(ID_APP_EXIT, [this] { close(); });
    for (int id : {ID_EDIT_UNDO, ID_EDIT_REDO}) {
        OnProject(id, [this, id] {
            // A value still open in the grid is the last change: committed,
            // it is the step undone.
            m_properties->CommitEdit();
            id == ID_EDIT_UNDO ? m_document.Undo() : m_document.Redo();
        });
    }
    On(ID_EDIT_CUT, [this] { m_edit.Run(EditCommand::Cut); });
    On(ID_EDIT_COPY, [this] { m_edit.Run(EditCommand::Copy); });
    On(ID_EDIT_PASTE, [this] { m_edit.Run(EditCommand::Paste); });

    On(ID_CUSTOMIZE, [this] { ShowCustomize(); });
    On(ID_VIEW_PROJECT_PANE, [this] { TogglePane(Pane::Project); });
    On(ID_VIEW_OUTPUT_PANE, [this] { TogglePane(Pane::Output); });
    On(ID_VIEW_PROPERTIES_PANE, [this] { TogglePane(Pane::Properties); });
    On(ID_VIEW_PROBLEMS_PANE, [this] { TogglePane(Pane::Problems); });
    // isHidden tells the bar's own setting; isVisible would also be false while the whole window
    // is not showing.
    On(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    for (const ThemeCommand& command : kThemeCommands)
        On(command.id, [this, theme = command.theme] { SetTheme(theme); });

    // Only a build asks about known problems first; a check starts at once.
    On(ID_BUILD_PACKAGE, [this] {
        if (!ShowProblemsInstead())
            StartBuild(true);
    });
    On(ID_CHECK_PACKAGE, [this] { StartBuild(false); });
    On(ID_STOP_BUILD, [this] {
        if (m_document.IsBuilding())
            m_document.StopBuild();
    });
    OnProject(ID_ADD_FILES, [this] { m_document.OnAddFiles(); });
    OnProject(ID_ADD_FOLDER, [this] { m_document.OnAddFolder(); });
    OnProject(ID_ADD_ANDROID, [this] { m_document.OnAddAndroidApplications(); });
    OnProject(ID_ADD_SCRIPT, [this] { m_document.OnAddScript(); });
    On(ID_PROJECT_PROPERTIES, [this] { TogglePane(Pane::Properties); });
    // Both commands open the selected entry's editor through the same call; they differ in text
    // and in the menus that hold them.
    OnProject(ID_FILE_PROPERTIES, [this] { m_document.OnOpenSelectedEntry(); });
    OnProject(ID_EDIT_SCRIPT, [this] { m_document.OnOpenSelectedEntry(); });
    OnProject(ID_EDIT_SELECTED_ENTRIES, [this] { EditSelectedEntries(); });
    // The document returns a text telling what was deleted, which goes to the status bar.
    OnProject(ID_DELETE, [this] { ShowDeleted(FromUtf16(m_document.OnDelete())); });

    On(ID_OPTIONS, [this] { ShowOptions(); });
    On(ID_WINDOW_CASCADE, [this] {
        // Windows can be cascaded only when they are windows.
        ChooseEditorTabs(false);
        m_editors->cascadeSubWindows();
    });
    On(ID_WINDOWS_LIST, [this] { ShowWindowsList(); });
    On(ID_WINDOW_TABBED, [this] { ChooseEditorTabs(true); });
    On(ID_WINDOW_WINDOWS, [this] { ChooseEditorTabs(false); });
    On(ID_HELP, [] { qtkit::OpenHelpTopic(u"helphome"); });
    On(ID_APP_ABOUT, [this] { ShowAbout(); });
}

// The main menu as the command table lays it out; what is not a command (the
// recent projects, the toolbars, the open editors) is filled as it shows.
void CMainWindow::CreateMenus()
{
    menuBar()->setAccessibleName(LoadText(res::IDS_MAIN_MENU));
    // The first row of each menu creates it and adds all of its commands at once; later rows of
    // the same menu are passed over because m_menus has it by then.
    for (const CommandInfo& command : Commands()) {
        if (command.menu == MenuGroup::None || m_menus.contains(command.menu))
            continue;
        QMenu* menu = menuBar()->addMenu(MenuTitle(command.menu));
        m_menus[command.menu] = menu;
        AddMenuCommands(*menu, command.menu);
    }

    QMenu* file = m_menus[MenuGroup::File];
    m_recentMenu = new QMenu(LoadText(res::IDS_MENU_RECENT_PROJECTS), file);
    // Exit's own row put a separator above it. Inserting the submenu and then a second separator
    // before Exit gives: separator, Recent Projects, separator, Exit.
    file->insertMenu(m_actions[ID_APP_EXIT], m_recentMenu);
    file->insertSeparator(m_actions[ID_APP_EXIT]);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CMainWindow::FillRecentMenu);

    // The list of toolbars stands where the toolbar toggle stands in the
    // menu; it is filled when the bars exist.
    m_toolbarsMenu = m_submenus[Submenu::Toolbars];
    // Connected before the general refresh below. Slots run in the order they were connected, so
    // the menu is filled first and its states are set afterwards.
    connect(m_toolbarsMenu, &QMenu::aboutToShow, this, &CMainWindow::FillToolbarsMenu);
    // The open editor windows follow the Window commands, listed afresh each time.
    m_windowMenu = m_menus[MenuGroup::Window];
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CMainWindow::FillWindowMenu);

    for (auto& [group, menu] : m_menus) {
        // The enum's number names the menu, so Edit is "menu6" wherever it stands on the bar.
        menu->setObjectName(QStringLiteral("menu%1").arg(static_cast<int>(group)));
        menu->setAccessibleName(menu->title().remove(QLatin1Char('&')));
        // A menu refreshes the states as it opens, so it is right even after a change that sent no
        // signal.
        connect(menu, &QMenu::aboutToShow, this, &CMainWindow::UpdateCommands);
    }
    for (auto& [submenu, menu] : m_submenus)
        connect(menu, &QMenu::aboutToShow, this, &CMainWindow::UpdateCommands);
}

// The commands of `group` in table order, each submenu where its first one comes.
void CMainWindow::AddMenuCommands(QMenu& menu, MenuGroup group)
{
    // Remembers the submenus made in this call. The rows of one submenu need not stand together:
    // its first row makes it and collects all of them, and the rest are skipped.
    std::vector<Submenu> made;
    for (const CommandInfo& command : Commands()) {
        if (command.menu != group)
            continue;
        if (command.submenu == Submenu::None) {
            AddCommand(menu, command);
        } else if (std::find(made.begin(), made.end(), command.submenu) == made.end()) {
            made.push_back(command.submenu);
            QMenu* submenu = menu.addMenu(SubmenuTitle(command.submenu));
            m_submenus[command.submenu] = submenu;
            AddSubmenuCommands(*submenu, group, command.submenu);
        }
    }
}

// Also refills the Toolbars menu after it was cleared, so it must only add and not create the
// submenu.
void CMainWindow::AddSubmenuCommands(QMenu& menu, MenuGroup group, Submenu submenu)
{
    for (const CommandInfo& command : Commands())
        if (command.menu == group && command.submenu == submenu)
            AddCommand(menu, command);
}

void CMainWindow::AddCommand(QMenu& menu, const CommandInfo& command)
{
    if (command.startsGroup)
        menu.addSeparator();
    // The action is shared and not copied: enabling or renaming it once changes it in every menu
    // and bar that shows it.
    menu.addAction(m_actions[command.id]);
}

void CMainWindow::FillToolbarsMenu()
{
    // clear() deletes only actions the menu owns, here the old separator. The toggles belong to
    // the toolbars and the commands to the window, so they survive and are added again.
    m_toolbarsMenu->clear();
    for (int i = 0; i < CCommandBars::kToolbarCount; ++i) {
        QToolBar* bar = m_commandBars->Toolbar(i);
        // The bar's own title, its first letter the mnemonic.
        bar->toggleViewAction()->setText(QLatin1Char('&') + bar->windowTitle());
        m_toolbarsMenu->addAction(bar->toggleViewAction());
    }
    m_toolbarsMenu->addSeparator();
    AddSubmenuCommands(*m_toolbarsMenu, MenuGroup::View, Submenu::Toolbars);
}

// Runs after CreatePanes, because the files menu takes its order submenu from the tree. The same
// actions stand here as in the main menu, so their states need no care of their own.
void CMainWindow::CreateContextMenus()
{
    auto* files = new QMenu(this);
    files->addActions({m_actions[ID_ADD_FILES], m_actions[ID_ADD_FOLDER], m_actions[ID_ADD_ANDROID],
                       m_actions[ID_FILE_PROPERTIES], m_actions[ID_EDIT_SELECTED_ENTRIES], m_actions[ID_DELETE]});
    m_scriptsMenu = new QMenu(this);
    m_scriptsMenu->addActions({m_actions[ID_ADD_SCRIPT], m_actions[ID_EDIT_SCRIPT], m_actions[ID_DELETE]});
    auto* project = new QMenu(this);
    project->addActions(
        {m_actions[ID_ADD_FILES], m_actions[ID_ADD_FOLDER], m_actions[ID_ADD_ANDROID], m_actions[ID_ADD_SCRIPT]});
    project->addSeparator();
    project->addAction(m_actions[ID_PROJECT_PROPERTIES]);
    m_treeMenus[TreeMenu::Project] = project;
    files->addSeparator();
    files->addMenu(m_tree->FileOrderMenu());
    m_treeMenus[TreeMenu::Files] = files;
    m_treeMenus[TreeMenu::Scripts] = m_scriptsMenu;
}

QDockWidget* CMainWindow::MakePane(const char* name, unsigned titleId, QWidget* content, const char* icon)
{
    auto* pane = new QDockWidget(LoadText(titleId), this);
    // QMainWindow's saved state knows a dock by its object name, so each pane needs a name of its
    // own that does not change between runs.
    pane->setObjectName(QLatin1String(name));
    pane->setAccessibleName(LoadText(titleId));
    if (icon)
        pane->setWindowIcon(QIcon(QLatin1String(icon)));
    pane->setWidget(content);
    // Closing a pane by its own button goes past the commands; this keeps their check marks right
    // all the same.
    connect(pane, &QDockWidget::visibilityChanged, this, &CMainWindow::UpdateCommands);
    return pane;
}

void CMainWindow::CreatePanes()
{
    m_editors = new QMdiArea(this);
    m_editors->setObjectName(QStringLiteral("EditorArea"));
    m_editors->setAccessibleName(LoadText(res::IDS_WORKSPACE));
    m_startPage = new CStartPage(*m_actions[ID_FILE_NEW], *m_actions[ID_FILE_OPEN], this);
    connect(m_startPage, &CStartPage::recentProjectChosen, this, &CMainWindow::OpenRecentProject);
    m_centre = new QStackedWidget(this);
    // The first page added to a stacked widget becomes the current one, so the start page shows
    // until a project opens.
    m_centre->addWidget(m_startPage);
    m_centre->addWidget(m_editors);
    setCentralWidget(m_centre);
    connect(m_editors, &QMdiArea::subWindowActivated, this, &CMainWindow::UpdateCommands);
    // Applies the stored mode without storing it again, which is what ChooseEditorTabs adds.
    SetEditorTabs(CFrameworkProfile::EditorTabs());

    // The tree asks for a menu when it needs one. It cannot be handed the menus here, as
    // CreateContextMenus makes them later.
    m_tree = new CProjectTreeView(
        m_document, [this](TreeMenu kind) { return TreeMenuFor(kind); }, this);
    connect(m_tree, &CProjectTreeView::FilesDropped, this, &CMainWindow::DropFiles);
    connect(m_tree, &CProjectTreeView::EntriesDeleted, this, &CMainWindow::ShowDeleted);
    m_properties = new CPropertiesView(m_document, this);
    m_properties->setAccessibleName(LoadText(res::IDS_PANE_PROPERTIES));
    // Save is also offered while a value is being typed in the grid, so the start and end of
    // editing must refresh the commands.
    connect(&m_properties->Grid(), &CPropertyGridView::EditingChanged, this, &CMainWindow::UpdateCommands);
    m_output->setAccessibleName(LoadText(res::IDS_PANE_OUTPUT_TAB));
    connect(m_output, &COutputPane::EntryActivated, this, &CMainWindow::GoToEntry);

    m_projectPane =
        MakePane("ProjectPane", res::IDS_PANE_PROJECT, MakeFilteredTree(*m_tree, this), ":/icons/project.png");
    // Putting the output pane into its dock makes it a child of this window, although the caller
    // created it.
    m_outputPane = MakePane("OutputPane", res::IDS_PANE_OUTPUT, m_output, ":/icons/output.png");
    m_propertiesPane = MakePane("PropertiesPane", res::IDS_PANE_PROPERTIES, m_properties, nullptr);
    m_problems = new CProblemsPane(m_document, this);
    connect(m_problems, &CProblemsPane::ProblemActivated, this, &CMainWindow::ShowProblem);
    connect(m_problems, &CProblemsPane::ProblemsShown, this, &CMainWindow::MarkProblemEntries);
    m_problemsPane = MakePane("ProblemsPane", res::IDS_PANE_PROBLEMS, m_problems, nullptr);
    // Needs all four docks; from here on the default, saved and hidden arrangements go through
    // this object.
    m_layout = std::make_unique<CPaneLayout>(*this, *m_projectPane, *m_propertiesPane, *m_outputPane, *m_problemsPane);
    m_layout->BuildDefault();
}

void CMainWindow::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // The crate as a picture, the name as text, so that the name takes the
    // theme's text colour and stays readable on a dark bar.
    auto* logo = new QLabel(QStringLiteral("<img src=\":/icons/crateloom-16.png\" width=\"12\" height=\"12\"> <b>") +
                                LoadText(res::IDS_LOGO).toHtmlEscaped() + QStringLiteral("</b>"),
                            bar);
    logo->setTextFormat(Qt::RichText);
    logo->setAlignment(Qt::AlignCenter);
    logo->setMinimumWidth(128);
    logo->setAccessibleName(LoadText(res::IDS_LOGO));
    bar->addWidget(logo);
    // The status fetches its progress through the function when it wants it, so nothing has to
    // push numbers into the bar. The stretch of 1 gives it the room left between the logo and the
    // lock key panes.
    m_buildStatus = new CBuildStatus([this] { return m_document.Builder().Progress().Snapshot(); }, bar);
    bar->addWidget(m_buildStatus, 1);
    AddLockKeyIndicators(*bar);
}

void CMainWindow::CreateKeyboardOnlyCommands()
{
    // These actions have no command number and are not in m_actions, so UpdateCommands never
    // disables them. Being added to the window is what makes their keys work.
    auto addKey = [this](const QKeySequence& key, auto handler) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F1), [] { QWhatsThis::enterWhatsThisMode(); });
    // The context menus, for keyboards without a menu key.
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F10), [] { ShowContextMenuOfFocus(); });
    addKey(QKeySequence(Qt::Key_F6), [this] { FocusNextPane(1); });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { FocusNextPane(-1); });
}

void CMainWindow::ConnectCommandUpdates()
{
    connect(m_tree, &CProjectTreeView::SelectionChanged, this, &CMainWindow::UpdateCommands);
    connect(m_tree, &CProjectTreeView::CurrentChanged, this, &CMainWindow::UpdateCommands);
    if (QClipboard* clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &CMainWindow::UpdateCommands);
    // The edit commands follow the selection of whatever text has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_watchedText)
            disconnect(m_watchedText, nullptr, this, nullptr);
        m_watchedText = now;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(now))
            connect(plain, &QPlainTextEdit::selectionChanged, this, &CMainWindow::UpdateCommands);
        else if (auto* rich = qobject_cast<QTextEdit*>(now))
            connect(rich, &QTextEdit::selectionChanged, this, &CMainWindow::UpdateCommands);
        else if (auto* line = qobject_cast<QLineEdit*>(now))
            connect(line, &QLineEdit::selectionChanged, this, &CMainWindow::UpdateCommands);
        UpdateCommands();
    });
}

// --- lookups -----------------------------------------------------------------

QAction* CMainWindow::Action(int id) const
{
    // Looks up without creating: an unknown number gives null instead of leaving an empty entry
    // behind.
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* CMainWindow::MenuFor(MenuGroup menu) const
{
    const auto it = m_menus.find(menu);
    return it == m_menus.end() ? nullptr : it->second;
}

QDockWidget& CMainWindow::PaneWindow(Pane pane) const
{
    switch (pane) {
    case Pane::Project: return *m_projectPane;
    case Pane::Output: return *m_outputPane;
    case Pane::Problems: return *m_problemsPane;
    case Pane::Properties: break;
    }
    // Properties is returned here after the switch, so that every path gives a pane.
    return *m_propertiesPane;
}

QStringList CMainWindow::RecentProjects() const
{
    QStringList paths;
    for (const std::u16string& path : m_recent.Items())
        paths.append(FromUtf16(path));
    return paths;
}

bool CMainWindow::DeleteRemovesAnEntry() const
{
    // The first selected item decides for the whole selection: if it is a fixed one, Delete is
    // off.
    const auto selection = m_tree->SelectedEntries();
    return !selection.empty() && !selection.front().fixedItem;
}

bool CMainWindow::SingleEntrySelected() const
{
    // A fixed item does not count, even when it is the only one selected.
    const auto selection = m_tree->SelectedEntries();
    return selection.size() == 1 && !selection.front().fixedItem;
}

std::vector<app::Position> CMainWindow::SelectedFileEntries() const
{
    std::vector<app::Position> files;
    // The test for a fixed item comes first, so that a position is read only for items that stand
    // for an entry. Scripts are left out.
    for (const app::TreeSelection& selected : m_tree->SelectedEntries())
        if (!selected.fixedItem && (selected.position->Flags & model::FL_SCRIPT) == 0)
            files.push_back(selected.position);
    return files;
}

void CMainWindow::EditSelectedEntries()
{
    const std::vector<app::Position> positions = SelectedFileEntries();
    // The same limit by which UpdateCommands offers the command: one entry alone has its own
    // editor.
    if (positions.size() < 2)
        return;
    std::vector<model::FILELIST> entries;
    // The copies serve only to find what the entries have in common; the change itself is made
    // through the positions. A cancelled dialog returns nothing and leaves the entries alone.
    for (app::Position position : positions)
        entries.push_back(*position);
    if (const auto changes = dialogs::RunEditEntriesDialog(this, app::SharedFieldsOf(entries), positions.size()))
        m_document.ChangeEntries(positions, *changes);
}

bool CMainWindow::ProjectIsForPrinter() const
{
    return model::IsPrinterPlatform(m_document.Project().Platform);
}

bool CMainWindow::CurrentTreeItemIsScript() const
{
    return m_tree->CurrentIsInScripts();
}

QMenu* CMainWindow::TreeMenuFor(TreeMenu kind)
{
    // Refreshed first, so the menu about to open shows the right states. A script under the cursor
    // gets the scripts menu even if the tree asked for the files menu; a request for the project
    // menu is left as it is.
    UpdateCommands();
    if (kind != TreeMenu::Project && CurrentTreeItemIsScript())
        return m_scriptsMenu;
    return m_treeMenus[kind];
}

// --- enabling ------------------------------------------------------------------

void CMainWindow::UpdateCommands()
{
    // The one place that sets the states of the commands. It may be called at any time once the
    // window is built, since it works everything out anew and remembers nothing. It cannot set off
    // a command: setChecked sends toggled, while the handlers hang on triggered.
    const bool open = m_document.HasProject();
    const bool building = open && m_document.IsBuilding();
    // Asked before the states below are read, so whatever it changes in the document shows in the
    // same pass. A running build is left in peace.
    if (open && !building)
        m_document.NoticeFileVanished();
    const bool printer = open && ProjectIsForPrinter();
    auto enable = [this](int id, bool enabled) { m_actions[id]->setEnabled(enabled); };

    // A build writes the project file from its own copy when it ends, so a
    // save made meanwhile would be overwritten; changes wait for the build.
    enable(ID_FILE_SAVE, open && (m_document.IsModified() || m_properties->IsEditing()) && !building);
    // Unlike Save this needs no change to be offered, but it waits for a build just the same.
    enable(ID_FILE_SAVE_AS, open && !building);
    enable(ID_FILE_CLOSE, open);
    enable(ID_FILE_IMPORT_PACKAGE, !m_importer->IsRunning());
    ShowUndoRedo();
    enable(ID_ADD_FILES, open);
    enable(ID_ADD_FOLDER, open);
    enable(ID_ADD_ANDROID, open && !printer);
    // Off for printer projects and once ScriptsPresent() reaches kAllScripts.
    enable(ID_ADD_SCRIPT, open && !printer && m_document.ScriptsPresent() != kAllScripts);
    enable(ID_DELETE, open && DeleteRemovesAnEntry());
    enable(ID_FILE_PROPERTIES, open && SingleEntrySelected());
    enable(ID_EDIT_SCRIPT, open && SingleEntrySelected());
    enable(ID_EDIT_SELECTED_ENTRIES, open && SelectedFileEntries().size() > 1);
    enable(ID_CHECK_PACKAGE, open && !building);
    enable(ID_BUILD_PACKAGE, open && !building);
    enable(ID_STOP_BUILD, building);

    // The properties pane stands here twice, since two commands toggle it and both marks must
    // agree.
    const std::pair<int, QDockWidget*> toggles[] = {{ID_VIEW_PROJECT_PANE, m_projectPane},
                                                    {ID_VIEW_OUTPUT_PANE, m_outputPane},
                                                    {ID_VIEW_PROPERTIES_PANE, m_propertiesPane},
                                                    {ID_PROJECT_PROPERTIES, m_propertiesPane},
                                                    {ID_VIEW_PROBLEMS_PANE, m_problemsPane}};
    for (const auto& [id, pane] : toggles) {
        enable(id, open);
        // isHidden is the pane's own setting, so the mark does not drop out while the window
        // itself is not showing.
        m_actions[id]->setChecked(open && !pane->isHidden());
    }

    for (const ThemeCommand& command : kThemeCommands)
        m_actions[command.id]->setChecked(m_theme == command.theme);
    m_actions[ID_VIEW_STATUS_BAR]->setChecked(!statusBar()->isHidden());

    enable(ID_EDIT_CUT, m_edit.IsEnabled(EditCommand::Cut));
    enable(ID_EDIT_COPY, m_edit.IsEnabled(EditCommand::Copy));
    enable(ID_EDIT_PASTE, m_edit.IsEnabled(EditCommand::Paste));
    enable(ID_FILE_PRINT, false); // printing is not supported

    const bool hasEditors = !m_editors->subWindowList().isEmpty();
    enable(ID_WINDOW_CASCADE, hasEditors);
    // Both marks come from the editor area's view mode, so exactly one of the two is set.
    m_actions[ID_WINDOW_TABBED]->setChecked(EditorTabs());
    m_actions[ID_WINDOW_WINDOWS]->setChecked(!EditorTabs());
    enable(ID_WINDOWS_LIST, hasEditors);
    m_recentMenu->setEnabled(!m_recent.Items().empty());
    // The title is made from the document's state too, so it is brought up to date on the same
    // occasions.
    ShowTitle();
}

void CMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // On coming back to the window the state may be stale, as another program may have moved the
    // project file or changed the clipboard.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateCommands();
}

void CMainWindow::ShowTitle()
{
    const QString title = MainWindowTitle(m_document);
    // UpdateCommands calls this very often; an unchanged title is left alone, and so is the name
    // given to screen readers.
    if (title == windowTitle())
        return;
    setWindowTitle(title);
    setAccessibleName(qtkit::SpokenText(title));
}

// --- commands ------------------------------------------------------------------

void CMainWindow::RunCommand(int id)
{
    // Refreshed before the test, so the command is judged by the state of this moment. Triggering
    // the action then takes the same way as a click in the menu, and an unknown or disabled
    // command does nothing.
    UpdateCommands();
    if (QAction* action = Action(id); action && action->isEnabled())
        action->trigger();
}

// Runs a full build when `wrap` is true and only a check when it is false. Without a project, or
// while a build runs, it does nothing.
void CMainWindow::StartBuild(bool wrap)
{
    if (!m_document.HasProject() || m_document.IsBuilding())
        return;
    // The output must be seen while the build fills it.
    if (m_outputPane->isHidden())
        m_outputPane->show();
    const bool started = wrap ? m_document.OnBuildPackage() : m_document.OnCheckPackage();
    // Stop on, Build, Check and Save off while it runs; the document's
    // HINT_BUILD_ENDED turns them back. A build refused before it starts (the
    // project held by another build, or not saved) has failed as well; the
    // output says why.
    m_lastBuildFailed = !started;
    if (started) {
        // A valid clock marks a build started here; OnUpdate reports the time only then.
        m_buildClock.start();
        UpdateCommands();
    }
    ShowBuildStatus();
}

// Undo and Redo name the step they take ("Undo Delete 4 Entries").
void CMainWindow::ShowUndoRedo()
{
    const bool open = m_document.HasProject();
    const std::pair<int, bool> commands[] = {{ID_EDIT_UNDO, open && m_document.CanUndo()},
                                             {ID_EDIT_REDO, open && m_document.CanRedo()}};
    // Both commands go through the same steps: an enabled one gets the name of its step, a
    // disabled one falls back to its plain text.
    for (const auto& [id, enabled] : commands) {
        const std::u16string step = id == ID_EDIT_UNDO ? m_document.UndoText() : m_document.RedoText();
        QString text = CommandText(id);
        if (enabled) {
            QString name = FromUtf16(step);
            // In a menu text a single ampersand marks a mnemonic, so "Add A & B" must become "Add
            // A && B". The tooltip below takes the step unchanged.
            const std::u16string shown = name.replace(QLatin1Char('&'), QLatin1String("&&")).toStdU16String();
            text = FromUtf16(id == ID_EDIT_UNDO ? res::FormatString(res::IDS_MENU_UNDO_NAMED, shown)
                                                : res::FormatString(res::IDS_MENU_REDO_NAMED, shown));
        }
        QAction* action = m_actions[id];
        action->setEnabled(enabled);
        // Called with every refresh, so the action is touched only when its text really differs.
        if (action->text() != text) {
            action->setText(text);
            action->setToolTip(CommandText(id).remove(QLatin1Char('&')) +
                               (enabled ? QLatin1Char(' ') + FromUtf16(step) : QString()));
        }
    }
}

void CMainWindow::ShowDeleted(const QString& what)
{
    // An empty text leaves a message that is already showing where it is.
    if (!what.isEmpty())
        statusBar()->showMessage(what);
}

bool CMainWindow::SaveProjectAs()
{
    if (!m_document.HasProject() || m_document.IsBuilding())
        return false;
    // A value still being typed in the grid is taken over first, or the new file would lack it.
    m_properties->CommitEdit();
    const std::u16string filter = std::u16string(res::DocumentStringPart(res::DOC_FILTER_NAME)) + u"|*" +
                                  std::u16string(res::DocumentStringPart(res::DOC_EXTENSION));
    const QString path = qtkit::ChooseSaveFile(this, LoadText(res::IDS_SAVE_AS_TITLE), qtkit::QtFileFilter(filter),
                                               FromUtf16(m_document.PathName()));
    if (path.isEmpty())
        return false;
    // The chosen path is made absolute and cleaned before the document takes it, so that it no
    // longer depends on the current folder.
    if (!m_document.SaveAs(QDir::cleanPath(QDir::current().absoluteFilePath(path)).toStdU16String()))
        return false;
    // Only a save that worked gets here, and the path is read back from the document, which by now
    // bears the new name.
    RememberRecent(FromUtf16(m_document.PathName()));
    return true;
}

void CMainWindow::ShowBuildTime()
{
    // Last in the output, after the result and the summary of the build.
    const QString seconds = QString::number(static_cast<double>(m_buildClock.elapsed()) / 1000.0, 'f', 2);
    // The clock counts milliseconds: 12340 is shown as 12.34 seconds.
    m_output->Sink().Append(res::FormatString(res::IDS_BUILD_TIME, qtkit::ToU16(seconds)));
    // An invalid clock keeps the time from being reported a second time.
    m_buildClock.invalidate();
}

void CMainWindow::ShowBuildStatus()
{
    if (m_document.IsBuilding())
        statusBar()->clearMessage(); // the build's progress is what counts now
    // A running build comes before an earlier failure. The failure stays on show until another
    // build starts or ends well or is stopped, or a project is loaded or closed.
    if (m_document.HasProject() && m_document.IsBuilding())
        m_buildStatus->ShowBuild(qtkit::ToQString(m_document.Project().File.str()));
    else if (m_lastBuildFailed)
        m_buildStatus->ShowFailed();
    else
        m_buildStatus->ShowReady();
}

// The line's entry is its position when the build ran; the pane forgets its
// entries whenever the list changes, so the position still names that entry.
void CMainWindow::GoToEntry(int entry)
{
    const auto& entries = m_document.Project().Files;
    if (!m_document.HasProject() || entry < 0 || static_cast<std::size_t>(entry) >= entries.size())
        return;
    // The tree is made visible before the entry is selected and given the focus, as a hidden
    // widget cannot take it.
    if (m_projectPane->isHidden())
        m_projectPane->show();
    if (m_tree->SelectEntry(std::next(entries.cbegin(), entry)))
        m_tree->setFocus(Qt::OtherFocusReason);
}

// A problem of an entry selects it and opens its editor; one of the
// project's own fields shows the properties.
void CMainWindow::ShowProblem(int entry)
{
    if (entry == app::ProjectProblem::kProject) {
        if (m_propertiesPane->isHidden())
            m_propertiesPane->show();
        // Brings the pane to the front if it shares its place with others as tabs; being shown is
        // not enough for that.
        m_propertiesPane->raise();
        m_properties->setFocus(Qt::OtherFocusReason);
        return;
    }
    GoToEntry(entry);
    if (SingleEntrySelected())
        m_document.OnOpenSelectedEntry();
}

void CMainWindow::MarkProblemEntries()
{
    std::vector<std::pair<app::Position, QString>> marks;
    const auto& entries = m_document.Project().Files;
    // The position moves only by the difference to the last problem: entries 2, 2 and 5 take steps
    // of 2, 0 and 3. This relies on the problems coming in entry order. Problems of the project
    // itself are passed over, as they have no entry.
    auto position = entries.cbegin();
    int at = 0;
    for (const app::ProjectProblem& problem : m_problems->Problems()) {
        if (problem.entry < 0 || static_cast<std::size_t>(problem.entry) >= entries.size())
            continue;
        // In entry order, so one walk through the list finds them all.
        position = std::next(position, problem.entry - at);
        at = problem.entry;
        marks.emplace_back(position, qtkit::ToQString(problem.text).trimmed());
    }
    // Hands over the whole set each time, empty if no entry has a problem.
    m_tree->MarkProblems(marks);
}

// Before a build of a project with problems: true when the user would
// rather see them than build.
bool CMainWindow::ShowProblemsInstead()
{
    // Without problems no question is asked and the build goes on. False means "build", true means
    // the problems are shown and the caller must not build.
    const std::size_t count = m_problems->CurrentProblems().size();
    if (count == 0)
        return false;
    const QString question =
        qtkit::ToQString(res::FormatString(res::IDS_BUILD_WITH_PROBLEMS, static_cast<unsigned>(count)));
    if (!qtkit::AskYesNo(this, question, qtkit::PromptAnswer::No))
        return false;
    m_layout->Show(*m_problemsPane);
    m_problems->setFocus(Qt::OtherFocusReason);
    return true;
}

void CMainWindow::TogglePane(Pane pane)
{
    if (!m_document.HasProject())
        return;
    QDockWidget& window = PaneWindow(pane);
    // Showing goes through the layout and moves the focus into the pane. Closing a dock only hides
    // it, so the same widget comes back the next time.
    if (window.isHidden()) {
        m_layout->Show(window);
        if (QWidget* content = window.widget())
            content->setFocus(Qt::OtherFocusReason);
    } else {
        window.close();
    }
}

void CMainWindow::SetTheme(Theme theme)
{
    m_theme = theme;
    ApplyTheme(theme, *this);
    ApplyViewAppearance();
    // The theme is in use by now. If it cannot be stored, the user is told and it still holds for
    // this run.
    if (const auto failure = CFrameworkProfile::SetTheme(static_cast<int>(theme)))
        Message(qtkit::ToQString(
            res::FormatString(res::IDS_THEME_NOT_SAVED, qtkit::ToU16(failure->file), qtkit::ToU16(failure->reason))));
}

void CMainWindow::ShowOptions()
{
    // The sheet returns false when there is nothing to take over, and the views are then left as
    // they are.
    if (dialogs::RunOptionsSheet(this))
        ApplyViewAppearance();
}

void CMainWindow::ApplyViewAppearance()
{
    // The editor area keeps the ground it was made with, and the views their
    // own colours, unless they are told again.
    m_editors->setBackground(QApplication::palette().brush(QPalette::Dark));
    m_output->ApplyAppearance();
    m_tree->ApplyAppearance();
    m_properties->ApplyAppearance();
    // Other windows in the area, which the cast turns to null, are passed over.
    for (QMdiSubWindow* window : m_editors->subWindowList())
        if (auto* entryWindow = qobject_cast<CEntryWindow*>(window))
            entryWindow->Editor().ApplyAppearance();
}

bool CMainWindow::EditorTabs() const
{
    // The area's own mode is the state; no flag is kept beside it that could disagree.
    return m_editors->viewMode() == QMdiArea::TabbedView;
}

void CMainWindow::SetEditorTabs(bool tabs)
{
    // The mode is switched first, because the loops below then put the windows into the form that
    // suits it, and because the tab bar exists only in tabbed mode.
    m_editors->setViewMode(tabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (!tabs) {
        // Back from tabs every window is maximized; windows of their own
        // are what was asked for.
        for (QMdiSubWindow* window : m_editors->subWindowList())
            window->showNormal();
        return;
    }
    m_editors->setTabsClosable(true);
    m_editors->setTabsMovable(true);
    m_editors->setDocumentMode(true);
    // Each tab shows its editor whole.
    for (QMdiSubWindow* window : m_editors->subWindowList())
        window->showMaximized();
    // The area offers no access to its tab bar, so it is looked up among its children. Names too
    // long for a tab lose their middle, which keeps the start and the ending readable.
    if (auto* tabs = m_editors->findChild<QTabBar*>()) {
        tabs->setAccessibleName(LoadText(res::IDS_EDITOR_TABS));
        tabs->setExpanding(false);
        tabs->setElideMode(Qt::ElideMiddle);
    }
}

void CMainWindow::ChooseEditorTabs(bool tabs)
{
    // Applied only on a real change: SetEditorTabs resets every window to normal or maximized,
    // which would undo what the user did with them. The choice is stored either way.
    if (tabs != EditorTabs())
        SetEditorTabs(tabs);
    CFrameworkProfile::SetEditorTabs(tabs);
}

void CMainWindow::ShowCustomize()
{
    CCustomizeDialog dialog(
        *m_commandBars, [this](int id) { return Action(id); }, this);
    dialog.exec();
    // The dialog changes the bars as it goes and has no cancel, so they are stored however it was
    // closed.
    SaveCommandBars();
}

void CMainWindow::ShowWindowsList()
{
    CWindowsListDialog dialog(*m_editors, this);
    dialog.exec();
}

void CMainWindow::ShowAbout()
{
    ShowAboutBox(this);
}

void CMainWindow::FocusNextPane(int step)
{
    QList<QWidget*> panes;
    // The ring starts with the active editor and goes on through project, properties and output;
    // hidden panes are left out.
    if (QMdiSubWindow* active = m_editors->activeSubWindow())
        panes.append(active->widget());
    for (QDockWidget* pane : {m_projectPane, m_propertiesPane, m_outputPane})
        if (!pane->isHidden() && pane->widget())
            panes.append(pane->widget());
    if (panes.isEmpty())
        return;
    // Stays -1 if the focus is in none of them; a step forward then lands on the first.
    qsizetype current = -1;
    for (qsizetype i = 0; i < panes.size(); ++i)
        if (panes[i]->isAncestorOf(QApplication::focusWidget()) || panes[i] == QApplication::focusWidget())
            current = i;
    // The size is added because % keeps the sign in C++. With three panes, going back from 0 gives
    // (0 - 1 + 3) % 3 = 2, the last one.
    const qsizetype next = (current + step + panes.size()) % panes.size();
    panes[next]->setFocus(Qt::ShortcutFocusReason);
}

// --- project -------------------------------------------------------------------

void CMainWindow::Message(const QString& text)
{
    // Messages go through the interface given at construction, so whoever made the window decides
    // how they appear.
    m_ui.ShowMessage(text.toStdU16String());
}

void CMainWindow::CloseProject()
{
    // Must come before Close, as the list of open editors needs both the windows and the project's
    // path. Nothing is asked here; callers settle unsaved changes first.
    RememberOpenEditors();
    m_document.Close();
}

bool CMainWindow::OpenRecentProject(const QString& path)
{
    // A file that is gone is struck off the list at once, so the same choice does not fail twice.
    if (!QFileInfo::exists(path)) {
        ForgetRecent(path);
        Message(FromUtf16(
            res::FormatString(res::IDS_RECENT_PROJECT_MISSING, QDir::toNativeSeparators(path).toStdU16String())));
        return false;
    }
    return OpenProject(path);
}

bool CMainWindow::OpenProject(const QString& path)
{
    // A package opens read-only beside the project, which stays open.
    if (IsPackagePath(path))
        return OpenPackageWindow(*this, path) != nullptr;
    // False when the open project was not given up; the new one is then not touched.
    if (!m_document.CloseCommand())
        return false;
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    bool opened = false;
    {
        // A project of many entries takes a while to read and to show.
        const CBusyCursor busy;
        opened = m_document.Open(absolute.toStdU16String());
    }
    if (!opened) {
        // The earlier project is closed by this point, so after a failure no project is open. The
        // path leaves the recent list.
        ForgetRecent(absolute);
        return false;
    }
    RememberRecent(FromUtf16(m_document.PathName()));
    if (!m_document.OpenNotes().empty())
        m_document.AppendOutput(m_document.OpenNotes());
    return true;
}

void CMainWindow::ChooseAndOpenProject()
{
    // Asked before the file chooser appears. A refusal ends the command, and a cancelled chooser
    // below leaves the project open.
    if (!m_document.SaveModified())
        return;
    // The filter is one string of name and pattern pairs divided by bars, with projects after
    // packages and all files last.
    const std::u16string filter = std::u16string(res::LoadString(res::IDS_PKG_OPEN_FILTER)) +
                                  std::u16string(res::DocumentStringPart(res::DOC_FILTER_NAME)) + u"|*" +
                                  std::u16string(res::DocumentStringPart(res::DOC_EXTENSION)) + u"|" +
                                  std::u16string(res::LoadString(res::IDS_FILTER_ALL_FILES));
    const QString path =
        qtkit::ChooseOpenFile(this, LoadText(res::IDS_OPEN_PROJECT_TITLE), qtkit::QtFileFilter(filter));
    if (path.isEmpty())
        return;
    // A package needs no room made for it, so the open project is not closed.
    if (IsPackagePath(path)) {
        OpenPackageWindow(*this, path);
        return;
    }
    // The question was asked already; what was not saved is let go.
    CloseProject();
    // With the project closed above, the CloseCommand inside has none left to ask about.
    OpenProject(path);
}

void CMainWindow::ChooseAndImportPackage()
{
    const std::u16string filter = std::u16string(res::LoadString(res::IDS_PKG_PACKAGE_FILTER)) +
                                  std::u16string(res::LoadString(res::IDS_FILTER_ALL_FILES));
    const QString package =
        qtkit::ChooseOpenFile(this, LoadText(res::IDS_IMPORT_PACKAGE_TITLE), qtkit::QtFileFilter(filter));
    if (package.isEmpty())
        return;
    // Starts in the package's own folder. Cancelling either chooser drops the import before
    // anything has begun.
    const QString folder =
        qtkit::ChooseFolder(this, LoadText(res::IDS_IMPORT_FOLDER_TITLE), QFileInfo(package).absolutePath());
    if (!folder.isEmpty())
        ImportPackage(package, folder);
}

void CMainWindow::ImportPackage(const QString& package, const QString& folder)
{
    // One import at a time; the menu command is off meanwhile, and this covers calls that come
    // another way.
    if (m_importer->IsRunning())
        return;
    statusBar()->showMessage(
        FromUtf16(res::FormatString(res::IDS_IMPORT_RUNNING, QDir::toNativeSeparators(package).toStdU16String())));
    // The package's name is captured by value, so the function handed over does not depend on the
    // caller's string.
    m_importer->Start(package, folder, settings::Get<settings::Key::ScrambleKey>(),
                      [this, package](const app::PackageImport& import) { OpenImportedProject(package, import); });
}

void CMainWindow::OpenImportedProject(const QString& package, const app::PackageImport& import)
{
    // Takes away the "running" message that ImportPackage put up.
    statusBar()->clearMessage();
    const std::u16string packageName = QDir::toNativeSeparators(package).toStdU16String();
    if (!import.done) {
        Message(FromUtf16(res::FormatString(res::IDS_IMPORT_FAILED, packageName, import.faults)));
        // The signal is sent on every way out, so a listener always hears the end; true means the
        // project was also opened.
        Q_EMIT PackageImported(false);
        return;
    }
    const QString project = FromUtf16(platform::FromFsPath(import.project));
    // Opening asks to save the project open now, and may be refused.
    const bool opened = OpenProject(project);
    if (opened) {
        // The report is written only if the project opened, into the output that belongs to it.
        m_output->Sink().Append(
            res::FormatString(res::IDS_IMPORT_OPENED, QDir::toNativeSeparators(project).toStdU16String(), packageName) +
            u"\n" + import.report);
    }
    Q_EMIT PackageImported(opened);
}

void CMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering and moving follow one rule, so the cursor tells the same from the first moment.
    dragMoveEvent(event);
}

void CMainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // The window itself takes nothing but projects; other files are dropped on the tree, which
    // passes them to DropFiles.
    if (SortDroppedFiles(*event->mimeData()).IsOnlyProjects())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMainWindow::dropEvent(QDropEvent* event)
{
    // The data is read now, since it belongs to the event and is gone once the drop is over. The
    // sorted result travels with the queued call.
    CDroppedFiles dropped = SortDroppedFiles(*event->mimeData());
    if (!dropped.IsOnlyProjects()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The questions that may follow wait until the drop is over, so the
    // program the file came from is not held up by them.
    QMetaObject::invokeMethod(
        this, [this, dropped = std::move(dropped)] { DropFiles(dropped); }, Qt::QueuedConnection);
}

// A drop does what the commands do, without their choosers: a project file
// opens as Open opens it (asking to save the open one first), files, Android
// applications and folders are added as Add Files, Add Android Apk and Add
// Folder add them, each while its command is offered.
void CMainWindow::DropFiles(const CDroppedFiles& dropped)
{
    // One message for everything left out, however much it is.
    if (!dropped.notLocal.isEmpty())
        Message(FromUtf16(res::FormatString(res::IDS_DROP_NOT_LOCAL, dropped.notLocal.join(u'\n').toStdU16String())));
    // A single project opens; several at once only bring a message, because one window holds one
    // project.
    if (dropped.IsOnlyProjects()) {
        if (dropped.projects.size() == 1)
            OpenProject(dropped.projects.front());
        else
            Message(LoadText(res::IDS_DROP_ONE_PROJECT));
        UpdateCommands();
        return;
    }
    // The states are refreshed and then read off the actions, so a drop obeys the same rules as
    // the menu without repeating them.
    UpdateCommands();
    const bool addsApplications = Action(ID_ADD_ANDROID)->isEnabled();
    if (Action(ID_ADD_FILES)->isEnabled()) {
        // A project file among other things is a file like any other, as
        // in a folder that is added.
        QStringList files = dropped.projects + dropped.files;
        // In a printer project Add Android is off, so applications are added like ordinary files
        // and not lost.
        if (!addsApplications)
            files += dropped.applications;
        m_document.AddFiles(app::AttributesDialog::Files, HostPaths(files));
    }
    if (addsApplications)
        m_document.AddFiles(app::AttributesDialog::AndroidApplications, HostPaths(dropped.applications));
    if (Action(ID_ADD_FOLDER)->isEnabled())
        for (const std::u16string& folder : HostPaths(dropped.folders))
            m_document.AddFolder(folder);
    UpdateCommands();
}

void CMainWindow::NewProject()
{
    // The open project is closed before the wizard starts, so cancelling the wizard leaves the
    // start page and not the earlier project.
    if (!m_document.CloseCommand())
        return;
    const auto values = dialogs::RunNewPackageWizard(this);
    if (!values || !m_document.CreateFromWizard(*values))
        return;
    if (!m_document.JustCreated())
        return;
    // Cleared before the question, so one new project brings it up once.
    m_document.ClearJustCreated();
    // Goes the way of the menu command, including the question about known problems.
    if (dialogs::AskBuildPackageNow(this))
        RunCommand(ID_BUILD_PACKAGE);
}

void CMainWindow::ProjectOpened()
{
    // Set at once: OnUpdate compares it with the document, and later reloads of the same project
    // must not come here again.
    m_projectShown = true;
    m_centre->setCurrentWidget(m_editors);
    const QByteArray layout = CFrameworkProfile::EditorLayout();
    // An empty value means no layout was ever stored, so the default arrangement is used.
    if (layout.isEmpty())
        m_layout->BuildDefault();
    else
        m_layout->Restore(layout);
    ReopenEditors();
    // However the project came (Open, the start page, a recent file, a
    // drop), the keyboard starts in its tree.
    FocusTree();
}

void CMainWindow::RememberOpenEditors()
{
    if (!m_document.HasProject())
        return;
    QStringList sources;
    // Windows on their way out and windows without an entry are left out. Each editor is
    // remembered by its entry's source path, as positions do not outlast the project.
    for (QMdiSubWindow* window : m_editors->subWindowList(QMdiArea::StackingOrder))
        if (auto* entryWindow = qobject_cast<CEntryWindow*>(window); entryWindow && !entryWindow->HasClosed())
            sources.append(qtkit::ToQString(entryWindow->Editor().EntryPosition()->Src.str()));
    // In the order they were shown, the one in front last; reopened in
    // that order, the front one is again in front.
    CFrameworkProfile::SetOpenEditors(FromUtf16(m_document.PathName()), sources);
}

void CMainWindow::ReopenEditors()
{
    const model::CProject& project = m_document.Project();
    // Remembers the entries already used, so that a source listed twice finds two different
    // entries: the second "a.txt" passes over the first match and takes the next one.
    std::vector<const model::FILELIST*> reopened;
    for (const QString& source : CFrameworkProfile::OpenEditors(FromUtf16(m_document.PathName()))) {
        const std::u16string wanted = source.toStdU16String();
        for (auto entry = project.Files.begin(); entry != project.Files.end(); ++entry) {
            if (entry->Src.str() != wanted || std::find(reopened.begin(), reopened.end(), &*entry) != reopened.end())
                continue;
            // Noted before the script test, so an entry left closed counts as used as well.
            reopened.push_back(&*entry);
            // A script whose file went would open with a warning and a new
            // header, a change nobody made: it stays closed.
            if (!(entry->Flags & model::FL_SCRIPT) || ScriptFileExists(m_document, *entry))
                m_document.OpenEntryView(entry);
            break;
        }
    }
}

void CMainWindow::FocusTree()
{
    // Without a root to select the focus stays where it is.
    if (!m_document.HasProject() || !m_tree->SelectRoot())
        return;
    m_tree->setFocus(Qt::OtherFocusReason);
}

void CMainWindow::ProjectClosed()
{
    m_projectShown = false;
    // Saved before HideAll, or the stored layout would have every pane hidden.
    CFrameworkProfile::SetEditorLayout(m_layout->Save());
    m_layout->HideAll();
    m_centre->setCurrentWidget(m_startPage);
}

void CMainWindow::OnUpdate(app::Hint hint, const app::HintObject&)
{
    // Output lines know an entry by its number in the list. Once the list changes, the number
    // could name another entry, so the links are dropped.
    if (hint == app::HINT_RELOAD || hint == app::HINT_ENTRY_ADDED || hint == app::HINT_ENTRIES_REMOVED)
        m_output->ForgetEntries();
    if (hint == app::HINT_RELOAD)
        m_lastBuildFailed = false;
    // A result of 0 is success, and a build the user stopped does not count as failed.
    if (hint == app::HINT_BUILD_ENDED)
        m_lastBuildFailed =
            m_document.LastBuildResult() != 0 && m_document.LastBuildResult() != packager::PKG_E_STOPPED;
    // This hint comes for opening and closing alike and for other reloads; comparing the document
    // with what is shown tells them apart, and a reload of the project on show changes neither.
    if (hint == app::HINT_RELOAD) {
        if (m_document.HasProject() && !m_projectShown)
            ProjectOpened();
        else if (!m_document.HasProject() && m_projectShown)
            ProjectClosed();
    }
    // Only builds started in StartBuild have a valid clock, so no time is made up for others.
    if (hint == app::HINT_BUILD_ENDED && m_buildClock.isValid())
        ShowBuildTime();
    UpdateCommands(); // HINT_BUILD_ENDED among the rest: Build and Check come back, Stop goes
    ShowBuildStatus();
}

app::IEntryView* CMainWindow::OpenEntryWindow(app::EntryEditor editor, app::Position position)
{
    CEntryEditor* content = MakeEntryEditor(editor, m_document, position, nullptr);
    // Null tells the caller that no editor was made for this entry; no window has been created by
    // then.
    if (!content)
        return nullptr;
    // An editor marks the document modified as the text changes, which
    // enables Save.
    connect(content, &CEntryEditor::titleChanged, this, &CMainWindow::UpdateCommands);
    auto* window = new CEntryWindow(m_document, content);
    connect(content, &CEntryEditor::applied, this, [this, window] {
        statusBar()->showMessage(
            qtkit::ToQString(res::FormatString(res::IDS_ENTRY_APPLIED, window->Editor().Title().toStdU16String())));
    });
    // The window joins the area before it is shaped, so that it can be maximized into a tab or
    // sized within the area.
    m_editors->addSubWindow(window);
    if (EditorTabs()) {
        window->showMaximized();
    } else {
        window->resize(FirstWindowSize(*m_editors, *window));
        window->show();
    }
    window->Activate();
    return window;
}

// --- recent projects -----------------------------------------------------------

void CMainWindow::RememberRecent(const QString& path)
{
    m_recent.Add(path.toStdU16String());
    RecentChanged();
}

void CMainWindow::ForgetRecent(const QString& path)
{
    m_recent.Remove(path.toStdU16String());
    RecentChanged();
}

// The stored list, the menu and the start page show the same list.
void CMainWindow::RecentChanged()
{
    // The menu is missing here on purpose: it reads the list again each time it opens.
    CFrameworkProfile::SetRecentProjects(RecentProjects());
    m_startPage->SetRecentProjects(RecentProjects());
}

void CMainWindow::FillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList paths = RecentProjects();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        // An ampersand in the path is a character, not a mnemonic.
        const QString shown = qtkit::DisplayText(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The path is filled in last, so a "%1" within it is not taken for a place to fill. The
        // first nine entries can be picked by their digit.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        // Numbers run on from 57616, so the second project carries 57617.
        action->setData(static_cast<int>(ID_FILE_MRU_FIRST + i));
        // The path is held by value: opening a project reorders the list and the menu is rebuilt.
        connect(action, &QAction::triggered, this, [this, path] { OpenRecentProject(path); });
    }
}

void CMainWindow::FillWindowMenu()
{
    // Deletes the window items of the last time, which the menu owns; the commands belong to the
    // main window and are put back next.
    m_windowMenu->clear();
    AddMenuCommands(*m_windowMenu, MenuGroup::Window);
    const QList<QMdiSubWindow*> windows = m_editors->subWindowList();
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        QAction* action = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(window->windowTitle()));
        action->setCheckable(true);
        action->setChecked(window == m_editors->activeSubWindow());
        // The window may be gone by the time its item is picked; the guarded pointer is then null
        // and nothing happens.
        connect(action, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
            if (window)
                m_editors->setActiveSubWindow(window);
        });
    }
    UpdateCommands();
}

// --- closing -------------------------------------------------------------------

void CMainWindow::SaveCommandBars()
{
    CFrameworkProfile::SetCommandBars(m_commandBars->SaveState());
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    // Bars and placement are stored before the project is asked to close, so they are kept even if
    // the user then decides to stay.
    SaveCommandBars();
    SaveWindowPlacement(*this);
    // Closing stops and awaits a running build; the layout is saved as the
    // project goes.
    if (!m_document.CloseCommand()) {
        // The close was refused or could not be carried out, so the window stays open with its
        // project.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace views
