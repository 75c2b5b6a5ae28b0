#pragma once
// The items of a property grid: a caption, a description and a value per
// item, an editing kind, read-only items and child items. Column 0 shows the
// captions, column 1 the values. Each value is kept in the type of its kind
// (bool, double, qlonglong or QString) and shown as text made from it, so no
// owner ever reads a value back from its display text. An edited value is not
// stored here: the model hands it to its owner (valueEdited), which applies
// its rules and stores the outcome with SetValue.

#include <QAbstractItemModel>
#include <QStringList>

#include <vector>

namespace views {

enum class PropertyKind {
    Text,         // free text, limited to maxLength characters
    Folder,       // text with a browse button
    Choice,       // one of `choices`, no typing
    YesNo,        // a bool, shown as "True" or "False"
    Real,         // a non-negative double, shown with two decimals
    Count,        // a qlonglong; a minus sign typed turns it positive
    VersionRange, // read-only text made of its two children
    Version,      // an OS version part: digits and points
};

struct PropertyItemInfo {
    int id = 0;
    PropertyKind kind = PropertyKind::Text;
    QString caption;
    QString description;
    int maxLength = 32767;
    QStringList choices;
    int parentId = -1; // the id of the parent item, or -1 at the top
};

class CPropertyGridModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, MaxLengthRole, ChoicesRole, DescriptionRole, IdRole };

    explicit CPropertyGridModel(std::vector<PropertyItemInfo> items, QObject* parent);

    // The item's value in the type of its kind.
    QVariant Value(int id) const;
    // The value as the grid shows it.
    QString Text(int id) const;
    // Stores `value` converted to the type of the item's kind.
    void SetValue(int id, const QVariant& value);
    bool IsReadOnly(int id) const;
    void SetReadOnly(int id, bool readOnly);
    QModelIndex ValueIndex(int id) const;
    int IdOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // The user committed `value` (in the type of the item's kind) for item `id`.
    void valueEdited(int id, const QVariant& value);

private:
    struct Item {
        PropertyItemInfo info;
        QVariant value;
        bool readOnly = false;
    };
    static QVariant OfKind(PropertyKind kind, const QVariant& value);
    static QString TextOf(const Item& item);
    static QString ShownTextOf(const Item& item);
    // Positions in m_items of the children of `parentId`, in order.
    std::vector<int> ChildrenOf(int parentId) const;
    int PositionOf(int id) const;
    QModelIndex IndexOfPosition(int position, int column) const;

    std::vector<Item> m_items;
};

} // namespace views
