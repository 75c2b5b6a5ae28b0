#include "views/tree/ProjectTreeModel.h"

#include "model/FileKinds.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "views/tree/ProjectImages.h"

#include <algorithm>
#include <iterator>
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

} // namespace

bool EntryMatchesFilter(const model::FILELIST& entry, const QString& text)
{
    if (text.isEmpty())
        return true;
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
    return scripts && !m_files.empty() ? 1 : 0;
}

QModelIndex CProjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    switch (NodeOf(parent)) {
    case TreeNode::None: return m_hasRoot && row == 0 ? createIndex(0, 0, &m_topTag) : QModelIndex();
    case TreeNode::Root: return row < rowCount(parent) ? createIndex(row, 0, &m_rootTag) : QModelIndex();
    case TreeNode::Files:
    case TreeNode::Scripts: {
        const Rows& rows = RowsOf(NodeOf(parent) == TreeNode::Scripts);
        return row < static_cast<int>(rows.size()) ? createIndex(row, 0, &rows) : QModelIndex();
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
    return FolderIndex(parentTag == &m_scripts);
}

int CProjectTreeModel::rowCount(const QModelIndex& parent) const
{
    switch (NodeOf(parent)) {
    case TreeNode::None: return m_hasRoot ? 1 : 0;
    case TreeNode::Root: return (m_files.empty() ? 0 : 1) + (m_scripts.empty() ? 0 : 1);
    case TreeNode::Files: return static_cast<int>(m_files.size());
    case TreeNode::Scripts: return static_cast<int>(m_scripts.size());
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
    const auto shown = [&] {
        switch (node) {
        case TreeNode::Root: return qtkit::DisplayText(m_document.Project().Name.str());
        case TreeNode::Files: return qtkit::LoadText(res::IDS_TREE_FILES_FOLDER);
        case TreeNode::Scripts: return qtkit::LoadText(res::IDS_TREE_SCRIPTS_FOLDER);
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
        if (node == TreeNode::Entry)
            return m_entryIcons.IconOf(*PositionOf(index));
        return node == TreeNode::Root ? m_programIcon : m_folderIcon;
    case Qt::FontRole: return node == TreeNode::Root ? QVariant(m_rootFont) : QVariant();
    case Qt::ToolTipRole:
        if (node == TreeNode::Entry)
            if (const auto found = m_marks.find(&*PositionOf(index)); found != m_marks.end())
                return found->second;
        return {};
    default: return {};
    }
}

TreeNode CProjectTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return TreeNode::None;
    const void* parentTag = index.internalPointer();
    if (parentTag == &m_topTag)
        return TreeNode::Root;
    if (parentTag == &m_rootTag)
        return index.row() == FolderRow(true) && !m_scripts.empty() ? TreeNode::Scripts : TreeNode::Files;
    return TreeNode::Entry;
}

app::Position CProjectTreeModel::PositionOf(const QModelIndex& index) const
{
    return static_cast<const Rows*>(index.internalPointer())->at(static_cast<std::size_t>(index.row()));
}

QModelIndex CProjectTreeModel::IndexOf(app::Position position) const
{
    const auto& rows = RowByEntry();
    const auto found = rows.find(&*position);
    if (found == rows.end())
        return {};
    const bool scripts = found->second < 0;
    return createIndex(scripts ? -found->second - 1 : found->second, 0, &RowsOf(scripts));
}

QModelIndex CProjectTreeModel::RootIndex() const
{
    return m_hasRoot ? createIndex(0, 0, &m_topTag) : QModelIndex();
}

QModelIndex CProjectTreeModel::FolderIndex(bool scripts) const
{
    return RowsOf(scripts).empty() ? QModelIndex() : createIndex(FolderRow(scripts), 0, &m_rootTag);
}

const void* CProjectTreeModel::IdentityOf(const QModelIndex& index) const
{
    switch (NodeOf(index)) {
    case TreeNode::None: return nullptr;
    case TreeNode::Root: return &m_topTag;
    case TreeNode::Files: return &m_files;
    case TreeNode::Scripts: return &m_scripts;
    case TreeNode::Entry: break;
    }
    return &*PositionOf(index);
}

// The files' rows count up from 0, the scripts' down from -1.
const std::unordered_map<const model::FILELIST*, int>& CProjectTreeModel::RowByEntry() const
{
    if (!m_rowsKnown) {
        m_rowByEntry.clear();
        m_rowByEntry.reserve(m_files.size() + m_scripts.size());
        for (std::size_t row = 0; row < m_files.size(); ++row)
            m_rowByEntry.emplace(&*m_files[row], static_cast<int>(row));
        for (std::size_t row = 0; row < m_scripts.size(); ++row)
            m_rowByEntry.emplace(&*m_scripts[row], -static_cast<int>(row) - 1);
        m_rowsKnown = true;
    }
    return m_rowByEntry;
}

// --- following the document ---------------------------------------------------

void CProjectTreeModel::Reload()
{
    beginResetModel();
    m_files.clear();
    m_scripts.clear();
    m_marks.clear();
    m_hasRoot = m_document.HasProject();
    if (m_hasRoot) {
        const auto& entries = m_document.Project().Files;
        for (auto position = entries.cbegin(); position != entries.cend(); ++position)
            RowsOf(IsScript(*position)).push_back(position);
        if (m_order != FileOrder::Project)
            m_files = Sorted(std::move(m_files));
    }
    Reshaped();
    endResetModel();
}

void CProjectTreeModel::RefreshRoot()
{
    if (const QModelIndex root = RootIndex(); root.isValid())
        Q_EMIT dataChanged(root, root);
}

void CProjectTreeModel::RefreshEntry(app::Position position)
{
    if (const QModelIndex row = IndexOf(position); row.isValid())
        Q_EMIT dataChanged(row, row);
}

void CProjectTreeModel::AddEntries(const std::vector<app::Position>& positions)
{
    if (!m_hasRoot || positions.empty())
        return;
    const auto& entries = m_document.Project().Files;
    // A batch that ends the list (an added folder) comes last in its folders.
    bool endsTheList = true;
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
        if (endsTheList || RowsOf(scripts).empty()) {
            AppendRows(scripts, added);
        } else if (added.size() == 1) {
            // Before the next entry of its folder that is shown already.
            const auto& shown = RowByEntry();
            int row = static_cast<int>(RowsOf(scripts).size());
            for (auto later = std::next(added.front()); later != entries.cend(); ++later)
                if (const auto found = shown.find(&*later); found != shown.end() && IsScript(*later) == scripts) {
                    row = scripts ? -found->second - 1 : found->second;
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
        const int row = FolderRow(scripts);
        beginInsertRows(RootIndex(), row, row);
        folder = rows;
    } else {
        const int first = static_cast<int>(folder.size());
        beginInsertRows(FolderIndex(scripts), first, first + static_cast<int>(rows.size()) - 1);
        folder.insert(folder.end(), rows.begin(), rows.end());
    }
    Reshaped();
    endInsertRows();
}

void CProjectTreeModel::RemoveEntries(const std::vector<app::Position>& positions)
{
    if (!m_hasRoot)
        return;
    std::vector<int> rowsOf[2];
    const auto& shown = RowByEntry();
    for (const app::Position position : positions) {
        m_marks.erase(&*position);
        if (const auto found = shown.find(&*position); found != shown.end())
            (found->second < 0 ? rowsOf[1] : rowsOf[0])
                .push_back(found->second < 0 ? -found->second - 1 : found->second);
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
        std::sort(rows.begin(), rows.end());
        // Runs of neighbouring rows, the last first so the earlier keep
        // their numbers.
        std::vector<std::pair<int, int>> runs;
        for (const int row : rows) {
            if (!runs.empty() && runs.back().second + 1 == row)
                runs.back().second = row;
            else
                runs.emplace_back(row, row);
        }
        if (runs.size() > kMostRunsToldAlone) {
            Rows kept;
            kept.reserve(folder.size() - rows.size());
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
        const QModelIndex parent = FolderIndex(scripts);
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows(parent, run->first, run->second);
            folder.erase(folder.begin() + run->first, folder.begin() + run->second + 1);
            Reshaped();
            endRemoveRows();
        }
    }
}

void CProjectTreeModel::RemoveFolder(bool scripts)
{
    const int row = FolderRow(scripts);
    beginRemoveRows(RootIndex(), row, row);
    RowsOf(scripts).clear();
    Reshaped();
    endRemoveRows();
}

void CProjectTreeModel::ReplaceRows(bool scripts, Rows rows)
{
    Rows& folder = RowsOf(scripts);
    const QPersistentModelIndex parent = FolderIndex(scripts);
    Q_EMIT layoutAboutToBeChanged({parent});
    std::unordered_map<const model::FILELIST*, int> newRows;
    newRows.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
        newRows.emplace(&*rows[row], static_cast<int>(row));
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        if (index.internalPointer() != &folder) {
            after.append(index);
            continue;
        }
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

void CProjectTreeModel::ApplyFileOrder()
{
    if (m_files.empty())
        return;
    Rows rows;
    rows.reserve(m_files.size());
    const auto& entries = m_document.Project().Files;
    for (auto position = entries.cbegin(); position != entries.cend(); ++position)
        if (!IsScript(*position))
            rows.push_back(position);
    if (m_order != FileOrder::Project)
        rows = Sorted(std::move(rows));
    if (rows != m_files)
        ReplaceRows(false, std::move(rows));
}

void CProjectTreeModel::SetRootFont(const QFont& font)
{
    m_rootFont = font;
    RefreshRoot();
}

void CProjectTreeModel::SetMarks(const std::vector<std::pair<app::Position, QString>>& marks)
{
    m_marks.clear();
    for (const auto& [position, text] : marks) {
        QString& shown = m_marks[&*position];
        shown = shown.isEmpty() ? text : shown + u'\n' + text;
    }
    for (const bool scripts : {false, true})
        if (const QModelIndex folder = FolderIndex(scripts); folder.isValid())
            Q_EMIT dataChanged(index(0, 0, folder), index(rowCount(folder) - 1, 0, folder), {Qt::ToolTipRole});
}

} // namespace views
