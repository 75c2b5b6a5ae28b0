#pragma once
// The tree of a property grid: captions on the left, values on the right,
// child items below their parent. Editing always happens in the value column,
// whichever column was clicked or is current.

#include <QTreeView>

namespace views {

class CPropertyGridView final : public QTreeView {
    Q_OBJECT
public:
    explicit CPropertyGridView(QWidget* parent);
    using QTreeView::edit;
    void setModel(QAbstractItemModel* model) override;

    // Commits the value of the editor that is open, if any, and closes it.
    void CommitOpenEditor();
    // Closes the editor that is open, if any, without committing its value.
    void DiscardOpenEditor();
    // The editor that is open on the current item, or null.
    QWidget* OpenEditor() const;
    // The tooltip of a cell: a value cut by its cell whole, else what the
    // model says (the item's description).
    QString ToolTipOf(const QModelIndex& index) const;

Q_SIGNALS:
    // An editor opened or closed: a value may be pending that Save commits.
    void EditingChanged();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void FitCaptionColumn();
    bool IsCut(const QModelIndex& index) const;
};

} // namespace views
