#pragma once
// The "Project" pane: the project, its Files and Scripts folders and one row
// per entry (views::CProjectTreeModel), with the sibling-only multiple
// selection.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"
#include "app/UserInterface.h"
#include "views/DroppedFiles.h"
#include "views/tree/ProjectTreeModel.h"

#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace views {

// The three context menus: on the project root, on the Files folder or one of
// its files, on the Scripts folder or one of its scripts.
enum class TreeMenu { Project, Files, Scripts };

class CProjectTreeView final : public QTreeView, public app::IDocumentObserver {
    Q_OBJECT
public:
    // `menuFor` gives the context menu to show for a kind of item (owned by
    // the caller); a null menu shows nothing.
    CProjectTreeView(app::CCrateloomDoc& document, std::function<QMenu*(TreeMenu)> menuFor, QWidget* parent);
    ~CProjectTreeView() override;

    void OnUpdate(app::Hint hint, const app::HintObject& object) override;
    // From the last selected item to the first.
    std::vector<app::TreeSelection> SelectedEntries() const;
    // Re-reads the "Project" appearance settings.
    void ApplyAppearance();

    // Enter opens the current item when it is an entry; File Properties and
    // Edit Script want exactly one selected entry.
    bool CurrentIsEntry() const;
    bool SingleEntrySelected() const;
    // The current row is the Scripts folder or one of its scripts.
    bool CurrentIsInScripts() const;
    // Makes the project's row the current one; false without a project.
    bool SelectRoot();
    const CProjectTreeModel& Model() const { return m_model; }
    // Makes the entry's item the only selected and the current one, in view;
    // false when the tree shows no such entry.
    bool SelectEntry(app::Position position);
    // Shows each entry's problems as the tooltip of its item, and clears the
    // tooltip of an item whose entry has none any more.
    void MarkProblems(const std::vector<std::pair<app::Position, QString>>& marks);
    // Hides the entries whose name, source and device path all lack `text`
    // (any case); the folders stay. An empty text shows every entry. Only
    // the view changes, never the project.
    void SetFilter(const QString& text);
    void SetFileOrder(FileOrder order);
    // Shows the File Info folder's files under one row per device folder.
    void SetGroupedByFolder(bool grouped);
    // "View Order" with one checkable command per order and one for the
    // grouping by device folder, for the File Info folder's context menu;
    // owned by the tree.
    QMenu* FileOrderMenu() const;

Q_SIGNALS:
    // The selected rows or the current row changed.
    void SelectionChanged();
    void CurrentChanged();
    // Files or folders from a file manager were dropped on the tree. Sent
    // once the drop is over, so the dialogs that follow never hold up the
    // program the files came from.
    void FilesDropped(const views::CDroppedFiles& dropped);
    // The Delete key removed entries; `what` says which, and how to undo it.
    void EntriesDeleted(const QString& what);
    // Ctrl+F in the tree: the filter box is wanted.
    void FilterRequested();

protected:
    bool event(QEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void MakeFileOrderMenu();

    CProjectTreeModel m_model;
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace views
