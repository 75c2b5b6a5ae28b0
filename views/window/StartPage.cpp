#include "views/window/StartPage.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using qtkit::LoadText;

namespace views {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kColumnWidth = 520;

QString PlainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QPushButton* MakeButton(QAction& action, QWidget* parent)
{
    auto* button = new QPushButton(action.icon(), action.text(), parent);
    button->setAccessibleName(PlainText(action.text()));
    QObject::connect(button, &QPushButton::clicked, &action, &QAction::trigger);
    return button;
}

// The project's file name first, where a person looks for it, then its folder.
QString RecentItemText(const QString& path)
{
    const QFileInfo file(path);
    return QStringLiteral("%1 \u2014 %2")
        .arg(qtkit::DisplayText(file.fileName()), qtkit::DisplayText(QDir::toNativeSeparators(file.absolutePath())));
}

} // namespace

CStartPage::CStartPage(QAction& newProject, QAction& openProject, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartPage"));
    setAccessibleName(LoadText(res::IDS_START_PAGE));

    auto* heading = new QLabel(qtkit::ToQString(res::DocumentStringPart(res::DOC_WINDOW_TITLE)), this);
    QFont large = heading->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    heading->setFont(large);

    auto* recentLabel = new QLabel(LoadText(res::IDS_START_RECENT), this);
    m_recent = new QListWidget(this);
    m_recent->setObjectName(QStringLiteral("RecentProjects"));
    m_recent->setAccessibleName(PlainText(recentLabel->text()).remove(QLatin1Char(':')));
    recentLabel->setBuddy(m_recent);
    m_recent->installEventFilter(this);
    // A long path is shortened in its middle (the tooltip holds it whole):
    // a scroll bar would take the room of the rows the list is sized for.
    m_recent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_recent->setTextElideMode(Qt::ElideMiddle);
    // A click opens the project at once, as a link on a start page does.
    connect(m_recent, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_recent->setCurrentItem(item);
        ChooseCurrent();
    });
    m_noRecent = new QLabel(LoadText(res::IDS_START_NO_RECENT), this);

    m_new = MakeButton(newProject, this);
    m_new->setObjectName(QStringLiteral("StartNewProject"));
    m_open = MakeButton(openProject, this);
    m_open->setObjectName(QStringLiteral("StartOpenProject"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_open);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout;
    column->addWidget(heading);
    column->addSpacing(heading->fontMetrics().height());
    column->addWidget(recentLabel);
    column->addWidget(m_recent);
    column->addWidget(m_noRecent);
    column->addLayout(buttons);
    column->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->addStretch(1);
    page->addLayout(column, 0);
    page->addStretch(1);
    m_recent->setMinimumWidth(kColumnWidth);

    setTabOrder(m_recent, m_new);
    setTabOrder(m_new, m_open);
    setFocusProxy(m_recent);
    SetRecentProjects({});
}

void CStartPage::SetRecentProjects(const QStringList& paths)
{
    m_recent->clear();
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(RecentItemText(path), m_recent);
        item->setData(Qt::AccessibleTextRole, qtkit::SpokenText(item->text()));
        item->setData(kPathRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
    if (!paths.isEmpty())
        m_recent->setCurrentRow(0);
    // As tall as the list, so the buttons stay close below it.
    const int frame = 2 * m_recent->frameWidth();
    m_recent->setFixedHeight(frame + m_recent->sizeHintForRow(0) * std::max<int>(1, static_cast<int>(paths.size())));
    // An empty list would only be one more stop for the Tab key.
    m_recent->setVisible(!paths.isEmpty());
    m_noRecent->setVisible(paths.isEmpty());
    setFocusProxy(paths.isEmpty() ? static_cast<QWidget*>(m_new) : m_recent);
}

bool CStartPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_recent && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CStartPage::ChooseCurrent()
{
    const QListWidgetItem* item = m_recent->currentItem();
    if (!item)
        return;
    // Opening a project refills this list, and a message may wait for the
    // user: both happen once the list has finished with its own event.
    QMetaObject::invokeMethod(
        this, [this, path = item->data(kPathRole).toString()] { Q_EMIT recentProjectChosen(path); },
        Qt::QueuedConnection);
}

} // namespace views
