#pragma once
// The main window: menus, toolbars and status bar, the "Project", "Output"
// and "Project Properties" panes, the area the entry editors open in, and
// the commands that reach the open project.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"
#include "app/EntryViews.h"
#include "app/PackageImport.h"
#include "app/RecentProjects.h"
#include "app/UserInterface.h"
#include "views/tree/ProjectTreeView.h"
#include "views/window/Commands.h"
#include "views/window/EditCommands.h"
#include "views/window/Themes.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QDockWidget;
class QMdiArea;
class QMenu;
class QStackedWidget;

namespace views {

class CBuildStatus;
class CCommandBars;
class COutputPane;
class CPackageImporter;
class CPaneLayout;
class CProblemsPane;
class CPropertiesView;
class CStartPage;

enum class Pane { Project, Output, Properties, Problems };

class CMainWindow final : public QMainWindow, public app::IDocumentObserver {
    Q_OBJECT
public:
    // Adopts `output`, the pane the document already writes to.
    CMainWindow(app::CCrateloomDoc& document, app::IUserInterface& ui, COutputPane* output);
    ~CMainWindow() override;

    void OnUpdate(app::Hint hint, const app::HintObject& object) override;

    // --- commands ----------------------------------------------------------------
    QAction* Action(int id) const;
    // Runs a command as its menu item would (when it is enabled).
    void RunCommand(int id);
    // Re-applies every enabling and check rule.
    void UpdateCommands();

    // --- project -------------------------------------------------------------------
    // Closes the open project (asking to save it) and opens `path`; a file
    // that cannot be opened leaves the workspace empty and leaves the
    // recent list.
    bool OpenProject(const QString& path);
    // Opens a project of the recent list; one that no longer exists is
    // reported and leaves the list, and the open project stays.
    bool OpenRecentProject(const QString& path);
    // Import Package as Project without its choosers: makes `package` into
    // a project in `folder` (empty or new) off this thread, then opens it
    // and says in the output pane what was chosen; PackageImported follows.
    void ImportPackage(const QString& package, const QString& folder);

    // The editors open with the project are stored, to come back when it is
    // opened again; the document's CloseCommand has it done.
    void RememberOpenEditors();

    // --- parts ---------------------------------------------------------------------
    QDockWidget& PaneWindow(Pane pane) const;
    CProjectTreeView& ProjectTree() const { return *m_tree; }
    CPropertiesView& PropertiesView() const { return *m_properties; }
    COutputPane& OutputPane() const { return *m_output; }
    QMdiArea& EditorArea() const { return *m_editors; }
    // What the editor area shows while no project is open.
    CStartPage& StartPage() const { return *m_startPage; }
    CCommandBars& CommandBars() const { return *m_commandBars; }
    Theme CurrentTheme() const { return m_theme; }
    QStringList RecentProjects() const;
    // Opens the editor of an entry in a window of its own; null when no
    // editor exists for it.
    app::IEntryView* OpenEntryWindow(app::EntryEditor editor, app::Position position);

Q_SIGNALS:
    // An import has ended: `opened` when its project is open now.
    void PackageImported(bool opened);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Coming back to the window is when a file deleted behind it shows.
    void changeEvent(QEvent* event) override;
    // A project file dropped anywhere on the window opens; files and folders
    // go to the project tree.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    QAction* MakeAction(int id);
    // Each command's handler, on its action; the enabling rules run after it.
    void AttachHandlers();
    void On(int id, std::function<void()> handler);
    void OnProject(int id, std::function<void()> handler);
    void CreateMenus();
    void AddMenuCommands(QMenu& menu, MenuGroup group);
    void AddSubmenuCommands(QMenu& menu, MenuGroup group, Submenu submenu);
    void AddCommand(QMenu& menu, const CommandInfo& command);
    void FillToolbarsMenu();
    void CreateContextMenus();
    void CreatePanes();
    QDockWidget* MakePane(const char* name, unsigned titleId, QWidget* content, const char* icon);
    void CreateStatusBar();
    void CreateKeyboardOnlyCommands();
    void ConnectCommandUpdates();

