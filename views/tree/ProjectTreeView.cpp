#include "views/tree/ProjectTreeView.h"

#include "model/FileKinds.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/QtText.h"
#include "views/DroppedFiles.h"
#include "views/ViewAppearance.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace views {

namespace {

constexpr int kProjectView = 2;

bool HasNextSibling(const QModelIndex& index)
{
    return index.sibling(index.row() + 1, 0).isValid();
}

// The dotted lines that join each item to its parent and its siblings, in the
// branch area of one row: one column of `indent` pixels per level, the
// item's own column rightmost.
void DrawTreeLines(QPainter& painter, const QRect& rect, const QModelIndex& index, int indent)
{
    if (indent <= 0)
        return;
    int column = rect.right() + 1 - indent;
    const int middle = rect.center().y();
    // The item's own column: down from the row above, across to the item,
    // and on down when a sibling follows.
    const int centre = column + indent / 2;
    painter.drawLine(centre, middle, column + indent - 1, middle);
    if (index.row() > 0 || index.parent().isValid())
        painter.drawLine(centre, rect.top(), centre, middle);
    if (HasNextSibling(index))
        painter.drawLine(centre, middle, centre, rect.bottom());
    // The columns of the ancestors: a line passes while the ancestor has a
    // sibling still to come.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid() && column > rect.left();
         ancestor = ancestor.parent()) {
        column -= indent;
        if (HasNextSibling(ancestor))
            painter.drawLine(column + indent / 2, rect.top(), column + indent / 2, rect.bottom());
    }
}

} // namespace

class CProjectTreeView::Impl final {
public:
    Impl(CProjectTreeView& tree, app::CCrateloomDoc& document, std::function<QMenu*(TreeMenu)> menuFor)
        : m_tree(tree), m_model(tree.m_model), m_document(document), m_menuFor(std::move(menuFor))
    {}

    // --- the tree's shape ---------------------------------------------------

    void Reload()
    {
        m_selectedAt.clear();
        m_model.Reload();
        for (const QModelIndex& index : {m_model.RootIndex(), m_model.FolderIndex(false), m_model.FolderIndex(true)})
            if (index.isValid())
                m_tree.expand(index);
        ExpandGroups();
    }

    // The device folders' rows show their files.
    void ExpandGroups()
    {
        if (m_model.Grouped())
            for (const QModelIndex& group : m_model.EntryParents())
                m_tree.expand(group);
    }

    // New entries show their folder open, and a new folder the project open.
    void AddEntries(const std::vector<app::Position>& positions)
    {
        const bool hadFolder[2] = {m_model.FolderIndex(false).isValid(), m_model.FolderIndex(true).isValid()};
        m_model.AddEntries(positions);
        for (const bool scripts : {false, true}) {
            const bool added = std::any_of(positions.begin(), positions.end(), [&](app::Position position) {
                return ((position->Flags & model::FL_SCRIPT) != 0) == scripts;
            });
            if (!added)
                continue;
            if (!hadFolder[scripts ? 1 : 0])
                m_tree.expand(m_model.RootIndex());
            m_tree.expand(m_model.FolderIndex(scripts));
        }
        ExpandGroups();
    }

    void RemoveEntries(const app::HintObject& object)
    {
        std::vector<app::Position> positions;
        if (const auto* removed = std::get_if<app::CRemovedEntries>(&object)) {
            positions = removed->positions;
        } else {
            // Without a list the removed entries are the selected ones.
            for (const QModelIndex& index : m_tree.selectionModel()->selectedIndexes())
                if (m_model.NodeOf(index) == TreeNode::Entry)
                    positions.push_back(m_model.PositionOf(index));
        }
        for (const app::Position position : positions)
            m_selectedAt.erase(&*position);
        const QPersistentModelIndex next = RowAfterCurrent(positions);
        {
            // Each row leaving would tell of a selection change, and the
            // window would look at the whole selection again each time: the
            // change is told once, below.
            const QSignalBlocker holdSelection(m_tree.selectionModel());
            m_model.RemoveEntries(positions);
            if (!m_tree.selectionModel()->currentIndex().isValid() && next.isValid())
                m_tree.selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        }
        if (!SelectCurrentWhenNothingIsSelected())
            Q_EMIT m_tree.SelectionChanged();
    }

