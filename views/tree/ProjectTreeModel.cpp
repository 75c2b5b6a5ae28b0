/*
 * Presents the document's project to Qt views as a tree: the project row, a files and a scripts
 * folder that exist only while they hold entries, and, when grouped, a row per device folder
 * between the files folder and its files. An index carries as internal pointer the address of what
 * holds its row (a tag, a row list or a group), from which NodeOf() and parent() read the tree
 * back. Entries are known by their address, which carries marks and persistent indexes through
 * sorting and regrouping. Changes to the row lists are followed by Reshaped() before Qt's closing
 * signal.
 */
#include "views/tree/ProjectTreeModel.h"

#include "model/FileKinds.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "views/tree/ProjectImages.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_set>

namespace views {

namespace {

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

// True when `a` goes before `b` in `order`; entries that tie keep their
// project order (the sort is stable).
bool ComesBefore(const model::FILELIST& a, const model::FILELIST& b, FileOrder order)
{
    const auto text = [](const auto& field) { return qtkit::ToQString(field.str()); };
    // What follows the last dot, so "a.tar.gz" counts as "gz"; a name without a dot gives an empty
    // text, which sorts first.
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
    // Equal folders or kinds fall back to the name. Sizes have returned above, so files of one
    // size keep their project order.
    if (compared == 0 && order != FileOrder::Name)
        compared = byName();
    return compared < 0;
}

} // namespace

bool EntryMatchesFilter(const model::FILELIST& entry, const QString& text)
{
    if (text.isEmpty())
        return true;
    // Folder and name are joined as they stand, so a text that spans both can match: the folder
    // "\Data\" with the name "a.txt" is found by "data\a".
    const QString device = qtkit::ToQString(entry.DestDir.str()) + qtkit::ToQString(entry.FileName.str());
    for (const QString& field : {EntryText(entry), qtkit::ToQString(entry.Src.str()), device})
        if (field.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

// Above this many separate runs of rows, a change of a folder is told as one
// new layout: each run told alone would make the view walk all its rows.
constexpr std::size_t kMostRunsToldAlone = 32;

} // namespace

CProjectTreeModel::CProjectTreeModel(const app::CCrateloomDoc& document, QObject* parent)
    : QAbstractItemModel(parent), m_document(document), m_programIcon(ProgramIcon()),
      m_folderIcon(ProjectItemIcon(ProjectImage::FolderClosed, ProjectImage::FolderOpen))
{
    Reload();
}

// --- the rows ---------------------------------------------------------------

int CProjectTreeModel::FolderRow(bool scripts) const
{
    // The scripts folder stands at row 1 below a files folder and at row 0 without one, so its row
    // shifts when the files folder comes or goes.
    return scripts && !m_files.empty() ? 1 : 0;
}

// Puts into the index the address of what holds the row: a tag for the project and its folders,
// the row list for plain entries and for groups, the group for grouped files. A row past the end
// or a column other than 0 gives an invalid index.
QModelIndex CProjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    switch (NodeOf(parent)) {
    case TreeNode::None: return m_hasRoot && row == 0 ? createIndex(0, 0, &m_topTag) : QModelIndex();
    case TreeNode::Root: return row < rowCount(parent) ? createIndex(row, 0, &m_rootTag) : QModelIndex();
    case TreeNode::Files:
        if (m_grouped)
            return row < static_cast<int>(m_groups.size()) ? createIndex(row, 0, &m_files) : QModelIndex();
        // Without groups the files folder holds its entries directly, like the scripts folder.
        [[fallthrough]];
    case TreeNode::Scripts: {
        const Rows& rows = RowsOf(NodeOf(parent) == TreeNode::Scripts);
        return row < static_cast<int>(rows.size()) ? createIndex(row, 0, &rows) : QModelIndex();
    }
    case TreeNode::Group: {
        const Group* group = m_groups[static_cast<std::size_t>(parent.row())].get();
        return row < static_cast<int>(group->rows.size()) ? createIndex(row, 0, group) : QModelIndex();
    }
    case TreeNode::Entry: break;
    }
    return {};
}

QModelIndex CProjectTreeModel::parent(const QModelIndex& child) const
{
    const void* parentTag = child.internalPointer();
    if (!child.isValid() || parentTag == &m_topTag)
        return {};
    if (parentTag == &m_rootTag)
        return RootIndex();
    if (parentTag == &m_files || parentTag == &m_scripts)
        return FolderIndex(parentTag == &m_scripts);
    // A pointer that is none of the above is a Group. Its stored row has to match its place in
    // m_groups, and the group must still be alive, which is why Regroup() replaces the persistent
    // indexes when it makes new groups.
    return createIndex(static_cast<const Group*>(parentTag)->row, 0, &m_files);
}

int CProjectTreeModel::rowCount(const QModelIndex& parent) const
{
    switch (NodeOf(parent)) {
    case TreeNode::None: return m_hasRoot ? 1 : 0;
    case TreeNode::Root: return (m_files.empty() ? 0 : 1) + (m_scripts.empty() ? 0 : 1);
    case TreeNode::Files: return static_cast<int>(m_grouped ? m_groups.size() : m_files.size());
    case TreeNode::Scripts: return static_cast<int>(m_scripts.size());
    case TreeNode::Group: return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())]->rows.size());
    case TreeNode::Entry: break;
    }
    return 0;
}

int CProjectTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CProjectTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeNode node = NodeOf(index);
    if (node == TreeNode::None)
        return {};
    // A lambda, so that the text is built just for the two roles that use it.
    const auto shown = [&] {
        switch (node) {
        case TreeNode::Root: return qtkit::DisplayText(m_document.Project().Name.str());
        case TreeNode::Files: return qtkit::LoadText(res::IDS_TREE_FILES_FOLDER);
        case TreeNode::Scripts: return qtkit::LoadText(res::IDS_TREE_SCRIPTS_FOLDER);
        case TreeNode::Group: return qtkit::DisplayText(m_groups[static_cast<std::size_t>(index.row())]->folder);
        case TreeNode::Entry:
        case TreeNode::None: break;
        }
        return EntryText(*PositionOf(index));
    };
    switch (role) {
    case Qt::DisplayRole: return shown();
    // A name on screen is isolated and shows what it hides
    // (qtkit::DisplayText); read out, it needs no isolation marks.
    case Qt::AccessibleTextRole: return qtkit::SpokenText(shown());
    case Qt::DecorationRole:
        if (node == TreeNode::Entry) {
            const QIcon icon = m_entryIcons.IconOf(*PositionOf(index));
            return MarksOf(index).isEmpty() ? icon : m_markedIcons.Marked(icon);
        }
        return node == TreeNode::Root ? m_programIcon : m_folderIcon;
    case Qt::FontRole: return node == TreeNode::Root ? QVariant(m_rootFont) : QVariant();
    case Qt::ToolTipRole:
        if (const QString marks = MarksOf(index); !marks.isEmpty())
            return marks;
        return {};
    case Qt::AccessibleDescriptionRole:
        if (const QString marks = MarksOf(index); !marks.isEmpty())
            return qtkit::SpokenText(marks);
        return {};
    default: return {};
    }
}

TreeNode CProjectTreeModel::NodeOf(const QModelIndex& index) const
{
    // An index of another model counts as none, since its internal pointer means nothing here.
    if (!index.isValid() || index.model() != this)
        return TreeNode::None;
    const void* parentTag = index.internalPointer();
    if (parentTag == &m_topTag)
        return TreeNode::Root;
    // With both folders present, row 0 is the files and row 1 the scripts; with scripts alone
    // FolderRow(true) is 0, so row 0 is the scripts.
    if (parentTag == &m_rootTag)
        return index.row() == FolderRow(true) && !m_scripts.empty() ? TreeNode::Scripts : TreeNode::Files;
    // Group rows and ungrouped file rows carry the same address; m_grouped alone tells them apart,
    // so it must change together with the rows.
    if (parentTag == &m_files && m_grouped)
        return TreeNode::Group;
    return TreeNode::Entry;
}

