/*
 * Backs a two-level property grid from one flat vector, in which child items name their parent by
 * id and each index carries its item's vector position as internal id. An edit comes in through
 * setData, which announces it with valueEdited and stores nothing; the value changes only when the
 * owner calls SetValue, whose dataChanged makes the views read it again. Stored values keep the
 * type of their kind, and display text is derived from them on each request. The vector is filled
 * in the constructor and never resized or reordered afterwards, which keeps positions held in
 * indexes valid.
 */
#include "views/properties/PropertyGridModel.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace views {

namespace {
constexpr int kCaptionColumn = 0;
constexpr int kValueColumn = 1;
} // namespace

CPropertyGridModel::CPropertyGridModel(std::vector<PropertyItemInfo> items, QObject* parent)
    : QAbstractItemModel(parent)
{
    for (PropertyItemInfo& info : items) {
        const bool readOnly = info.kind == PropertyKind::VersionRange; // made of its children
        // Starts each value as false, 0 or an empty string of the right type, so setData compares
        // like with like from the first edit. The kind is read here because the next line moves
        // `info` away.
        const QVariant empty = OfKind(info.kind, QVariant());
        m_items.push_back(Item{std::move(info), empty, readOnly});
    }
}

// Text that is no number converts to 0 without an error, which is why setData keeps typed real
// numbers away from this conversion.
QVariant CPropertyGridModel::OfKind(PropertyKind kind, const QVariant& value)
{
    // A text from a line editor becomes the kind's type here, once.
    switch (kind) {
    case PropertyKind::YesNo: return value.toBool();
    case PropertyKind::Real: return value.toDouble();
    case PropertyKind::Count: return value.toLongLong();
    default: return value.toString();
    }
}

QString CPropertyGridModel::TextOf(const Item& item)
{
    switch (item.info.kind) {
    case PropertyKind::YesNo: return qtkit::LoadText(item.value.toBool() ? res::IDS_TRUE : res::IDS_FALSE);
    // Rounds for display only: a stored 2.504 shows as "2.50" and stays 2.504.
    case PropertyKind::Real: return QString::asprintf("%0.2f", item.value.toDouble());
    case PropertyKind::Count: return QString::number(item.value.toLongLong());
    default: return item.value.toString();
    }
}

namespace {

bool IsUserText(PropertyKind kind)
{
    return kind != PropertyKind::YesNo && kind != PropertyKind::Real && kind != PropertyKind::Count;
}

} // namespace

// A value the user (or a hand-edited project) wrote, as the grid shows it.
QString CPropertyGridModel::ShownTextOf(const Item& item)
{
    // Numbers and booleans are formatted by TextOf itself, so only text of outside origin needs
    // the extra display step.
    return IsUserText(item.info.kind) ? qtkit::DisplayText(TextOf(item)) : TextOf(item);
}

// Returns -1 for an unknown id, which callers must test before indexing m_items. With duplicate
// ids the first item wins.
int CPropertyGridModel::PositionOf(int id) const
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [id](const Item& item) { return item.info.id == id; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

// Passing -1 yields the top-level items.
std::vector<int> CPropertyGridModel::ChildrenOf(int parentId) const
{
    std::vector<int> children;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].info.parentId == parentId)
            children.push_back(static_cast<int>(i));
    return children;
}

// The row counts siblings only, while the internal id is the position in the whole vector. If
// positions 2 and 3 are children of position 1, the top-level item at position 4 gets row 2, from
// siblings 0, 1 and 4.
QModelIndex CPropertyGridModel::IndexOfPosition(int position, int column) const
{
    if (position < 0)
        return {};
    const std::vector<int> siblings = ChildrenOf(m_items[static_cast<std::size_t>(position)].info.parentId);
    const auto row = std::find(siblings.begin(), siblings.end(), position) - siblings.begin();
    return createIndex(static_cast<int>(row), column, static_cast<quintptr>(position));
}

QVariant CPropertyGridModel::Value(int id) const
{
    const int position = PositionOf(id);
    return position < 0 ? QVariant() : m_items[static_cast<std::size_t>(position)].value;
}

QString CPropertyGridModel::Text(int id) const
{
    const int position = PositionOf(id);
    return position < 0 ? QString() : TextOf(m_items[static_cast<std::size_t>(position)]);
}

// Does not emit valueEdited, so the owner can call it while handling that signal without looping.
// The read-only flag is not consulted: it blocks edits from the grid, not the owner's own updates.
void CPropertyGridModel::SetValue(int id, const QVariant& value)
{
    const int position = PositionOf(id);
    if (position < 0)
        return;
    Item& item = m_items[static_cast<std::size_t>(position)];
    item.value = OfKind(item.info.kind, value);
    const QModelIndex changed = IndexOfPosition(position, kValueColumn);
    Q_EMIT dataChanged(changed, changed);
}