    QMenu* MenuFor(MenuGroup menu) const;
    QMenu* TreeMenuFor(TreeMenu kind);
    bool CurrentTreeItemIsScript() const;

    void NewProject();
    void ChooseAndOpenProject();
    void ChooseAndImportPackage();
    void OpenImportedProject(const QString& package, const app::PackageImport& import);
    void DropFiles(const CDroppedFiles& dropped);
    bool SaveProjectAs();
    void ShowUndoRedo();
    // The status bar says what Delete removed and how to undo it.
    void ShowDeleted(const QString& what);
    // Closes the project without the save question, which was asked already.
    void CloseProject();
    void StartBuild(bool wrap);
    // The status bar follows the document: the running build, that the last
    // build failed, or "Ready".
    void ShowBuildStatus();
    // From a line of the output to the entry it is about, in the tree.
    void GoToEntry(int entry);
    void ShowBuildTime();
    void FocusTree();
    void TogglePane(Pane pane);
    void ShowProblem(int entry);
    void MarkProblemEntries();
    bool ShowProblemsInstead();
    void SetTheme(Theme theme);
    void ShowOptions();
    // Gives every view the colours and fonts of its settings again, in the
    // current theme.
    void ApplyViewAppearance();
    // The editors as tabs of the editor area, or as windows of their own.
    bool EditorTabs() const;
    void SetEditorTabs(bool tabs);
    // The user's choice under Window: shown at once and remembered.
    void ChooseEditorTabs(bool tabs);
    void ShowCustomize();
    void ShowWindowsList();
    void ShowAbout();
    void FocusNextPane(int step);

    void ProjectOpened();
    void ProjectClosed();
    void ReopenEditors();
    void SaveCommandBars();
    void RememberRecent(const QString& path);
    void ForgetRecent(const QString& path);
    void RecentChanged();
    void FillRecentMenu();
    void FillWindowMenu();
    void Message(const QString& text);
    void ShowTitle();

    // Delete would remove at least one entry: the document walks the
    // selection from the last selected item and stops at the root or a folder.
    bool DeleteRemovesAnEntry() const;
    bool SingleEntrySelected() const;
    // The selected entries that are files (not scripts nor fixed items).
    std::vector<app::Position> SelectedFileEntries() const;
    // Edit Selected Entries: the shared fields of two or more file entries.
    void EditSelectedEntries();
    bool ProjectIsForPrinter() const;

    app::CCrateloomDoc& m_document;
    app::IUserInterface& m_ui;
    COutputPane* m_output;
    CPackageImporter* m_importer = nullptr;
    CProjectTreeView* m_tree = nullptr;
    CPropertiesView* m_properties = nullptr;
    QMdiArea* m_editors = nullptr;
    QStackedWidget* m_centre = nullptr;
    CStartPage* m_startPage = nullptr;
    QDockWidget* m_projectPane = nullptr;
    QDockWidget* m_outputPane = nullptr;
    // Runs from the start of a build this window started to its end.
    QElapsedTimer m_buildClock;
    QDockWidget* m_propertiesPane = nullptr;
    CProblemsPane* m_problems = nullptr;
    QDockWidget* m_problemsPane = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<MenuGroup, QMenu*> m_menus;
    std::map<Submenu, QMenu*> m_submenus;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_toolbarsMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    std::map<TreeMenu, QMenu*> m_treeMenus;
    QMenu* m_scriptsMenu = nullptr;
    QActionGroup* m_themeGroup = nullptr;
    QActionGroup* m_editorModeGroup = nullptr;
    CBuildStatus* m_buildStatus = nullptr;
    std::unique_ptr<CCommandBars> m_commandBars;
    std::unique_ptr<CPaneLayout> m_layout;
    CEditCommands m_edit;
    app::CRecentProjects m_recent;
    Theme m_theme = kDefaultTheme;
    bool m_projectShown = false;
    bool m_lastBuildFailed = false; // until the next build starts or the project changes
    QPointer<QObject> m_watchedText;
};

} // namespace views
