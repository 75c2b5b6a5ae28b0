#pragma once
// View > Toolbars > Customize: the commands grouped by their menus, with
// "All Commands", "Built-in Menus" and "New Menu", put on or taken off the
// toolbars (and into menus of the user's own). Every change shows at once.

#include "views/window/CommandBars.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QListWidget;

namespace views {

class CCustomizeDialog final : public QDialog {
    Q_OBJECT
public:
    CCustomizeDialog(CCommandBars& bars, std::function<QAction*(int)> actionFor, QWidget* parent);

    QListWidget& Categories() const { return *m_categories; }
    QListWidget& CommandList() const { return *m_commands; }
    QComboBox& Targets() const { return *m_targets; }
    QListWidget& TargetItems() const { return *m_targetItems; }

    // The buttons' work, also for the keyboard and for tests.
    void AddSelected();
    void RemoveSelected();
    void AddSeparator();
    void MoveSelected(int step);
    void Reset();

private:
    void FillCategories();
    void FillCommands();
    void FillTargets();
    void FillTargetItems();
    void Apply(const BarContents& contents);
    QString ItemText(const BarItem& item) const;
    QList<BarItem>* TargetList(BarContents& contents) const;
    static void PruneOwnMenus(BarContents& contents);

    CCommandBars& m_bars;
    std::function<QAction*(int)> m_actionFor;
    QListWidget* m_categories;
    QListWidget* m_commands;
    QComboBox* m_targets;
    QListWidget* m_targetItems;
    QList<BarItem> m_shownCommands; // one per row of the command list
};

} // namespace views