// Meant for entry rows only: the pointer is taken for a row list or a Group without a check, so
// callers make sure of the node first. A row past the end makes at() throw.
app::Position CProjectTreeModel::PositionOf(const QModelIndex& index) const
{
    const void* parentTag = index.internalPointer();
    const Rows& rows = parentTag == &m_files || parentTag == &m_scripts ? *static_cast<const Rows*>(parentTag)
                                                                        : static_cast<const Group*>(parentTag)->rows;
    return rows.at(static_cast<std::size_t>(index.row()));
}

// Goes by the entry's address, so the position must point at an entry, not at the end of the list.
// An entry without a row gives an invalid index.
QModelIndex CProjectTreeModel::IndexOf(app::Position position) const
{
    const auto& rows = RowByEntry();
    const auto found = rows.find(&*position);
    if (found == rows.end())
        return {};
    return createIndex(found->second.second, 0, found->second.first);
}

QModelIndex CProjectTreeModel::RootIndex() const
{
    return m_hasRoot ? createIndex(0, 0, &m_topTag) : QModelIndex();
}

QModelIndex CProjectTreeModel::FolderIndex(bool scripts) const
{
    return RowsOf(scripts).empty() ? QModelIndex() : createIndex(FolderRow(scripts), 0, &m_rootTag);
}

// A node keeps this address while rows move around it. The exception is a group, whose object is
// made anew by each MakeGroups() call.
const void* CProjectTreeModel::IdentityOf(const QModelIndex& index) const
{
    switch (NodeOf(index)) {
    case TreeNode::None: return nullptr;
    case TreeNode::Root: return &m_topTag;
    case TreeNode::Files: return &m_files;
    case TreeNode::Scripts: return &m_scripts;
    case TreeNode::Group: return m_groups[static_cast<std::size_t>(index.row())].get();
    case TreeNode::Entry: break;
    }
    return &*PositionOf(index);
}

// Maps an entry's address to its holder and row. The map is filled in one pass over the rows when
// it is asked for while m_rowsKnown is false, and reused after that. When grouped, a file's row
// counts within its group, not within m_files.
const std::unordered_map<const model::FILELIST*, CProjectTreeModel::Place>& CProjectTreeModel::RowByEntry() const
{
    if (!m_rowsKnown) {
        m_rowByEntry.clear();
        m_rowByEntry.reserve(m_files.size() + m_scripts.size());
        const auto note = [this](const Rows& rows, const void* parentTag) {
            for (std::size_t row = 0; row < rows.size(); ++row)
                m_rowByEntry.emplace(&*rows[row], Place{parentTag, static_cast<int>(row)});
        };
        if (m_grouped)
            for (const auto& group : m_groups)
                note(group->rows, group.get());
        else
            note(m_files, &m_files);
        note(m_scripts, &m_scripts);
        m_rowsKnown = true;
    }
    return m_rowByEntry;
}

// The rows that hold entries directly. None of them is empty, so a caller may ask for their first
// and last row.
QModelIndexList CProjectTreeModel::EntryParents() const
{
    QModelIndexList parents;
    if (const QModelIndex files = FolderIndex(false); files.isValid()) {
        if (m_grouped)
            for (int row = 0; row < static_cast<int>(m_groups.size()); ++row)
                parents.append(createIndex(row, 0, &m_files));
        else
            parents.append(files);
    }
    if (const QModelIndex scripts = FolderIndex(true); scripts.isValid())
        parents.append(scripts);
    return parents;
}

// --- following the document ---------------------------------------------------

void CProjectTreeModel::Reload()
{
    beginResetModel();
    m_files.clear();
    m_scripts.clear();
    // Marks are keyed by entry address and may belong to entries that no longer exist, so they go;
    // SetMarks() has to supply them again.
    m_marks.clear();
    m_hasRoot = m_document.HasProject();
    if (m_hasRoot) {
        const auto& entries = m_document.Project().Files;
        for (auto position = entries.cbegin(); position != entries.cend(); ++position)
            RowsOf(IsScript(*position)).push_back(position);
        if (m_order != FileOrder::Project)
            m_files = Sorted(std::move(m_files));
    }
    m_groups = m_grouped ? MakeGroups(m_files) : Groups();
    Reshaped();
    endResetModel();
}

void CProjectTreeModel::RefreshRoot()
{
    if (const QModelIndex root = RootIndex(); root.isValid())
        Q_EMIT dataChanged(root, root);
}

