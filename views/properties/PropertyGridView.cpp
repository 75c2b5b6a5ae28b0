/*
 * Shows a property model as a two-column tree, keeps editing in the value column and lets others
 * follow and end a pending edit. Requests to edit pass through the edit override, which redirects
 * them to the value column, and editors end in the closeEditor override. Both send EditingChanged,
 * after which OpenEditor tells whether a value is still pending. The caption width is fitted again
 * after resizes and model changes.
 */
#include "views/properties/PropertyGridView.h"

#include <QHeaderView>

#include <algorithm>

namespace views {

namespace {
// Both must match the column numbers that PropertyGridModel.cpp uses.
constexpr int kCaptionColumn = 0;
constexpr int kValueColumn = 1;
// The captions take at most this share of the grid; the values, what a
// person reads and edits, get the rest, even in a narrow pane.
constexpr int kMaxCaptionPercent = 45;
} // namespace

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
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // One click on a value opens its editor, as in any property grid.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The state test leaves an editor that is already open alone. The call reaches the
        // override below, so EditingChanged is sent on this path too.
        if (index.column() == kValueColumn && state() != EditingState)
            QTreeView::edit(index);
    });
}

void CPropertyGridView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    expandAll();
    // Unique connections keep a second call with the same model from fitting the column twice per
    // signal.
    if (model) {
        // Captions come and go with the project; the split follows them.
        connect(model, &QAbstractItemModel::modelReset, this, &CPropertyGridView::FitCaptionColumn,
                Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::rowsInserted, this, &CPropertyGridView::FitCaptionColumn,
                Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::dataChanged, this, &CPropertyGridView::FitCaptionColumn,
                Qt::UniqueConnection);
    }
    FitCaptionColumn();
}

void CPropertyGridView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitCaptionColumn();
}

void CPropertyGridView::FitCaptionColumn()
{
    if (!model() || header()->count() <= kValueColumn)
        return;
    const int widest = std::max(sizeHintForColumn(kCaptionColumn), header()->sectionSizeHint(kCaptionColumn));
    // In a viewport 400 wide the limit is 180: captions needing 120 get 120, those needing 250 get
    // 180. The stretched last section takes the rest.
    const int limit = viewport()->width() * kMaxCaptionPercent / 100;
    setColumnWidth(kCaptionColumn, std::min(widest, limit));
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
    // The base class goes first, so that listeners asking OpenEditor see the state after closing.
    QTreeView::closeEditor(editor, hint);
    Q_EMIT EditingChanged();
}

QWidget* CPropertyGridView::OpenEditor() const
{
    if (state() != EditingState)
        return nullptr;
    // The current index may be in the caption column, but editors sit in the value column.
    return indexWidget(currentIndex().siblingAtColumn(kValueColumn));
}

void CPropertyGridView::CommitOpenEditor()
{
    if (QWidget* editor = OpenEditor()) {
        // Committing must come before closing, which gives up the editor and the text in it.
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
