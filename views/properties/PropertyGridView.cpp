/*
 * Drives a two-column grid that sends edit requests to the value column, keeps the caption column
 * fitted and shows a cut value whole in its tooltip. Clicks, keys and code that ask for an editor
 * pass through the edit() override, which redirects them; closeEditor() is the other end, and both
 * emit EditingChanged so that a listener can ask OpenEditor() what is open now. The open editor is
 * not stored but derived from the view's state and current index. FitCaptionColumn() runs after a
 * new model, a model change and a resize.
 */
#include "views/properties/PropertyGridView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace views {

namespace {
constexpr int kCaptionColumn = 0;
constexpr int kValueColumn = 1;
// The captions take at most this share of the grid; the values, what a
// person reads and edits, get the rest, even in a narrow pane.
constexpr int kMaxCaptionPercent = 60;
} // namespace

CPropertyGridView::CPropertyGridView(QWidget* parent) : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    // Lets the view measure one row and use its height for the rest, so a delegate must not make
    // single rows taller.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // One click on a value opens its editor, as in any property grid.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The base edit(index) ends in the override below. With an editor open already the request
        // could only fail, so it is not made.
        if (index.column() == kValueColumn && state() != EditingState)
            QTreeView::edit(index);
    });
}

void CPropertyGridView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    expandAll();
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

// Gives the captions what they need up to the limit; the stretched last section takes the rest. In
// a viewport 300 wide the limit is 180: captions that need 220 get 180 and leave 120, captions
// that need 100 get 100 and leave 200.
void CPropertyGridView::FitCaptionColumn()
{
    if (!model() || header()->count() <= kValueColumn)
        return;
    const int widest = std::max(sizeHintForColumn(kCaptionColumn), header()->sectionSizeHint(kCaptionColumn));
    const int limit = viewport()->width() * kMaxCaptionPercent / 100;
    setColumnWidth(kCaptionColumn, std::min(widest, limit));
}

bool CPropertyGridView::IsCut(const QModelIndex& index) const
{
    if (index.column() != kValueColumn)
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // What the delegate asks for is what the cell would need to show it all.
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

QString CPropertyGridView::ToolTipOf(const QModelIndex& index) const
{
    if (IsCut(index))
        return index.data(Qt::DisplayRole).toString();
    return index.data(Qt::ToolTipRole).toString();
}

bool CPropertyGridView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? ToolTipOf(index) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // As rich text, which the tooltip wraps; a long value stays one line otherwise.
    QToolTip::showText(help->globalPos(), QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"), this,
                       visualRect(index));
    return true;
}

bool CPropertyGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const QModelIndex value = index.isValid() ? index.siblingAtColumn(kValueColumn) : index;
    const bool opened = QTreeView::edit(value, trigger, event);
    // The base also returns true when the delegate used up the event or the editor is to open
    // after a delay, so it takes the state to tell that one is open now.
    if (opened && state() == EditingState)
        Q_EMIT EditingChanged();
    return opened;
}

void CPropertyGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base goes first, so listeners see the state after closing; a hint to edit the next item
    // may have opened another editor by then.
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
        // Committing reads the value out of the editor, so it has to come before closing.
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
