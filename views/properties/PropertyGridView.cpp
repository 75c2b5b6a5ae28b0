#include "views/properties/PropertyGridView.h"

#include <QHeaderView>

namespace views {

namespace {
constexpr int kValueColumn = 1;
}

CPropertyGridView::CPropertyGridView(QWidget* parent) : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    header()->setStretchLastSection(true);
    // One click on a value opens its editor, as in any property grid.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == kValueColumn && state() != EditingState)
            QTreeView::edit(index);
    });
}

void CPropertyGridView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    // The header has sections only once there is a model.
    if (model)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    expandAll();
}

bool CPropertyGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const QModelIndex value = index.isValid() ? index.siblingAtColumn(kValueColumn) : index;
    const bool opened = QTreeView::edit(value, trigger, event);
    if (opened && state() == EditingState)
        Q_EMIT EditingChanged();
    return opened;
}

void CPropertyGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    Q_EMIT EditingChanged();
}

QWidget* CPropertyGridView::OpenEditor() const
{
    if (state() != EditingState)
        return nullptr;
    return indexWidget(currentIndex().siblingAtColumn(kValueColumn));
}

void CPropertyGridView::CommitOpenEditor()
{
    if (QWidget* editor = OpenEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CPropertyGridView::DiscardOpenEditor()
{
    if (QWidget* editor = OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

} // namespace views
