#pragma once
// The rows of the "Project" pane, read from the document as they are shown:
// the project, its File Info and Scripts folders, and one row per entry. A
// row of an entry holds only the entry's place in the document's list, never
// a copy of it, so a project of a hundred thousand entries costs little more
// than its list.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"
#include "views/tree/EntryIcons.h"
#include "views/tree/MarkedIcons.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QIcon>

#include <memory>
#include <string>

#include <unordered_map>
#include <utility>
#include <vector>

namespace views {

// The order the File Info folder shows its files in; the project keeps its
// own order whichever is shown.
enum class FileOrder { Project, Name, DeviceFolder, Size, Kind };

// True when the entry's name as the tree shows it, its source or its device
// path holds `text`, in any case; every entry holds the empty text.
bool EntryMatchesFilter(const model::FILELIST& entry, const QString& text);

// What a row of the tree stands for.
enum class TreeNode { None, Root, Files, Scripts, Group, Entry };

class CProjectTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CProjectTreeModel(const app::CCrateloomDoc& document, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // --- following the document ---------------------------------------------

    // Reads the whole list again (a project opened, closed or replaced).
    void Reload();
    void RefreshRoot();
    void RefreshEntry(app::Position position);
    // Entries added together, in list order. Those that end the list come
    // last in their folders; an undone delete puts each back before the next
    // entry of its folder, where it was.
    void AddEntries(const std::vector<app::Position>& positions);
    // Entries about to leave the list; a folder left empty goes with them.
    void RemoveEntries(const std::vector<app::Position>& positions);

    // --- what the view chooses ----------------------------------------------

    void SetFileOrder(FileOrder order);
    FileOrder Order() const { return m_order; }
    // Puts the files back in the chosen order after entries came or changed;
    // nothing happens when they are in it already.
    void ApplyFileOrder();
    // Shows the File Info folder's files under one row per device folder
    // (in the order of the folders' names), each group in the file order.
    void SetGrouped(bool grouped);
    bool Grouped() const { return m_grouped; }
    void SetRootFont(const QFont& font);
    // Each entry's problems, one line each: shown as its tooltip and read
    // out as its description, its icon marked with `SetWarningSign`'s sign.
    void SetMarks(const std::vector<std::pair<app::Position, QString>>& marks);
    // The style's warning sign, given again when the style changes.
    void SetWarningSign(const QIcon& sign);

    // --- finding rows -------------------------------------------------------

    TreeNode NodeOf(const QModelIndex& index) const;
    // The entry a row shows; the row must be an entry's.
    app::Position PositionOf(const QModelIndex& index) const;
    // The row of an entry, invalid when the tree shows no such entry.
    QModelIndex IndexOf(app::Position position) const;
    QModelIndex RootIndex() const;
    // The folder's row, invalid while it has no entries.
    QModelIndex FolderIndex(bool scripts) const;
    // The rows whose children are entries: the folders, or the device
    // folders' rows in place of File Info while the files are grouped.
    QModelIndexList EntryParents() const;
    // Stands for a row whatever its place: the entry's address for an entry,
    // a fixed address for the project and each folder.
    const void* IdentityOf(const QModelIndex& index) const;

private:
    using Rows = std::vector<app::Position>;
    // The files of one device folder while the files are grouped.
    struct Group {
        std::u16string folder;
        int row = 0;
        Rows rows;
    };
    using Groups = std::vector<std::unique_ptr<Group>>;

    Rows& RowsOf(bool scripts) { return scripts ? m_scripts : m_files; }
    const Rows& RowsOf(bool scripts) const { return scripts ? m_scripts : m_files; }
    int FolderRow(bool scripts) const;
    // Appends rows to a folder, making the folder with its first rows.
    void AppendRows(bool scripts, const Rows& rows);
    // Replaces a folder's rows in one layout change: every row that stays
    // keeps its selection and its current place on its entry.
    void ReplaceRows(bool scripts, Rows rows);
    void RemoveFolder(bool scripts);
    Rows Sorted(Rows rows) const;
    // Every file of the project in the chosen order.
    Rows FilesInOrder() const;
    Groups MakeGroups(const Rows& files) const;
    // Gives File Info (which has files before and after) new rows, grouped
    // or not, in one layout change that keeps every row that stays on its
    // entry or its device folder.
    void Regroup(Rows files, bool grouped);
    // Where each shown entry is (its parent's internal pointer and its row),
    // made again after a change of shape.
    using Place = std::pair<const void*, int>;
    const std::unordered_map<const model::FILELIST*, Place>& RowByEntry() const;
    void Reshaped() { m_rowsKnown = false; }
    // The problems of an entry's row, empty when it has none.
    QString MarksOf(const QModelIndex& index) const;
    // Tells the view of the marked look of each entry in `entries`.
    void MarksChanged(const std::vector<const model::FILELIST*>& entries);

    const app::CCrateloomDoc& m_document;
    bool m_hasRoot = false;
    Rows m_files;
    Rows m_scripts;
    bool m_grouped = false;
    Groups m_groups;
    FileOrder m_order = FileOrder::Project;
    QFont m_rootFont;
    std::unordered_map<const model::FILELIST*, QString> m_marks;
    mutable std::unordered_map<const model::FILELIST*, Place> m_rowByEntry;
    mutable bool m_rowsKnown = false;
    // One icon of each kind, shared by every row that shows it.
    mutable CEntryIcons m_entryIcons;
    mutable CMarkedIcons m_markedIcons;
    const QIcon m_programIcon;
    const QIcon m_folderIcon;
    // Addresses that stand for the fixed rows, and as the internal pointer
    // of an index for its parent: an entry's is its folder's rows or its
    // group, a group's the files' rows.
    const char m_rootTag = 0;
    const char m_topTag = 0;
};

} // namespace views
