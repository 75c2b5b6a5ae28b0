#pragma once
// The places of the workspace panes: the default layout, and the layout
// saved when a project closes ("EditorLayout2.0") and restored when the next
// one opens. "Problems" is hidden until asked for; the first time it shows
// it takes half of the bottom row beside "Output", and from then on keeps
// wherever the user puts it.

#include <QByteArray>

class QDockWidget;
class QMainWindow;

namespace views {

class CPaneLayout final {
public:
    CPaneLayout(QMainWindow& window, QDockWidget& project, QDockWidget& properties, QDockWidget& output,
                QDockWidget& problems);

    // "Output" at the bottom, 250 high; "Project" at the left, 250 wide and
    // half the work area high; "Project Properties" below it, the same size;
    // "Problems" hidden, at the right of "Output".
    void BuildDefault();
    // Shows a pane, in front of any it shares a tab row with.
    void Show(QDockWidget& pane);
    QByteArray Save() const;
    // Restores a saved layout; on a damaged one builds the default and
    // returns false.
    bool Restore(const QByteArray& layout);
    // Without a project the panes are not shown.
    void HideAll();

    // Half the height of the desktop's work area, or 384 when unknown.
    static int HalfWorkAreaHeight();

private:
    // Splits the bottom row evenly between "Output" and "Problems" when the
    // two stand side by side in it.
    void ShareBottomRow();

    QMainWindow& m_window;
    QDockWidget& m_project;
    QDockWidget& m_properties;
    QDockWidget& m_output;
    QDockWidget& m_problems;
    // True once "Problems" has been shown in this layout: its place is the
    // user's from then on.
    bool m_problemsPlaced = false;
};

} // namespace views