    // When the current row goes with the entries, the nearest row of its
    // folder that stays, the next one first, takes over (as Qt does when
    // one run of rows goes; many runs go in one new layout, which leaves no
    // current row).
    QModelIndex RowAfterCurrent(const std::vector<app::Position>& positions) const
    {
        const QModelIndex current = m_tree.currentIndex();
        if (m_model.NodeOf(current) != TreeNode::Entry)
            return {};
        std::unordered_set<const void*> going;
        going.reserve(positions.size());
        for (const app::Position position : positions)
            going.insert(&*position);
        if (!going.contains(m_model.IdentityOf(current)))
            return {};
        const QModelIndex folder = current.parent();
        const int rows = m_model.rowCount(folder);
        for (int row = current.row() + 1; row < rows; ++row)
            if (const QModelIndex index = m_model.index(row, 0, folder); !going.contains(m_model.IdentityOf(index)))
                return index;
        for (int row = current.row() - 1; row >= 0; --row)
            if (const QModelIndex index = m_model.index(row, 0, folder); !going.contains(m_model.IdentityOf(index)))
                return index;
        return {};
    }

    // Qt moves the current row on when the selected ones go, without
    // selecting it (or leaves none when a folder went): the next Delete would
    // then see nothing to remove while the tree shows a row to remove.
    // True when it selected (and so told of the change).
    bool SelectCurrentWhenNothingIsSelected()
    {
        QItemSelectionModel& selection = *m_tree.selectionModel();
        if (selection.hasSelection())
            return false;
        QModelIndex current = selection.currentIndex();
        if (!current.isValid())
            current = m_model.RootIndex();
        if (!current.isValid())
            return false;
        selection.setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        return true;
    }

    void RefreshEntry(const app::HintObject& object)
    {
        if (const auto* changed = std::get_if<app::CUpdateDataFileInfo>(&object))
            m_model.RefreshEntry(changed->position);
    }

    // Hides or shows every entry's row by the filter; a collapsed folder's
    // rows too, so expanding it shows only the kept ones.
    void ApplyFilter()
    {
        if (m_filter.isEmpty() && !m_anyHidden)
            return;
        // A hidden row leaves the selection, so Delete never removes an
        // entry the user cannot see.
        QItemSelection leaving;
        bool anyHidden = false;
        for (const QModelIndex& folder : m_model.EntryParents()) {
            for (int row = 0, rows = m_model.rowCount(folder); row < rows; ++row) {
                const QModelIndex index = m_model.index(row, 0, folder);
                const bool hide = !EntryMatchesFilter(*m_model.PositionOf(index), m_filter);
                if (m_tree.isRowHidden(row, folder) != hide)
                    m_tree.setRowHidden(row, folder, hide);
                if (hide && m_tree.selectionModel()->isSelected(index))
                    leaving.select(index, index);
                anyHidden = anyHidden || hide;
            }
        }
        m_anyHidden = anyHidden;
        if (!leaving.isEmpty())
            m_tree.selectionModel()->select(leaving, QItemSelectionModel::Deselect);
    }

    void ApplyRootFont()
    {
        QFont bold = m_tree.font();
        bold.setBold(true);
        m_model.SetRootFont(bold);
    }

    // --- selection ----------------------------------------------------------

    void NoteSelectionChange(const QItemSelection& selected, const QItemSelection& deselected)
    {
        for (const QModelIndex& index : deselected.indexes())
            m_selectedAt.erase(m_model.IdentityOf(index));
        for (const QModelIndex& index : selected.indexes())
            m_selectedAt.insert_or_assign(m_model.IdentityOf(index), ++m_selections);
    }

    // Keeps only the siblings of the newly selected row; true when another
    // row had to go.
    bool KeepSiblingsOf(const QItemSelection& added)
    {
        const QModelIndex current = m_tree.currentIndex();
        const QModelIndex newest = added.contains(current) ? current : added.indexes().back();
        QItemSelection others;
        for (const QItemSelectionRange& range : m_tree.selectionModel()->selection())
            if (range.parent() != newest.parent())
                others.append(range);
        if (others.isEmpty())
            return false;
        m_enforcingSiblings = true;
        m_tree.selectionModel()->select(others, QItemSelectionModel::Deselect);
        m_enforcingSiblings = false;
        return true;
    }