bool CPropertyGridModel::IsReadOnly(int id) const
{
    const int position = PositionOf(id);
    // An unknown id counts as read-only.
    return position < 0 || m_items[static_cast<std::size_t>(position)].readOnly;
}

void CPropertyGridModel::SetReadOnly(int id, bool readOnly)
{
    const int position = PositionOf(id);
    if (position < 0)
        return;
    m_items[static_cast<std::size_t>(position)].readOnly = readOnly;
    // Both columns are announced because the flag alters the value's colour and its editability.
    Q_EMIT dataChanged(IndexOfPosition(position, kCaptionColumn), IndexOfPosition(position, kValueColumn));
}

QModelIndex CPropertyGridModel::ValueIndex(int id) const
{
    return IndexOfPosition(PositionOf(id), kValueColumn);
}

int CPropertyGridModel::IdOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return m_items[static_cast<std::size_t>(index.internalId())].info.id;
}

QModelIndex CPropertyGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > kValueColumn || row < 0)
        return {};
    const int parentId = parent.isValid() ? IdOf(parent) : -1;
    const std::vector<int> children = ChildrenOf(parentId);
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

// The parent index is in the caption column whichever column the child is in, matching rowCount,
// which reports children under that column only.
QModelIndex CPropertyGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int parentId = m_items[static_cast<std::size_t>(child.internalId())].info.parentId;
    return parentId < 0 ? QModelIndex() : IndexOfPosition(PositionOf(parentId), kCaptionColumn);
}

int CPropertyGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != kCaptionColumn)
        return 0;
    return static_cast<int>(ChildrenOf(parent.isValid() ? IdOf(parent) : -1).size());
}

int CPropertyGridModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant CPropertyGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Item& item = m_items[static_cast<std::size_t>(index.internalId())];
    switch (role) {
    case Qt::DisplayRole: return index.column() == kCaptionColumn ? item.info.caption : ShownTextOf(item);
    // The typed value, without display formatting; the delegate asks for DisplayRole instead when
    // it fills a number editor.
    case Qt::EditRole: return index.column() == kCaptionColumn ? QVariant(item.info.caption) : item.value;
    case Qt::AccessibleTextRole:
        // The value cell repeats the caption so that its accessible text makes sense when read
        // alone.
        return index.column() == kCaptionColumn
                   ? item.info.caption
                   : item.info.caption + QStringLiteral(": ") +
                         qtkit::ToQString(platform::VisibleText(qtkit::ToU16(TextOf(item))));
    case Qt::ForegroundRole:
        if (item.readOnly && index.column() == kValueColumn)
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::ToolTipRole:
    case DescriptionRole: return item.info.description;
    case KindRole: return static_cast<int>(item.info.kind);
    case MaxLengthRole: return item.info.maxLength;
    case ChoicesRole: return item.info.choices;
    case IdRole: return item.info.id;
    default: return {};
    }
}

QVariant CPropertyGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return qtkit::LoadText(section == kCaptionColumn ? res::IDS_GRID_PROPERTY : res::IDS_GRID_VALUE);
}

Qt::ItemFlags CPropertyGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Read-only items stay enabled, so the keyboard reaches them and their
    // description can be read; their value is shown greyed out instead.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // setData tests this same flag, so a read-only item also refuses writes that bypass an editor.
    if (index.column() == kValueColumn && !m_items[static_cast<std::size_t>(index.internalId())].readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// True means the edit was accepted for handling, not stored: until the owner calls SetValue, the
// grid keeps showing the old value.
bool CPropertyGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != kValueColumn || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Only a change counts as a commit: leaving an editor untouched must not
    // mark the project modified.
    const Item& item = m_items[static_cast<std::size_t>(index.internalId())];
    if (item.info.kind == PropertyKind::Real && value.typeId() == QMetaType::QString) {
        // A typed real number goes to the owner as it was typed: the owner
        // reads it by its own rule and refuses, with a message, what is not
        // one, where a conversion here would turn "1,5" or "abc" into 0.
        if (value.toString() != TextOf(item))
            Q_EMIT valueEdited(IdOf(index), value);
        return true;
    }
    const QVariant typed = OfKind(item.info.kind, value);
    // Compares after conversion, so typing "007" over a count of 7 is no change.
    if (typed != item.value)
        Q_EMIT valueEdited(IdOf(index), typed);
    return true;
}

} // namespace views
