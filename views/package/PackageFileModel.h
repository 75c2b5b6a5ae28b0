#pragma once
// The files of an open package as a table: package order, device path, size,
// copy rule, flags and stored time. Read-only; SortRole gives each column's
// value to sort by (numbers as numbers), so a QSortFilterProxyModel on top
// sorts sizes and times the way they read.

#include "app/PackageContents.h"

#include <QAbstractTableModel>

#include <vector>

namespace views {

class CPackageFileModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Order, Path, Size, CopyRule, Flags, StoredTime, ColumnCount };
    static constexpr int SortRole = Qt::UserRole + 1;
    // The file's entry number, for extraction.
    static constexpr int EntryRole = Qt::UserRole + 2;

    explicit CPackageFileModel(QObject* parent = nullptr);

    void SetFiles(std::vector<app::PackageFile> files);
    const std::vector<app::PackageFile>& Files() const { return m_files; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant DisplayText(const app::PackageFile& file, int column, int row) const;
    QVariant SortValue(const app::PackageFile& file, int column, int row) const;

    std::vector<app::PackageFile> m_files;
};

// The copy rule of a file's flags in words ("Copy" when it has none).
QString CopyRuleText(std::uint16_t flags);
// The other flags in words, comma separated; empty when there are none.
QString FlagsText(std::uint16_t flags);
// A stored file time (100 ns units since 1601) as "yyyy-MM-dd hh:mm:ss UTC",
// the same on every machine; the raw number when it is outside the calendar.
QString StoredTimeText(std::int64_t fileTime);

} // namespace views