    // From the last selected row to the first.
    std::vector<app::TreeSelection> SelectedEntries() const
    {
        std::vector<std::pair<std::uint64_t, QModelIndex>> ordered;
        for (const QModelIndex& index : m_tree.selectionModel()->selectedIndexes()) {
            const auto found = m_selectedAt.find(m_model.IdentityOf(index));
            ordered.emplace_back(found == m_selectedAt.end() ? 0 : found->second, index);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<app::TreeSelection> result;
        result.reserve(ordered.size());
        for (const auto& [selection, index] : ordered) {
            if (m_model.NodeOf(index) == TreeNode::Entry)
                result.push_back({false, m_model.PositionOf(index)});
            else
                result.push_back({true, {}});
        }
        return result;
    }

    // --- user events --------------------------------------------------------

    std::optional<TreeMenu> MenuKindOf(const QModelIndex& index) const
    {
        QModelIndex item = index;
        while (m_model.NodeOf(item) == TreeNode::Entry || m_model.NodeOf(item) == TreeNode::Group)
            item = item.parent();
        switch (m_model.NodeOf(item)) {
        case TreeNode::Root: return TreeMenu::Project;
        case TreeNode::Files: return TreeMenu::Files;
        case TreeNode::Scripts: return TreeMenu::Scripts;
        case TreeNode::None:
        case TreeNode::Group:
        case TreeNode::Entry: break;
        }
        return std::nullopt;
    }

    void OpenEntry(const QModelIndex& index)
    {
        if (m_model.NodeOf(index) == TreeNode::Entry)
            m_document.OpenEntryView(m_model.PositionOf(index));
    }

    CProjectTreeView& m_tree;
    CProjectTreeModel& m_model;
    app::CCrateloomDoc& m_document;
    std::function<QMenu*(TreeMenu)> m_menuFor;
    // Selected rows by their identity (CProjectTreeModel::IdentityOf), each
    // with the count of selections when it was selected (the earliest
    // selected has the smallest).
    std::unordered_map<const void*, std::uint64_t> m_selectedAt;
    std::uint64_t m_selections = 0;
    bool m_enforcingSiblings = false;
    QString m_filter;
    bool m_anyHidden = false;
    QMenu* m_fileOrderMenu = nullptr;
    QAction* m_groupAction = nullptr;
    bool m_ignoreDragUntilRelease = false;
};

CProjectTreeView::CProjectTreeView(app::CCrateloomDoc& document, std::function<QMenu*(TreeMenu)> menuFor,
                                   QWidget* parent)
    : QTreeView(parent), m_model(document), m_impl(std::make_unique<Impl>(*this, document, std::move(menuFor)))
{
    setModel(&m_model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Items are never dragged, but files from a file manager may be dropped.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true); // a project of many entries is laid out without measuring each row
    setAccessibleName(qtkit::LoadText(res::IDS_TREE_NAME));
    setWhatsThis(qtkit::LoadText(res::IDS_WHATSTHIS_PROJECT_TREE));
    ApplyAppearance();
    MakeFileOrderMenu();
    m_impl->Reload();
    document.AddObserver(*this);
}

CProjectTreeView::~CProjectTreeView()
{
    m_impl->m_document.RemoveObserver(*this);
}

void CProjectTreeView::OnUpdate(app::Hint hint, const app::HintObject& object)
{
    switch (hint) {
    case app::HINT_PROPERTIES: m_model.RefreshRoot(); break;
    case app::HINT_RELOAD: m_impl->Reload(); break;
    case app::HINT_ENTRY_ADDED:
        if (const auto* added = std::get_if<app::CUpdateDataFileInfo>(&object))
            m_impl->AddEntries({added->position});
        else if (const auto* batch = std::get_if<app::CAddedEntries>(&object))
            m_impl->AddEntries(batch->positions);
        break;
    case app::HINT_ENTRIES_REMOVED: m_impl->RemoveEntries(object); break;
    case app::HINT_SAVED:
    case app::HINT_BUILD_ENDED: break;
    case app::HINT_ENTRY_CHANGED: m_impl->RefreshEntry(object); break;
    }
    // New and changed rows take the view order and meet the filter like
    // the others. Removed entries are still in the list while they are
    // told of, and what stays keeps its order: nothing to sort then.
    if (hint == app::HINT_ENTRY_ADDED || hint == app::HINT_ENTRY_CHANGED) {
        if (m_model.Order() != FileOrder::Project || m_model.Grouped())
            m_model.ApplyFileOrder();
        m_impl->ExpandGroups(); // a file moved to a folder of its own shows there
        m_impl->ApplyFilter();
    } else if (hint == app::HINT_RELOAD) {
        m_impl->ApplyFilter();
    }
    viewport()->update();
}

std::vector<app::TreeSelection> CProjectTreeView::SelectedEntries() const
{
    return m_impl->SelectedEntries();
}

bool CProjectTreeView::CurrentIsEntry() const
{
    return m_model.NodeOf(currentIndex()) == TreeNode::Entry;
}

bool CProjectTreeView::CurrentIsInScripts() const
{
    const QModelIndex current = currentIndex();
    if (m_model.NodeOf(current) == TreeNode::Entry) {
        // What a command does follows the selected entries.
        for (const app::TreeSelection& selected : SelectedEntries())
            if (!selected.fixedItem)
                return (selected.position->Flags & model::FL_SCRIPT) != 0;
        return m_model.NodeOf(current.parent()) == TreeNode::Scripts;
    }
    return m_model.NodeOf(current) == TreeNode::Scripts;
}

bool CProjectTreeView::SelectRoot()
{
    const QModelIndex root = m_model.RootIndex();
    if (!root.isValid())
        return false;
    setCurrentIndex(root);
    return true;
}

void CProjectTreeView::MarkProblems(const std::vector<std::pair<app::Position, QString>>& marks)
{
    m_model.SetMarks(marks);
}

void CProjectTreeView::SetFilter(const QString& text)
{
    if (text == m_impl->m_filter)
        return;
    m_impl->m_filter = text;
    m_impl->ApplyFilter();
}

void CProjectTreeView::SetFileOrder(FileOrder order)
{
    if (order == m_model.Order())
        return;
    m_model.SetFileOrder(order);
    for (QAction* action : m_impl->m_fileOrderMenu->actions())
        if (action->actionGroup())
            action->setChecked(action->data().toInt() == static_cast<int>(order));
}

void CProjectTreeView::SetGroupedByFolder(bool grouped)
{
    m_model.SetGrouped(grouped);
    m_impl->ExpandGroups();
    m_impl->ApplyFilter();
    m_impl->m_groupAction->setChecked(grouped);
}

QMenu* CProjectTreeView::FileOrderMenu() const
{
    return m_impl->m_fileOrderMenu;
}

void CProjectTreeView::MakeFileOrderMenu()
{
    auto* menu = new QMenu(qtkit::LoadText(res::IDS_TREE_VIEW_ORDER), this);
    auto* group = new QActionGroup(menu);
    const std::pair<FileOrder, unsigned> orders[] = {{FileOrder::Project, res::IDS_TREE_ORDER_PROJECT},
                                                     {FileOrder::Name, res::IDS_TREE_ORDER_NAME},
                                                     {FileOrder::DeviceFolder, res::IDS_TREE_ORDER_FOLDER},
                                                     {FileOrder::Size, res::IDS_TREE_ORDER_SIZE},
                                                     {FileOrder::Kind, res::IDS_TREE_ORDER_KIND}};
    for (const auto& [order, text] : orders) {
        QAction* action = menu->addAction(qtkit::LoadText(text));
        action->setCheckable(true);
        action->setChecked(order == FileOrder::Project);
        action->setData(static_cast<int>(order));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, order = order] { SetFileOrder(order); });
    }
    menu->addSeparator();
    QAction* grouping = menu->addAction(qtkit::LoadText(res::IDS_TREE_GROUP_BY_FOLDER));
    grouping->setCheckable(true);
    connect(grouping, &QAction::toggled, this, &CProjectTreeView::SetGroupedByFolder);
    m_impl->m_groupAction = grouping;
    m_impl->m_fileOrderMenu = menu;
}