// Has the row redrawn where it stands. If the change affects the order or the device folder, it
// takes ApplyFileOrder() to move it.
void CProjectTreeModel::RefreshEntry(app::Position position)
{
    if (const QModelIndex row = IndexOf(position); row.isValid())
        Q_EMIT dataChanged(row, row);
}

// The entries must be in the document already, and the positions have to follow project order
// without repeats, or `next` could step past the end of the list. Files are handled before
// scripts, so that the scripts folder's row is worked out with the files folder in place.
void CProjectTreeModel::AddEntries(const std::vector<app::Position>& positions)
{
    if (!m_hasRoot || positions.empty())
        return;
    const auto& entries = m_document.Project().Files;
    // A batch that ends the list (an added folder) comes last in its folders.
    bool endsTheList = true;
    // In a list A B C D E, the positions D and E meet `next` at each step and leave it at the end,
    // so they end the list; C and E do not, as D follows C.
    auto next = positions.front();
    for (const app::Position position : positions) {
        endsTheList = endsTheList && position == next;
        ++next;
    }
    endsTheList = endsTheList && next == entries.cend();
    for (const bool scripts : {false, true}) {
        Rows added;
        for (const app::Position position : positions)
            if (IsScript(*position) == scripts)
                added.push_back(position);
        if (added.empty())
            continue;
        if (RowsOf(scripts).empty() || (endsTheList && !(m_grouped && !scripts))) {
            AppendRows(scripts, added);
        } else if (m_grouped && !scripts) {
            // A new file may need a new group or a place inside an existing one, so the groups are
            // made again from the document.
            Regroup(FilesInOrder(), true);
        } else if (added.size() == 1) {
            // Before the next entry of its folder that is shown already.
            const auto& shown = RowByEntry();
            // In project order, with A and C shown at rows 0 and 1 and B added between them, the
            // search after B meets C first, so B goes in at row 1. If no later entry is shown, the
            // row stays at the end.
            int row = static_cast<int>(RowsOf(scripts).size());
            for (auto later = std::next(added.front()); later != entries.cend(); ++later)
                if (const auto found = shown.find(&*later); found != shown.end() && IsScript(*later) == scripts) {
                    row = found->second.second;
                    break;
                }
            const QModelIndex folder = FolderIndex(scripts);
            beginInsertRows(folder, row, row);
            RowsOf(scripts).insert(RowsOf(scripts).begin() + row, added.front());
            Reshaped();
            endInsertRows();
        } else {
            // Every entry of the folder, the new ones in their places.
            Rows rows;
            for (auto position = entries.cbegin(); position != entries.cend(); ++position)
                if (IsScript(*position) == scripts)
                    rows.push_back(position);
            ReplaceRows(scripts, scripts || m_order == FileOrder::Project ? std::move(rows) : Sorted(std::move(rows)));
        }
    }
}

void CProjectTreeModel::AppendRows(bool scripts, const Rows& rows)
{
    Rows& folder = RowsOf(scripts);
    if (folder.empty()) {
        // An empty folder has no row of its own yet, so that row is what gets inserted, and the
        // entries come along below it.
        const int row = FolderRow(scripts);
        beginInsertRows(RootIndex(), row, row);
        folder = rows;
        if (!scripts && m_grouped)
            m_groups = MakeGroups(folder);
    } else {
        // Grouped files do not get here, as AddEntries() sends them to Regroup() once the folder
        // holds any. The last row told is inclusive: 3 rows added to 5 are rows 5 to 7.
        const int first = static_cast<int>(folder.size());
        beginInsertRows(FolderIndex(scripts), first, first + static_cast<int>(rows.size()) - 1);
        folder.insert(folder.end(), rows.begin(), rows.end());
    }
    Reshaped();
    endInsertRows();
}

