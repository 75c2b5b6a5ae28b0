/*
 * Shows local help pages in one reused window of its own. ShowPage is the way in: it ties the
 * window to a modal dialog if one is up, works out the home page from the page's folder and loads
 * the page. Clicked links come back through OpenLink, which keeps local files in the browser and
 * gives other addresses to OpenWebPage. The tool bar, find bar and shortcuts drive the same
 * browser, whose signals keep the title and the Back and Forward buttons up to date. The geometry
 * is stored on closing and at program end, and read back by the constructor.
 */
#include "qtkit/HelpWindow.h"

#include "qtkit/FrameworkProfile.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/QtText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace qtkit {

namespace {

const QString kGeometryKey = QStringLiteral("HelpWindow/Geometry");
// Looked for in the folder of the page last given to ShowPage.
const QString kHomePage = QStringLiteral("helphome.html");

// The QPointer turns null when the window is destroyed by whatever route, so Instance can make a
// new one and nobody deletes it twice.
QPointer<CHelpWindow>& TheWindow()
{
    static QPointer<CHelpWindow> window;
    return window;
}

QToolButton* MakeButton(QWidget* parent, unsigned textId, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setText(LoadText(textId));
    // The ampersand marks the access key in the button's text; a screen reader should not read it
    // out.
    button->setAccessibleName(LoadText(textId).remove(QLatin1Char('&')));
    // SP_CustomBase is no icon of the style's: here it means a button without one.
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

// Sends the window's key to `act` wherever the focus is inside it.
void AddKey(QWidget* window, const QKeySequence& key, const std::function<void()>& act)
{
    // The window owns the shortcut and is the connection's context, so neither outlives it and
    // `act` may capture it.
    auto* shortcut = new QShortcut(key, window);
    QObject::connect(shortcut, &QShortcut::activated, window, act);
}

} // namespace

CHelpWindow& CHelpWindow::Instance()
{
    if (!TheWindow()) {
        TheWindow() = new CHelpWindow();
        // It has no owner that would end it: it goes, keeping its size, when
        // the program ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
            // Null when the window is already gone. Each making of the window adds a connection
            // like this one, so after the first has deleted the window the others find nothing to
            // do.
            if (CHelpWindow* window = TheWindow()) {
                // Deleting a widget sends no close event, so closeEvent would not store the size
                // here.
                CFrameworkProfile::SetWindowGeometry(kGeometryKey, window->saveGeometry());
                delete window;
            }
        });
    }
    return *TheWindow();
}

