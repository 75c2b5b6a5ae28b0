/*
 * Ties a line edit to the project tree, its text changes going to SetFilter and the tree's
 * FilterRequested bringing the focus back, and stacks the two in one pane.
 */
#include "views/tree/TreeFilterBox.h"

#include "qtkit/QtText.h"
#include "views/tree/ProjectTreeView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace views {

CTreeFilterBox::CTreeFilterBox(CProjectTreeView& tree, QWidget* parent) : QLineEdit(parent), m_tree(tree)
{
    setObjectName(QStringLiteral("TreeFilter"));
    setAccessibleName(qtkit::LoadText(res::IDS_TREE_FILTER));
    setPlaceholderText(qtkit::LoadText(res::IDS_TREE_FILTER));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, &m_tree, &CProjectTreeView::SetFilter);
    connect(&m_tree, &CProjectTreeView::FilterRequested, this, [this] {
        setFocus(Qt::ShortcutFocusReason);
        selectAll();
    });
}

bool CTreeFilterBox::event(QEvent* event)
{
    // Escape belongs to the box while it has the focus, before the main
    // window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // An accepted ShortcutOverride makes Qt send the key as an ordinary key press, so Escape
        // reaches keyPressEvent instead of a shortcut.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CTreeFilterBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Clearing emits textChanged, so SetFilter gets an empty text and the tree shows every
        // entry again.
        clear();
        m_tree.setFocus(Qt::OtherFocusReason);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QWidget* MakeFilteredTree(CProjectTreeView& tree, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new CTreeFilterBox(tree, pane));
    // The layout makes the tree a child of the pane, which owns it from here on.
    layout->addWidget(&tree, 1);
    pane->setFocusProxy(&tree);
    return pane;
}

} // namespace views
