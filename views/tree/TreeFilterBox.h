#pragma once
// The filter box above the project tree, and the pane that holds the two.

#include <QLineEdit>

namespace views {

class CProjectTreeView;

// Filters the tree as the text changes. Ctrl+F in the tree comes here;
// Escape clears the text and gives the keyboard back to the tree.
class CTreeFilterBox final : public QLineEdit {
    Q_OBJECT
public:
    CTreeFilterBox(CProjectTreeView& tree, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CProjectTreeView& m_tree;
};

// The filter box above the tree, in one widget whose focus goes to the tree.
QWidget* MakeFilteredTree(CProjectTreeView& tree, QWidget* parent);

} // namespace views