bool CProjectTreeView::SelectEntry(app::Position position)
{
    const QModelIndex index = m_model.IndexOf(position);
    if (!index.isValid())
        return false;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    return true;
}

bool CProjectTreeView::SingleEntrySelected() const
{
    const QItemSelection selected = selectionModel()->selection();
    return selected.size() == 1 && selected.front().height() == 1 &&
           m_model.NodeOf(selected.front().topLeft()) == TreeNode::Entry;
}

void CProjectTreeView::ApplyAppearance()
{
    const settings::ViewSettings view = settings::GetViewSettings(kProjectView);
    QFont fallback = QApplication::font(this);
    fallback.setStyleHint(QFont::SansSerif);
    setFont(FontOf(view, fallback));
    ApplyColors(*this, kProjectView, view);
    // The selection stays visible while another pane has the focus. Its
    // colours come from the application: right after a theme change the
    // tree's own palette gets the new ones only from the event loop.
    const QPalette theme = QApplication::palette(this);
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, theme.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     theme.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    m_impl->ApplyRootFont();
    m_model.SetWarningSign(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this));
    viewport()->update();
}

bool CProjectTreeView::event(QEvent* event)
{
    // Delete and F1 belong to the tree while it has the focus, before the
    // main window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_F1 || static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find)) {
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

void CProjectTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Not every style joins the items with lines; this tree always does.
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Mid), 0, Qt::DotLine));
    DrawTreeLines(*painter, rect, index, indentation());
    painter->restore();
    QTreeView::drawBranches(painter, rect, index);
}

void CProjectTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Find)) {
        Q_EMIT FilterRequested();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        // No question asked: the document removes the selected entries and
        // stops at the root or a folder.
        if (m_impl->m_document.HasProject())
            if (const std::u16string deleted = m_impl->m_document.OnDelete(); !deleted.empty())
                Q_EMIT EntriesDeleted(qtkit::ToQString(deleted));
        return;
    case Qt::Key_F1: qtkit::OpenHelpTopic(u"helphome"); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (CurrentIsEntry()) {
            m_impl->OpenEntry(currentIndex());
            return;
        }
        break;
    default: break;
    }
    QTreeView::keyPressEvent(event);
}

void CProjectTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPersistentModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(event);
    if (index.isValid() && event->button() == Qt::LeftButton)
        m_impl->OpenEntry(index);
}

void CProjectTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // After the sibling rule dropped items, dragging on would select them
    // again: the drag ends with the rule.
    if (m_impl->m_ignoreDragUntilRelease)
        return;
    QTreeView::mouseMoveEvent(event);
}

void CProjectTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    m_impl->m_ignoreDragUntilRelease = false;
    QTreeView::mouseReleaseEvent(event);
}

void CProjectTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex current = currentIndex();
    const std::optional<TreeMenu> kind = m_impl->MenuKindOf(current);
    if (!kind || !m_impl->m_menuFor)
        return;
    QMenu* menu = m_impl->m_menuFor(*kind);
    if (!menu)
        return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(current).bottomLeft());
    menu->exec(at);
}

void CProjectTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CProjectTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Only files and folders of this computer, and only onto a project.
    if (m_impl->m_document.HasProject() && !SortDroppedFiles(*event->mimeData()).HasNothingLocal())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CProjectTreeView::dropEvent(QDropEvent* event)
{
    CDroppedFiles dropped = SortDroppedFiles(*event->mimeData());
    if (!m_impl->m_document.HasProject() || dropped.HasNothingLocal()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, dropped = std::move(dropped)] { Q_EMIT FilesDropped(dropped); }, Qt::QueuedConnection);
}

void CProjectTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    m_impl->NoteSelectionChange(selected, deselected);
    Q_EMIT SelectionChanged();
    if (m_impl->m_enforcingSiblings || selected.isEmpty())
        return;
    if (m_impl->KeepSiblingsOf(selected) && QApplication::mouseButtons() != Qt::NoButton)
        m_impl->m_ignoreDragUntilRelease = true;
}

void CProjectTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    Q_EMIT CurrentChanged();
}

} // namespace views