// The positions must refer to live entries, whose addresses are read here, and name each entry
// once: the number of rows found is compared with the folder's size to spot a folder that goes as
// a whole.
void CProjectTreeModel::RemoveEntries(const std::vector<app::Position>& positions)
{
    if (!m_hasRoot)
        return;
    std::vector<int> rowsOf[2];
    // Rows are looked up before anything changes. For grouped files they count within a group, so
    // further down it matters only how many there are.
    const auto& shown = RowByEntry();
    for (const app::Position position : positions) {
        // An entry made later may be given the same address and would inherit the mark.
        m_marks.erase(&*position);
        if (const auto found = shown.find(&*position); found != shown.end())
            rowsOf[found->second.first == &m_scripts ? 1 : 0].push_back(found->second.second);
    }
    for (const bool scripts : {false, true}) {
        std::vector<int>& rows = rowsOf[scripts ? 1 : 0];
        if (rows.empty())
            continue;
        Rows& folder = RowsOf(scripts);
        if (rows.size() == folder.size()) {
            RemoveFolder(scripts);
            continue;
        }
        if (m_grouped && !scripts) {
            std::unordered_set<const model::FILELIST*> gone;
            for (const app::Position position : positions)
                gone.insert(&*position);
            // Taken from the rows shown, not from FilesInOrder(), which reads the document and
            // would bring the entries back if they are still in it.
            Rows kept;
            for (const app::Position position : folder)
                if (!gone.contains(&*position))
                    kept.push_back(position);
            Regroup(std::move(kept), true);
            continue;
        }
        std::sort(rows.begin(), rows.end());
        // Runs of neighbouring rows, the last first so the earlier keep
        // their numbers.
        std::vector<std::pair<int, int>> runs;
        // Rows 2, 3, 4 and 7 give the runs 2 to 4 and 7 to 7.
        for (const int row : rows) {
            if (!runs.empty() && runs.back().second + 1 == row)
                runs.back().second = row;
            else
                runs.emplace_back(row, row);
        }
        if (runs.size() > kMostRunsToldAlone) {
            Rows kept;
            kept.reserve(folder.size() - rows.size());
            // Both sequences ascend, so one pass is enough, with `gone` at the next row to drop.
            auto gone = rows.begin();
            for (int row = 0; row < static_cast<int>(folder.size()); ++row) {
                if (gone != rows.end() && *gone == row)
                    ++gone;
                else
                    kept.push_back(folder[static_cast<std::size_t>(row)]);
            }
            ReplaceRows(scripts, std::move(kept));
            continue;
        }
        // Holds through the loop: at least one row is left, so the folder's own row neither goes
        // nor moves.
        const QModelIndex parent = FolderIndex(scripts);
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows(parent, run->first, run->second);
            // A run includes its last row while erase() excludes its end, hence the + 1.
            folder.erase(folder.begin() + run->first, folder.begin() + run->second + 1);
            Reshaped();
            endRemoveRows();
        }
    }
}

// Removes the folder's own row; the rows below it go along without a signal of their own. The
// lists are cleared after beginRemoveRows(), since listeners may still read them during that call.
void CProjectTreeModel::RemoveFolder(bool scripts)
{
    const int row = FolderRow(scripts);
    beginRemoveRows(RootIndex(), row, row);
    RowsOf(scripts).clear();
    if (!scripts)
        m_groups.clear();
    Reshaped();
    endRemoveRows();
}

// Swaps a folder's rows in one layout change and keeps persistent indexes on their entries. The
// folder must hold rows before and after, since its own row is neither inserted nor removed here.
// A grouped files folder takes Regroup() instead, because its rows are groups.
void CProjectTreeModel::ReplaceRows(bool scripts, Rows rows)
{
    Rows& folder = RowsOf(scripts);
    const QPersistentModelIndex parent = FolderIndex(scripts);
    Q_EMIT layoutAboutToBeChanged({parent});
    std::unordered_map<const model::FILELIST*, int> newRows;
    newRows.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
        newRows.emplace(&*rows[row], static_cast<int>(row));
    // Read after the signal, since views and selection models may make persistent indexes in
    // answer to it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        if (index.internalPointer() != &folder) {
            after.append(index);
            continue;
        }
        // PositionOf() needs the old rows, so the mapping comes before they are replaced. If A, B,
        // C become C, A, an index on A goes from row 0 to 1 and one on B turns invalid.
        const auto found = newRows.find(&*PositionOf(index));
        after.append(found == newRows.end() ? QModelIndex() : createIndex(found->second, 0, &folder));
    }
    folder = std::move(rows);
    Reshaped();
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({parent});
}

