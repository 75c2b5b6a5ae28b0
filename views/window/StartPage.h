#pragma once
// What the editor area shows while no project is open: the recent projects,
// each opened with a click or Enter, and buttons to create or open one.

#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

namespace views {

class CStartPage final : public QWidget {
    Q_OBJECT
public:
    // The buttons run `newProject` and `openProject`, and show their texts.
    CStartPage(QAction& newProject, QAction& openProject, QWidget* parent = nullptr);

    // The recent projects, newest first, as the recent list holds them.
    void SetRecentProjects(const QStringList& paths);

    QListWidget& RecentList() const { return *m_recent; }
    QPushButton& NewButton() const { return *m_new; }
    QPushButton& OpenButton() const { return *m_open; }

Q_SIGNALS:
    // Sent from the event loop, after the click or key that chose it.
    void recentProjectChosen(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseCurrent();

    QListWidget* m_recent;
    QLabel* m_noRecent;
    QPushButton* m_new;
    QPushButton* m_open;
};

} // namespace views
