#pragma once
// The program's own help window: shows the pages of the help site installed
// with the program, so help works without a browser. One window, reused and
// never modal, with back, forward, home and a find bar (Ctrl+F).

#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace qtkit {

class CHelpWindow final : public QWidget {
    Q_OBJECT
public:
    // The one help window, made on first use.
    static CHelpWindow& Instance();
    // The window if one was made, else nullptr; for tests.
    static CHelpWindow* Existing();

    // Shows `page` (a local file) in the window and brings it to the front.
    // A page opened from a modal dialog stays usable while the dialog is up.
    void ShowPage(const QUrl& page);
    QUrl Page() const;

    void Back();
    void Forward();
    void Home();
    // Opens the find bar with its text selected.
    void ShowFindBar();
    // Finds the next (or previous) place of the find bar's text, going
    // round the page's end; false when the page does not contain it.
    bool FindNext(bool backwards = false);

    QTextBrowser& Browser() const { return *m_browser; }
    QWidget& FindBar() const { return *m_findBar; }
    QLineEdit& FindText() const { return *m_findText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHelpWindow();
    QWidget* MakeToolBar();
    QWidget* MakeFindBar();
    void OpenLink(const QUrl& link);
    void FollowModalDialog();

    QTextBrowser* m_browser;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findText = nullptr;
    QLabel* m_notFound = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QUrl m_home;
};

} // namespace qtkit
