/*
 * Presents the files of a package as a flat, read-only table. SetFiles replaces the whole list;
 * data then looks up the row and answers by role, with readable text for display and plain values
 * for sorting. The free functions turn a file's flags and stored time into the words of their
 * columns.
 */
#include "views/package/PackageFileModel.h"

#include "model/Project.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QDateTime>
#include <QTimeZone>

namespace views {

namespace {

QString Text(unsigned id)
{
    return qtkit::ToQString(res::LoadString(id));
}

QString DevicePath(const app::PackageFile& file)
{
    return qtkit::ToQString(file.name);
}

} // namespace

QString CopyRuleText(std::uint16_t flags)
{
    // The extractor's order of precedence: a file that is there already is
    // kept by "copy if not exist" before anything else is asked.
    if ((flags & model::FL_COPY_IF_NOT_EXIST) != 0)
        return Text(res::IDS_PKG_RULE_COPY_IF_NOT_EXIST);
    // Tested before FL_FORCE_COPY, so a file that has both bits shows this rule.
    if ((flags & model::FL_REPLACE_IF_OLDER) != 0)
        return Text(res::IDS_PKG_RULE_REPLACE_IF_OLDER);
    if ((flags & model::FL_FORCE_COPY) != 0)
        return Text(res::IDS_PKG_RULE_FORCE_COPY);
    return Text(res::IDS_PKG_RULE_COPY);
}

QString FlagsText(std::uint16_t flags)
{
    struct Word {
        std::uint16_t bit;
        unsigned text;
    };
    static const Word kWords[] = {
        {model::FL_NO_UNINSTALL, res::IDS_PKG_FLAG_NO_UNINSTALL},
        {model::FL_AUTO_EXECUTE, res::IDS_PKG_FLAG_AUTO_EXECUTE},
        {model::FL_WAIT, res::IDS_PKG_FLAG_WAIT},
        {model::FL_RESERVED_40, res::IDS_PKG_FLAG_RESERVED},
        {model::FL_USER_UNINSTALL, res::IDS_PKG_FLAG_USER_UNINSTALL},
        {model::FL_SCRIPT, res::IDS_PKG_FLAG_SCRIPT},
    };
    // These bits have a column of their own through CopyRuleText, so they are left out of the
    // words here.
    constexpr std::uint16_t kCopyRules =
        model::FL_FORCE_COPY | model::FL_COPY_IF_NOT_EXIST | model::FL_REPLACE_IF_OLDER;
    QStringList words;
    auto rest = static_cast<std::uint16_t>(flags & ~kCopyRules);
    for (const Word& word : kWords) {
        if ((flags & word.bit) == 0)
            continue;
        words << Text(word.text);
        rest = static_cast<std::uint16_t>(rest & ~word.bit);
    }
    // Bits without a word are still shown, together as one hexadecimal number: a rest of 26 gives
    // "0x1a".
    if (rest != 0)
        words << QStringLiteral("0x%1").arg(rest, 0, 16);
    return words.join(QStringLiteral(", "));
}

QString StoredTimeText(std::int64_t fileTime)
{
    constexpr std::int64_t kTicksPerMillisecond = 10'000;
    // The Unix epoch counted in 100-nanosecond ticks since 1601. A stored time of
    // 116444736010000000 is 10000000 ticks later, which is 1000 milliseconds, and shows as
    // 1970-01-01 00:00:01 UTC.
    constexpr std::int64_t kUnixEpoch = 116444736000000000LL;
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch((fileTime - kUnixEpoch) / kTicksPerMillisecond, QTimeZone::utc());
    // A value that gives no usable date is shown as its raw number, so the user still sees what is
    // stored. Years past 9999 would not fit the four-digit pattern.
    if (fileTime < 0 || !when.isValid() || when.date().year() > 9999)
        return QString::number(fileTime);
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" UTC");
}

CPackageFileModel::CPackageFileModel(QObject* parent) : QAbstractTableModel(parent) {}

void CPackageFileModel::SetFiles(std::vector<app::PackageFile> files)
{
    // The list may change only between these two calls: they tell attached views to drop the
    // indexes and row counts they hold.
    beginResetModel();
    m_files = std::move(files);
    endResetModel();
}

int CPackageFileModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

int CPackageFileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CPackageFileModel::data(const QModelIndex& index, int role) const
{
    // Guards the vector access below; an unknown column needs no check, as DisplayText and
    // SortValue answer it with an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const app::PackageFile& file = m_files[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return DisplayText(file, index.column(), index.row());
    case SortRole: return SortValue(file, index.column(), index.row());
    // The same for every column, so any cell of a row leads to its entry.
    case EntryRole: return file.entryNumber;
    case Qt::TextAlignmentRole:
        if (index.column() == Order || index.column() == Size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant CPackageFileModel::DisplayText(const app::PackageFile& file, int column, int row) const
{
    switch (column) {
    // Counted from 1 for the reader, while SortValue uses the row itself.
    case Order: return row + 1;
    case Path: return DevicePath(file);
    case Size: return QString::number(file.size);
    case CopyRule: return CopyRuleText(file.flags);
    case Flags: return FlagsText(file.flags);
    case StoredTime: return file.storedTime ? StoredTimeText(*file.storedTime) : QString();
    default: return {};
    }
}

QVariant CPackageFileModel::SortValue(const app::PackageFile& file, int column, int row) const
{
    switch (column) {
    case Order: return row;
    // Sorted as a number: as text, "1000" would come before "900".
    case Size: return QVariant::fromValue<qulonglong>(file.size);
    // A file without a stored time gets -1 and so sorts before those with a time of 0 or later.
    case StoredTime: return QVariant::fromValue<qlonglong>(file.storedTime.value_or(-1));
    default: return DisplayText(file, column, row);
    }
}

QVariant CPackageFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Indexed by column number, so the titles must stay in the order of the column constants.
    static const unsigned kTitles[ColumnCount] = {
        res::IDS_PKG_COLUMN_ORDER,     res::IDS_PKG_COLUMN_PATH,  res::IDS_PKG_COLUMN_SIZE,
        res::IDS_PKG_COLUMN_COPY_RULE, res::IDS_PKG_COLUMN_FLAGS, res::IDS_PKG_COLUMN_STORED_TIME,
    };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return Text(kTitles[section]);
}

} // namespace views