namespace {

// A plain top-level widget reads to screen readers as a filler pane: the help
// window tells them it is a window of its own, with its title as its name.
QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object)
{
    // Returning nullptr leaves the object to Qt's other factories. The widget test is what makes
    // the cast below valid.
    if (className != QLatin1String(CHelpWindow::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

CHelpWindow* CHelpWindow::Existing()
{
    return TheWindow().data();
}

CHelpWindow::CHelpWindow() : QWidget(nullptr, Qt::Window), m_browser(new QTextBrowser(this))
{
    // The help stays open beside the program, but never keeps it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A local static runs its initializer once, so the factory is not installed again if the
    // window is made a second time.
    static const bool accessibleAsWindow = (QAccessible::installFactory(&HelpWindowAccessible), true);
    static_cast<void>(accessibleAsWindow);
    setWindowTitle(LoadText(res::IDS_HELP_WINDOW_TITLE));
    setAccessibleName(LoadText(res::IDS_HELP_WINDOW_TITLE));
    m_browser->setAccessibleName(LoadText(res::IDS_HELP_PAGE));
    // Links are followed here: pages of the site in the window, web pages
    // through the desktop, anything else nowhere.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpWindow::OpenLink);
    // The title follows the page; a page without a title of its own gets the window's general one.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString page = m_browser->documentTitle();
        const QString title = LoadText(res::IDS_HELP_WINDOW_TITLE);
        setWindowTitle(page.isEmpty() ? title : page);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bar connects to m_browser, which the initializer list has made by now.
    layout->addWidget(MakeToolBar());
    layout->addWidget(m_browser, 1);
    layout->addWidget(MakeFindBar());

    // A QKeySequence made from a standard key holds the platform's first binding for it, not the
    // alternatives.
    AddKey(this, QKeySequence::Find, [this] { ShowFindBar(); });
    AddKey(this, QKeySequence::FindNext, [this] { FindNext(); });
    AddKey(this, QKeySequence::FindPrevious, [this] { FindNext(true); });
    AddKey(this, QKeySequence::Back, [this] { Back(); });
    AddKey(this, QKeySequence::Forward, [this] { Forward(); });

    // Set before the stored geometry is applied, so that it counts when there is none or it cannot
    // be restored.
    resize(760, 600);
    const QByteArray geometry = CFrameworkProfile::WindowGeometry(kGeometryKey);
    if (!geometry.isEmpty())
        static_cast<void>(restoreGeometry(geometry)); // a stale value leaves the default size
}

QWidget* CHelpWindow::MakeToolBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    m_back = MakeButton(bar, res::IDS_HELP_BACK, QStyle::SP_ArrowBack);
    m_forward = MakeButton(bar, res::IDS_HELP_FORWARD, QStyle::SP_ArrowForward);
    QToolButton* home = MakeButton(bar, res::IDS_HELP_HOME, QStyle::SP_DirHomeIcon);
    QToolButton* find = MakeButton(bar, res::IDS_HELP_FIND, QStyle::SP_FileDialogContentsView);
    // The same string labels the find field, where a colon suits it; on a button it does not.
    find->setText(find->text().remove(QLatin1Char(':')));
    find->setAccessibleName(find->text());
    // There is no history yet. From here on the browser's two signals below switch the buttons,
    // passing their flag straight to setEnabled.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, this, &CHelpWindow::Back);
    connect(m_forward, &QToolButton::clicked, this, &CHelpWindow::Forward);
    connect(home, &QToolButton::clicked, this, &CHelpWindow::Home);
    connect(find, &QToolButton::clicked, this, &CHelpWindow::ShowFindBar);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    for (QToolButton* button : {m_back, m_forward, home, find})
        layout->addWidget(button);
    layout->addStretch(1);
    return bar;
}

QWidget* CHelpWindow::MakeFindBar()
{
    m_findBar = new QWidget(this);
    auto* layout = new QHBoxLayout(m_findBar);
    auto* label = new QLabel(LoadText(res::IDS_HELP_FIND), m_findBar);
    m_findText = new QLineEdit(m_findBar);
    m_findText->setAccessibleName(LoadText(res::IDS_HELP_FIND).remove(QLatin1Char(':')));
    // The label's access key now moves the focus to the field.
    label->setBuddy(m_findText);
    QToolButton* previous = MakeButton(m_findBar, res::IDS_HELP_FIND_PREVIOUS, QStyle::SP_ArrowUp);
    QToolButton* next = MakeButton(m_findBar, res::IDS_HELP_FIND_NEXT, QStyle::SP_ArrowDown);
    QToolButton* close = MakeButton(m_findBar, res::IDS_HELP_FIND_CLOSE, QStyle::SP_DialogCloseButton);
    close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // With the icon alone showing, the tooltip is where the text can still be read.
    close->setToolTip(close->text());
    m_notFound = new QLabel(LoadText(res::IDS_HELP_FIND_NOT_FOUND), m_findBar);
    m_notFound->setVisible(false);
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // A new text has not been searched for yet, so the old verdict goes. textEdited reports the
    // user's typing, not a setText from code.
    connect(m_findText, &QLineEdit::textEdited, this, [this] { m_notFound->setVisible(false); });
    connect(previous, &QToolButton::clicked, this, [this] { FindNext(true); });
    // The lambda drops the checked flag that clicked carries; a direct connection would pass it as
    // `backwards`.
    connect(next, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(close, &QToolButton::clicked, this, [this] {
        m_findBar->hide();
        m_browser->setFocus(Qt::OtherFocusReason);
    });
    layout->addWidget(label);
    layout->addWidget(m_findText, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_notFound);
    layout->addWidget(close);
    m_findBar->hide();
    return m_findBar;
}

void CHelpWindow::ShowPage(const QUrl& page)
{
    // Before show, because changing the owner hides the window.
    FollowModalDialog();
    // A page "/help/en/intro.html" gives "/help/en/helphome.html". Links followed later do not
    // change it; the next ShowPage does.
    m_home = QUrl::fromLocalFile(QFileInfo(page.toLocalFile()).dir().filePath(kHomePage));
    // Setting the same source again would scroll back to the top and lose the reader's place.
    if (m_browser->source() != page)
        m_browser->setSource(page);
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

QUrl CHelpWindow::Page() const
{
    return m_browser->source();
}

void CHelpWindow::Back()
{
    m_browser->backward();
}

void CHelpWindow::Forward()
{
    m_browser->forward();
}

void CHelpWindow::Home()
{
    // Also false before the first ShowPage, when m_home is empty: the command then does nothing.
    if (QFileInfo(m_home.toLocalFile()).isFile())
        m_browser->setSource(m_home);
}

void CHelpWindow::ShowFindBar()
{
    m_findBar->show();
    m_findText->setFocus(Qt::ShortcutFocusReason);
    // Typing then replaces the last search text, and Enter repeats it.
    m_findText->selectAll();
}

// Searches from the browser's cursor. A hit is selected and moves the cursor, so the next call
// goes on from there.
bool CHelpWindow::FindNext(bool backwards)
{
    const QString text = m_findText->text();
    if (text.isEmpty())
        return false;
    // No flags means forwards and without regard to case.
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_browser->find(text, flags);
    if (!found) {
        // Go round: search again from the other end of the page.
        QTextCursor cursor = m_browser->textCursor();
        // With a single match already selected, the forward search above finds nothing after it;
        // from the start of the page it finds that match again, so the result is still true.
        cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        m_browser->setTextCursor(cursor);
        found = m_browser->find(text, flags);
    }
    m_notFound->setVisible(!found);
    return found;
}

void CHelpWindow::keyPressEvent(QKeyEvent* event)
{
    // The first Escape closes an open find bar, the next one the window. With a modifier held, the
    // key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_findBar->isVisible()) {
            m_findBar->hide();
            m_browser->setFocus(Qt::OtherFocusReason);
        } else {
            close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void CHelpWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window, so its page and history are still there at the next ShowPage.
    CFrameworkProfile::SetWindowGeometry(kGeometryKey, saveGeometry());
    QWidget::closeEvent(event);
}

void CHelpWindow::OpenLink(const QUrl& link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile()) {
        // toLocalFile leaves out the fragment, so "topic.html#part" is tested as the file
        // "topic.html" while setSource still gets the part to scroll to. For a missing file the
        // present page stays.
        if (QFileInfo(target.toLocalFile()).isFile())
            m_browser->setSource(target);
        return;
    }
    OpenWebPage(target);
}

void CHelpWindow::FollowModalDialog()
{
    // A modal dialog blocks every window but its own: while one is up, the
    // help window belongs to it, and goes back to being on its own when the
    // dialog closes, where it stays open.
    QWidget* owner = QApplication::activeModalWidget();
    // Usually both are null: no dialog is up and the window has no owner.
    if (owner == this || owner == parentWidget())
        return;
    // Taken before setParent, which hides the window and may move it.
    const QByteArray geometry = saveGeometry();
    const bool wasVisible = isVisible();
    setParent(owner, Qt::Window);
    static_cast<void>(restoreGeometry(geometry));
    // eventFilter waits for this dialog to hide, to release the window again.
    if (owner)
        owner->installEventFilter(this);
    // With an owner, showing is left to ShowPage, the one caller.
    if (wasVisible && !owner)
        show();
}

bool CHelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the present owner counts; a dialog the window has since left for another is ignored.
    if (watched == parentWidget() && event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        const bool wasVisible = isVisible();
        const QByteArray geometry = saveGeometry();
        // Done while the dialog still exists: as its child, the window would be destroyed along
        // with it.
        setParent(nullptr, Qt::Window);
        static_cast<void>(restoreGeometry(geometry));
        if (wasVisible)
            show();
    }
    // The event is watched, not consumed, so the dialog gets it too.
    return QWidget::eventFilter(watched, event);
}

} // namespace qtkit