// --- what the view chooses ------------------------------------------------------

CProjectTreeModel::Rows CProjectTreeModel::Sorted(Rows rows) const
{
    std::stable_sort(rows.begin(), rows.end(),
                     [this](app::Position a, app::Position b) { return ComesBefore(*a, *b, m_order); });
    return rows;
}

void CProjectTreeModel::SetFileOrder(FileOrder order)
{
    m_order = order;
    ApplyFileOrder();
}

// Works the order out anew from the document and signals only if it differs from what is shown, so
// a call after an edit that moved nothing leaves the views alone.
void CProjectTreeModel::ApplyFileOrder()
{
    if (m_files.empty())
        return;
    Rows rows = FilesInOrder();
    if (m_grouped) {
        // A changed device folder moves its file to another group.
        const Groups groups = MakeGroups(rows);
        const bool same = groups.size() == m_groups.size() &&
                          std::equal(groups.begin(), groups.end(), m_groups.begin(), [](const auto& a, const auto& b) {
                              // Spelling counts here, though not for the keys in MakeGroups(): a
                              // folder changed from "data" to "Data" keeps its files together but
                              // has to show its new name.
                              return a->folder == b->folder && a->rows == b->rows;
                          });
        if (!same)
            Regroup(std::move(rows), true);
    } else if (rows != m_files) {
        ReplaceRows(false, std::move(rows));
    }
}

// Reads the document instead of m_files, so entries that have no row yet are included.
CProjectTreeModel::Rows CProjectTreeModel::FilesInOrder() const
{
    Rows rows;
    rows.reserve(m_files.size());
    const auto& entries = m_document.Project().Files;
    for (auto position = entries.cbegin(); position != entries.cend(); ++position)
        if (!IsScript(*position))
            rows.push_back(position);
    return m_order == FileOrder::Project ? rows : Sorted(std::move(rows));
}

CProjectTreeModel::Groups CProjectTreeModel::MakeGroups(const Rows& files) const
{
    // Device paths differ by case only for the eye: one group holds them,
    // named as its first file spells it.
    std::map<QString, std::size_t> byName;
    Groups groups;
    for (const app::Position position : files) {
        const QString key = qtkit::ToQString(position->DestDir.str()).toCaseFolded();
        // A new key gets the index its group is about to have. For files in Data, App and data,
        // the keys "data" and "app" get 0 and 1, and the third file joins group 0, named Data.
        auto [found, added] = byName.try_emplace(key, groups.size());
        if (added) {
            groups.push_back(std::make_unique<Group>());
            groups.back()->folder = std::u16string(position->DestDir.str());
        }
        groups[found->second]->rows.push_back(position);
    }
    Groups ordered;
    ordered.reserve(groups.size());
    // The map is walked in key order, so the groups come out sorted: in that example App at row 0
    // and Data at row 1. The row stored here is the one parent() answers with.
    for (auto& [key, at] : byName) {
        groups[at]->row = static_cast<int>(ordered.size());
        ordered.push_back(std::move(groups[at]));
    }
    return ordered;
}

void CProjectTreeModel::SetGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    // Without files no row depends on the mode, so there is nothing to signal.
    if (m_files.empty())
        m_grouped = grouped;
    else
        Regroup(FilesInOrder(), grouped);
}

