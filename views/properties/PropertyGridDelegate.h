#pragma once
// The in-place editors of the property grid, one per kind of item, with the
// typing rules that belong to the kind: length limits, numbers only, no
// typing in pick lists, a minus sign turned positive.

#include <QStyledItemDelegate>

#include <functional>

namespace views {

class CPropertyGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `chooseFolder` runs the browse button of folder items (the value being
    // edited in, chosen folder out, empty on cancel).
    CPropertyGridDelegate(std::function<QString(QWidget* parent, const QString& value)> chooseFolder, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QWidget* CreateLineEditor(QWidget* parent, const QModelIndex& index) const;
    QWidget* CreateChoiceEditor(QWidget* parent, const QModelIndex& index) const;
    QWidget* CreateFolderEditor(QWidget* parent, const QModelIndex& index) const;
    // Commits and closes `editor` at once, as a pick or a browse does.
    void Finish(QWidget* editor) const;

    std::function<QString(QWidget*, const QString&)> m_chooseFolder;
};

} // namespace views
