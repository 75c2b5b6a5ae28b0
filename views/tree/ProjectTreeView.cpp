#include "views/tree/ProjectTreeView.h"

#include "model/FileKinds.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/QtText.h"
#include "views/DroppedFiles.h"
#include "views/ViewAppearance.h"
#include "views/tree/EntryIcons.h"
#include "views/tree/ProjectImages.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

namespace views {

namespace {

constexpr int kProjectView = 2;

// A level-3 item: one entry of the project, found again by its list position.
class CEntryItem final : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    explicit CEntryItem(app::Position position) : QTreeWidgetItem(kType), m_position(position) {}
    app::Position Position() const { return m_position; }

private:
    app::Position m_position;
};

const CEntryItem* AsEntry(const QTreeWidgetItem* item)
{
    return item && item->type() == CEntryItem::kType ? static_cast<const CEntryItem*>(item) : nullptr;
}

bool IsScript(const model::FILELIST& entry)
{
    return (entry.Flags & model::FL_SCRIPT) != 0;
}

// Scripts show their kind (empty for the generated ones), files their name
// on the device.
QString EntryText(const model::FILELIST& entry)
{
    return IsScript(entry) ? qtkit::ToQString(model::ScriptDisplayName(entry.Type).text)
                           : qtkit::DisplayText(entry.FileName.str());
}

// True when the entry's name, source or device path holds `text`, in any
// case; every entry holds the empty text.
bool EntryMatches(const model::FILELIST& entry, const QString& text)
{
    if (text.isEmpty())
        return true;
    const QString device = qtkit::ToQString(entry.DestDir.str()) + qtkit::ToQString(entry.FileName.str());
    for (const QString& field : {EntryText(entry), qtkit::ToQString(entry.Src.str()), device})
        if (field.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

// True when `a` goes before `b` in `order`; entries that tie keep their
// project order (the sort is stable).
bool ComesBefore(const model::FILELIST& a, const model::FILELIST& b, FileOrder order)
{
    const auto text = [](const auto& field) { return qtkit::ToQString(field.str()); };
    const auto kind = [&](const model::FILELIST& entry) {
        const QString name = text(entry.FileName);
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot < 0 ? QString() : name.mid(dot + 1);
    };
    const auto byName = [&] { return text(a.FileName).compare(text(b.FileName), Qt::CaseInsensitive); };
    int compared = 0;
    switch (order) {
    case FileOrder::Project: return false;
    case FileOrder::Name: compared = byName(); break;
    case FileOrder::DeviceFolder: compared = text(a.DestDir).compare(text(b.DestDir), Qt::CaseInsensitive); break;
    case FileOrder::Size: return a.Size < b.Size;
    case FileOrder::Kind: compared = kind(a).compare(kind(b), Qt::CaseInsensitive); break;
    }
    if (compared == 0 && order != FileOrder::Name)
        compared = byName();
    return compared < 0;
}

// A name on screen is isolated and shows what it hides (qtkit::DisplayText);
// read out, it needs no isolation marks.
void SetItemText(QTreeWidgetItem& item, const QString& shown)
{
    item.setText(0, shown);
    item.setData(0, Qt::AccessibleTextRole, qtkit::SpokenText(shown));
}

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
        : m_tree(tree), m_document(document), m_menuFor(std::move(menuFor))
    {}

    // --- the tree's shape ---------------------------------------------------

    void Rebuild()
    {
        m_order.clear();
        m_items.clear();
        m_root = m_files = m_scripts = nullptr;
        m_tree.clear();
        if (!m_document.HasProject())
            return;
        // The whole tree is made before it enters the view, which then takes
        // it in one piece: item by item, each insertion would lay out every
        // row again, and a project of many entries would take minutes.
        auto* root = new QTreeWidgetItem;
        SetItemText(*root, qtkit::DisplayText(m_document.Project().Name.str()));
        root->setIcon(0, m_programIcon);
        QList<QTreeWidgetItem*> files;
        QList<QTreeWidgetItem*> scripts;
        const auto& entries = m_document.Project().Files;
        for (auto position = entries.cbegin(); position != entries.cend(); ++position)
            (IsScript(*position) ? scripts : files).append(MakeEntryItem(*position, position));
        if (!files.isEmpty())
            MakeFolder(root, false)->addChildren(files);
        if (!scripts.isEmpty())
            MakeFolder(root, true)->addChildren(scripts);
        m_tree.addTopLevelItem(root);
        m_root = root;
        ApplyRootFont();
        for (QTreeWidgetItem* item : {m_root, m_files, m_scripts})
            if (item)
                item->setExpanded(true);
    }

    void AddEntry(const model::FILELIST& entry, app::Position position)
    {
        if (!m_root)
            return;
        QTreeWidgetItem* folder = FolderFor(IsScript(entry));
        // An entry put back by an undo goes before the next entry of its
        // folder, where it was; a new entry is the last.
        QTreeWidgetItem* const item = MakeEntryItem(entry, position);
        const int index = NextItemIndex(*folder, IsScript(entry), position);
        if (index < 0)
            folder->addChild(item);
        else
            folder->insertChild(index, item);
        folder->setExpanded(true);
    }

    // A batch that ends the list (an added folder) goes into its folders in
    // one piece each; any other goes entry by entry into its places.
    void AddEntries(const std::vector<app::Position>& positions)
    {
        if (!m_root || positions.empty())
            return;
        if (!EndsTheList(positions)) {
            // Last first: the entry after each is then shown already, and
            // finding its place looks no further.
            for (auto position = positions.rbegin(); position != positions.rend(); ++position)
                AddEntry(**position, *position);
            return;
        }
        QList<QTreeWidgetItem*> files;
        QList<QTreeWidgetItem*> scripts;
        for (const app::Position position : positions)
            (IsScript(*position) ? scripts : files).append(MakeEntryItem(*position, position));
        for (const auto& [items, isScripts] : {std::pair{&files, false}, std::pair{&scripts, true}})
            if (!items->isEmpty()) {
                QTreeWidgetItem* folder = FolderFor(isScripts);
                folder->addChildren(*items);
                folder->setExpanded(true);
            }
    }

    // True when the positions, in list order, are the last entries of the list.
    bool EndsTheList(const std::vector<app::Position>& positions) const
    {
        auto next = positions.front();
        for (const app::Position position : positions) {
            if (position != next)
                return false;
            ++next;
        }
        return next == m_document.Project().Files.cend();
    }

    QTreeWidgetItem* ItemOf(app::Position position) const
    {
        const auto found = m_items.find(&*position);
        return found == m_items.end() ? nullptr : found->second;
    }

    int NextItemIndex(const QTreeWidgetItem& folder, bool scripts, app::Position position) const
    {
        const auto& entries = m_document.Project().Files;
        for (auto next = std::next(position); next != entries.cend(); ++next) {
            if (IsScript(*next) != scripts)
                continue;
            if (const auto found = m_items.find(&*next); found != m_items.end())
                return folder.indexOfChild(found->second);
        }
        return -1;
    }

    QTreeWidgetItem* MakeEntryItem(const model::FILELIST& entry, app::Position position)
    {
        auto* item = new CEntryItem(position);
        SetItemText(*item, EntryText(entry));
        item->setIcon(0, m_entryIcons.IconOf(entry));
        m_items[&*position] = item;
        return item;
    }

    // A folder item, listed in `root` in its fixed place: "File Info" before
    // "Scripts".
    QTreeWidgetItem* MakeFolder(QTreeWidgetItem* root, bool scripts)
    {
        QTreeWidgetItem*& folder = scripts ? m_scripts : m_files;
        const unsigned text = scripts ? res::IDS_TREE_SCRIPTS_FOLDER : res::IDS_TREE_FILES_FOLDER;
        folder = new QTreeWidgetItem({qtkit::LoadText(text)});
        folder->setIcon(0, m_folderIcon);
        root->insertChild(scripts ? root->childCount() : 0, folder);
        return folder;
    }

    QTreeWidgetItem* FolderFor(bool scripts)
    {
        QTreeWidgetItem*& folder = scripts ? m_scripts : m_files;
        if (folder)
            return folder;
        MakeFolder(m_root, scripts);
        m_root->setExpanded(true);
        return folder;
    }

    void RemoveEntries(const app::HintObject& object)
    {
        std::vector<QTreeWidgetItem*> items;
        if (const auto* removed = std::get_if<app::CRemovedEntries>(&object)) {
            for (const app::Position position : removed->positions)
                if (const auto found = m_items.find(&*position); found != m_items.end())
                    items.push_back(found->second);
        } else {
            // Without a list the removed entries are the selected ones.
            for (QTreeWidgetItem* item : m_tree.selectedItems())
                if (AsEntry(item))
                    items.push_back(item);
        }
        {
            // Each item leaving would tell of a selection change, and the
            // window would look at the whole selection again each time: the
            // change is told once, below.
            const QSignalBlocker holdSelection(m_tree.selectionModel());
            for (QTreeWidgetItem* item : items)
                RemoveItem(item);
        }
        if (!SelectCurrentWhenNothingIsSelected())
            Q_EMIT m_tree.itemSelectionChanged();
    }

    // Qt moves the current item on when the selected ones go, without
    // selecting it (or leaves none when a folder went): the next Delete would
    // then see nothing to remove while the tree shows an item to remove.
    // True when it selected (and so told of the change).
    bool SelectCurrentWhenNothingIsSelected()
    {
        QItemSelectionModel& selection = *m_tree.selectionModel();
        if (selection.hasSelection())
            return false;
        QModelIndex current = selection.currentIndex();
        if (!current.isValid() && m_root)
            current = m_tree.indexFromItem(m_root);
        if (!current.isValid())
            return false;
        selection.setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        return true;
    }

    // Deletes an entry's item, and its folder when that is left empty.
    void RemoveItem(QTreeWidgetItem* item)
    {
        QTreeWidgetItem* folder = item->parent();
        if (const CEntryItem* entry = AsEntry(item))
            m_items.erase(&*entry->Position());
        Forget(item);
        delete item;
        if (folder && folder->childCount() == 0 && (folder == m_files || folder == m_scripts)) {
            (folder == m_files ? m_files : m_scripts) = nullptr;
            Forget(folder);
            delete folder;
        }
    }

    void RefreshEntry(const app::HintObject& object)
    {
        // Every item of the entry, shown or inside a collapsed folder, so no
        // stale name stays on screen.
        const auto* changed = std::get_if<app::CUpdateDataFileInfo>(&object);
        if (!changed)
            return;
        if (const auto found = m_items.find(&*changed->position); found != m_items.end())
            SetItemText(*found->second, EntryText(changed->entry));
    }

    // Hides or shows every entry item by the filter; a collapsed folder's
    // items too, so expanding it shows only the kept ones.
    void ApplyFilter()
    {
        // A hidden item leaves the selection, so Delete never removes an
        // entry the user cannot see.
        for (const auto& [entry, item] : m_items) {
            const bool hide = !EntryMatches(*entry, m_filter);
            item->setHidden(hide);
            if (hide && item->isSelected())
                item->setSelected(false);
        }
    }

    // Puts the File Info folder's items in the chosen order, keeping the
    // selection, the current item and the filter.
    void ApplyFileOrder()
    {
        if (!m_files)
            return;
        std::vector<const model::FILELIST*> files;
        for (const model::FILELIST& entry : m_document.Project().Files)
            if (!IsScript(entry) && m_items.contains(&entry))
                files.push_back(&entry);
        std::stable_sort(files.begin(), files.end(), [this](const model::FILELIST* a, const model::FILELIST* b) {
            return ComesBefore(*a, *b, m_fileOrder);
        });
        QList<QTreeWidgetItem*> ordered;
        for (const model::FILELIST* entry : files)
            ordered.append(m_items.at(entry));
        bool same = ordered.size() == m_files->childCount();
        for (qsizetype i = 0; same && i < ordered.size(); ++i)
            same = m_files->child(static_cast<int>(i)) == ordered[i];
        if (same)
            return;
        QTreeWidgetItem* current = m_tree.currentItem();
        std::vector<QTreeWidgetItem*> selected;
        for (QTreeWidgetItem* item : m_tree.selectedItems())
            selected.push_back(item);
        const QSignalBlocker holdSelection(m_tree.selectionModel());
        const bool expanded = m_files->isExpanded();
        m_files->takeChildren();
        m_files->addChildren(ordered);
        m_files->setExpanded(expanded);
        if (current)
            m_tree.selectionModel()->setCurrentIndex(m_tree.indexFromItem(current), QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem* item : selected)
            item->setSelected(true);
        ApplyFilter();
    }

    void RefreshRoot()
    {
        if (m_root)
            SetItemText(*m_root, qtkit::DisplayText(m_document.Project().Name.str()));
    }

    void ApplyRootFont()
    {
        if (!m_root)
            return;
        QFont bold = m_tree.font();
        bold.setBold(true);
        m_root->setFont(0, bold);
    }

    // --- selection ----------------------------------------------------------

    void Forget(const QTreeWidgetItem* item) { m_order.erase(item); }

    void NoteSelectionChange(const QItemSelection& selected, const QItemSelection& deselected,
                             std::vector<QTreeWidgetItem*>& added)
    {
        for (const QModelIndex& index : deselected.indexes())
            Forget(m_tree.itemFromIndex(index));
        for (const QModelIndex& index : selected.indexes())
            if (QTreeWidgetItem* item = m_tree.itemFromIndex(index)) {
                m_order.insert_or_assign(item, ++m_selections);
                added.push_back(item);
            }
    }

    // The selected items in the order they were selected, the earliest first.
    std::vector<const QTreeWidgetItem*> InSelectionOrder() const
    {
        std::vector<std::pair<std::uint64_t, const QTreeWidgetItem*>> ordered;
        ordered.reserve(m_order.size());
        for (const auto& [item, selection] : m_order)
            ordered.emplace_back(selection, item);
        std::sort(ordered.begin(), ordered.end());
        std::vector<const QTreeWidgetItem*> items;
        items.reserve(ordered.size());
        for (const auto& pair : ordered)
            items.push_back(pair.second);
        return items;
    }

    // Keeps only the siblings of the newly selected item; true when another
    // item had to go.
    bool KeepSiblingsOf(const std::vector<QTreeWidgetItem*>& added)
    {
        QTreeWidgetItem* current = m_tree.currentItem();
        const QTreeWidgetItem* newest =
            std::find(added.begin(), added.end(), current) != added.end() ? current : added.back();
        QItemSelection others;
        for (QTreeWidgetItem* item : m_tree.selectedItems())
            if (item->parent() != newest->parent()) {
                const QModelIndex index = m_tree.indexFromItem(item);
                others.select(index, index);
            }
        if (others.isEmpty())
            return false;
        m_enforcingSiblings = true;
        m_tree.selectionModel()->select(others, QItemSelectionModel::Deselect);
        m_enforcingSiblings = false;
        return true;
    }

    std::vector<app::TreeSelection> SelectedEntries() const
    {
        std::vector<app::TreeSelection> result;
        const std::vector<const QTreeWidgetItem*> order = InSelectionOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (!(*it)->isSelected())
                continue;
            if (const CEntryItem* entry = AsEntry(*it))
                result.push_back({false, entry->Position()});
            else
                result.push_back({true, {}});
        }
        return result;
    }

    // --- user events --------------------------------------------------------

    std::optional<TreeMenu> MenuKindOf(const QTreeWidgetItem* item) const
    {
        if (!item)
            return std::nullopt;
        if (item == m_root)
            return TreeMenu::Project;
        if (item == m_files || item->parent() == m_files)
            return TreeMenu::Files;
        if (item == m_scripts || item->parent() == m_scripts)
            return TreeMenu::Scripts;
        return std::nullopt;
    }

    void OpenEntry(const QTreeWidgetItem* item)
    {
        if (const CEntryItem* entry = AsEntry(item))
            m_document.OpenEntryView(entry->Position());
    }

    CProjectTreeView& m_tree;
    app::CCrateloomDoc& m_document;
    std::function<QMenu*(TreeMenu)> m_menuFor;
    // One icon of each kind, shared by every item that shows it.
    CEntryIcons m_entryIcons;
    const QIcon m_programIcon = ProgramIcon();
    const QIcon m_folderIcon = ProjectItemIcon(ProjectImage::FolderClosed, ProjectImage::FolderOpen);
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_files = nullptr;
    QTreeWidgetItem* m_scripts = nullptr;
    // Entry items by the address of their entry, which a list keeps stable.
    std::unordered_map<const model::FILELIST*, QTreeWidgetItem*> m_items;
    // Selected items, each with the count of selections when it was selected
    // (the earliest selected has the smallest).
    std::unordered_map<const QTreeWidgetItem*, std::uint64_t> m_order;
    std::uint64_t m_selections = 0;
    bool m_enforcingSiblings = false;
    QString m_filter;
    FileOrder m_fileOrder = FileOrder::Project;
    QMenu* m_fileOrderMenu = nullptr;
    bool m_ignoreDragUntilRelease = false;
};

CProjectTreeView::CProjectTreeView(app::CCrateloomDoc& document, std::function<QMenu*(TreeMenu)> menuFor,
                                   QWidget* parent)
    : QTreeWidget(parent), m_impl(std::make_unique<Impl>(*this, document, std::move(menuFor)))
{
    setColumnCount(1);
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
    m_impl->Rebuild();
    document.AddObserver(*this);
}

CProjectTreeView::~CProjectTreeView()
{
    m_impl->m_document.RemoveObserver(*this);
}

void CProjectTreeView::OnUpdate(app::Hint hint, const app::HintObject& object)
{
    switch (hint) {
    case app::HINT_PROPERTIES: m_impl->RefreshRoot(); break;
    case app::HINT_RELOAD: m_impl->Rebuild(); break;
    case app::HINT_ENTRY_ADDED:
        if (const auto* added = std::get_if<app::CUpdateDataFileInfo>(&object))
            m_impl->AddEntry(added->entry, added->position);
        else if (const auto* batch = std::get_if<app::CAddedEntries>(&object))
            m_impl->AddEntries(batch->positions);
        break;
    case app::HINT_ENTRIES_REMOVED: m_impl->RemoveEntries(object); break;
    case app::HINT_SAVED:
    case app::HINT_BUILD_ENDED: break;
    case app::HINT_ENTRY_CHANGED: m_impl->RefreshEntry(object); break;
    }
    // New and changed items take the view order and meet the filter like
    // the others.
    if (hint != app::HINT_SAVED && hint != app::HINT_BUILD_ENDED) {
        if (m_impl->m_fileOrder != FileOrder::Project)
            m_impl->ApplyFileOrder();
        if (!m_impl->m_filter.isEmpty())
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
    return AsEntry(currentItem()) != nullptr;
}

void CProjectTreeView::MarkProblems(const std::vector<std::pair<app::Position, QString>>& marks)
{
    // Only the items this marked lose their tooltip.
    constexpr int kMarkedRole = Qt::UserRole + 64;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->data(0, kMarkedRole).toBool()) {
            (*it)->setToolTip(0, QString());
            (*it)->setData(0, kMarkedRole, QVariant());
        }
    for (const auto& [position, text] : marks)
        if (QTreeWidgetItem* item = m_impl->ItemOf(position)) {
            const QString before = item->data(0, kMarkedRole).toBool() ? item->toolTip(0) : QString();
            item->setToolTip(0, before.isEmpty() ? text : before + u'\n' + text);
            item->setData(0, kMarkedRole, true);
        }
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
    if (order == m_impl->m_fileOrder)
        return;
    m_impl->m_fileOrder = order;
    m_impl->ApplyFileOrder();
    for (QAction* action : m_impl->m_fileOrderMenu->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(order));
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
    m_impl->m_fileOrderMenu = menu;
}

bool CProjectTreeView::SelectEntry(app::Position position)
{
    QTreeWidgetItem* item = m_impl->ItemOf(position);
    if (item == nullptr)
        return false;
    clearSelection();
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    return true;
}

bool CProjectTreeView::SingleEntrySelected() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.size() == 1 && AsEntry(selected.front()) != nullptr;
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
    return QTreeWidget::event(event);
}

void CProjectTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Not every style joins the items with lines; this tree always does.
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Mid), 0, Qt::DotLine));
    DrawTreeLines(*painter, rect, index, indentation());
    painter->restore();
    QTreeWidget::drawBranches(painter, rect, index);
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
            m_impl->OpenEntry(currentItem());
            return;
        }
        break;
    default: break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CProjectTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QTreeWidgetItem* item = itemAt(event->position().toPoint());
    QTreeWidget::mouseDoubleClickEvent(event);
    if (item && event->button() == Qt::LeftButton)
        m_impl->OpenEntry(item);
}

void CProjectTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // After the sibling rule dropped items, dragging on would select them
    // again: the drag ends with the rule.
    if (m_impl->m_ignoreDragUntilRelease)
        return;
    QTreeWidget::mouseMoveEvent(event);
}

void CProjectTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    m_impl->m_ignoreDragUntilRelease = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void CProjectTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    const std::optional<TreeMenu> kind = m_impl->MenuKindOf(item);
    if (!kind || !m_impl->m_menuFor)
        return;
    QMenu* menu = m_impl->m_menuFor(*kind);
    if (!menu)
        return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualItemRect(item).bottomLeft());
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
    QTreeWidget::selectionChanged(selected, deselected);
    std::vector<QTreeWidgetItem*> added;
    m_impl->NoteSelectionChange(selected, deselected, added);
    if (m_impl->m_enforcingSiblings || added.empty())
        return;
    if (m_impl->KeepSiblingsOf(added) && QApplication::mouseButtons() != Qt::NoButton)
        m_impl->m_ignoreDragUntilRelease = true;
}

} // namespace views