// Replaces the files and their groups in one layout change and moves the persistent indexes to
// where their entry or group now stands. There must be files before and after, because the scripts
// folder's row depends on that and its index is kept as it is.
void CProjectTreeModel::Regroup(Rows files, bool grouped)
{
    Q_EMIT layoutAboutToBeChanged();
    // What each kept index stood for, read while the rows are as they were.
    struct Was {
        TreeNode node;
        const model::FILELIST* entry;
        // A copy of the name, as the Group itself is destroyed when m_groups is replaced.
        std::u16string group;
    };
    const QModelIndexList before = persistentIndexList();
    std::vector<Was> was;
    was.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        const TreeNode node = NodeOf(index);
        was.push_back(
            {node, node == TreeNode::Entry ? &*PositionOf(index) : nullptr,
             node == TreeNode::Group ? m_groups[static_cast<std::size_t>(index.row())]->folder : std::u16string()});
    }
    // From here on NodeOf() and PositionOf() go by the new rows, so the old entry and group
    // indexes must not be passed to them.
    m_grouped = grouped;
    m_files = std::move(files);
    m_groups = m_grouped ? MakeGroups(m_files) : Groups();
    Reshaped();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const Was& it = was[static_cast<std::size_t>(i)];
        QModelIndex now;
        if (it.node == TreeNode::Entry) {
            const auto found = RowByEntry().find(it.entry);
            if (found != RowByEntry().end())
                now = createIndex(found->second.second, 0, found->second.first);
        } else if (it.node == TreeNode::Group) {
            // Folded like the keys in MakeGroups(), so a group is found again under another
            // spelling. If the folder is gone or grouping is now off, the index turns invalid.
            const QString folded = qtkit::ToQString(it.group).toCaseFolded();
            for (const auto& group : m_groups)
                if (qtkit::ToQString(group->folder).toCaseFolded() == folded)
                    now = createIndex(group->row, 0, &m_files);
        } else {
            now = before[i]; // the project and its folders stay where they are
        }
        after.append(now);
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void CProjectTreeModel::SetRootFont(const QFont& font)
{
    m_rootFont = font;
    RefreshRoot();
}

void CProjectTreeModel::SetMarks(const std::vector<std::pair<app::Position, QString>>& marks)
{
    std::unordered_map<const model::FILELIST*, QString> before = std::move(m_marks);
    // A moved-from map has no promised content, so it is emptied before it is filled again.
    m_marks.clear();
    for (const auto& [position, text] : marks) {
        // Several marks on one entry are joined in the order given, one to a line.
        QString& shown = m_marks[&*position];
        shown = shown.isEmpty() ? text : shown + u'\n' + text;
    }
    // The project is checked as it changes, mostly to the same marks: only
    // the rows whose marks differ are told of.
    std::vector<const model::FILELIST*> changed;
    for (const auto& [entry, text] : before)
        if (const auto now = m_marks.find(entry); now == m_marks.end() || now->second != text)
            changed.push_back(entry);
    // The loop above covered marks that went or changed; this one adds the entries that had none
    // before, so no entry is listed twice.
    for (const auto& [entry, text] : m_marks)
        if (!before.contains(entry))
            changed.push_back(entry);
    MarksChanged(changed);
}

void CProjectTreeModel::SetWarningSign(const QIcon& sign)
{
    // The pictures with the old sign are dropped first, so that the repaint asked for below draws
    // the new one.
    m_markedIcons.SetWarning(sign);
    std::vector<const model::FILELIST*> marked;
    marked.reserve(m_marks.size());
    for (const auto& [entry, text] : m_marks)
        marked.push_back(entry);
    MarksChanged(marked);
}

QString CProjectTreeModel::MarksOf(const QModelIndex& index) const
{
    if (NodeOf(index) != TreeNode::Entry)
        return {};
    const auto found = m_marks.find(&*PositionOf(index));
    return found == m_marks.end() ? QString() : found->second;
}

void CProjectTreeModel::MarksChanged(const std::vector<const model::FILELIST*>& entries)
{
    static const QList<int> kMarkRoles = {Qt::ToolTipRole, Qt::DecorationRole, Qt::AccessibleDescriptionRole};
    // Many rows at once are told of as whole folders.
    if (entries.size() > kMostRunsToldAlone) {
        // With 33 changed marks this sends one signal per folder or group instead of 33, at the
        // price of refreshing unchanged rows too.
        for (const QModelIndex& parent : EntryParents())
            Q_EMIT dataChanged(index(0, 0, parent), index(rowCount(parent) - 1, 0, parent), kMarkRoles);
        return;
    }
    // The addresses are looked up, not followed, so an entry without a row is passed over.
    const auto& shown = RowByEntry();
    for (const model::FILELIST* entry : entries)
        if (const auto found = shown.find(entry); found != shown.end()) {
            const QModelIndex row = createIndex(found->second.second, 0, found->second.first);
            Q_EMIT dataChanged(row, row, kMarkRoles);
        }
}

} // namespace views
