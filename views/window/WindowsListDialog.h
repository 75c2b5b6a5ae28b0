#pragma once
// Window > Windows list: every editor window, to bring one to the front or
// close some.

#include <QDialog>
#include <QList>
#include <QPointer>

class QListWidget;
class QMdiArea;
class QMdiSubWindow;

namespace views {

class CWindowsListDialog final : public QDialog {
    Q_OBJECT
public:
    CWindowsListDialog(QMdiArea& area, QWidget* parent);

    QListWidget& List() const { return *m_list; }
    // Brings the selected window to the front and closes the dialog.
    void ActivateSelected();
    // Closes the selected windows (each may ask about its changes).
    void CloseSelected();

private:
    void Fill();

    QMdiArea& m_area;
    QListWidget* m_list;
    QList<QPointer<QMdiSubWindow>> m_windows; // one per row
};

} // namespace views
