#pragma once
// The places of the three workspace panes: the default layout, and the
// layout saved when a project closes ("EditorLayout2.0") and restored when
// the next one opens.

#include <QByteArray>

class QDockWidget;
class QMainWindow;

namespace views {

class CPaneLayout final {
public:
    CPaneLayout(QMainWindow& window, QDockWidget& project, QDockWidget& properties, QDockWidget& output);

    // "Output" at the bottom, 250 high; "Project" at the left, 250 wide and
    // half the work area high; "Project Properties" below it, the same size.
    void BuildDefault();
    QByteArray Save() const;
    // Restores a saved layout; on a damaged one builds the default and
    // returns false.
    bool Restore(const QByteArray& layout);
    // Without a project the panes are not shown.
    void HideAll();

    // Half the height of the desktop's work area, or 384 when unknown.
    static int HalfWorkAreaHeight();

private:
    QMainWindow& m_window;
    QDockWidget& m_project;
    QDockWidget& m_properties;
    QDockWidget& m_output;
};

} // namespace views
