/*
 * Fills the window's toolbars and the user's own menus from one BarContents value, and turns that
 * value into bytes and back. SetContents stores the value and rebuilds menus and bars from it; the
 * bars themselves are made once, in the constructor. SaveState writes the contents, the window's
 * layout and the status bar's visibility in a fixed order, and RestoreState reads them in the same
 * order. Stored contents are checked item by item, then brought up to today's defaults, before
 * they reach a bar.
 */
#include "views/window/CommandBars.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using qtkit::LoadText;

namespace views {

namespace {

constexpr quint32 kMagic = 0x434C4342; // "CLCB"
constexpr quint32 kVersion = 1;
constexpr int kWindowStateVersion = 1;
// Bounds the counts read from a stored state, so a damaged count ends the read instead of driving
// a huge loop.
constexpr int kMaxItems = 200;

// QMainWindow finds a bar's saved place by its object name, so a changed name loses the stored
// place. The order is that of BarContents::toolbars.
const char* const kToolbarNames[CCommandBars::kToolbarCount] = {"MainToolbar", "BuildManager"};

BarItem Command(int id)
{
    return {BarItem::Kind::Command, id};
}

BarItem Separator()
{
    return {BarItem::Kind::Separator, 0};
}

// The Build Manager bar once held Check and Build only; stored so, it was
// never changed by the user and takes today's default with its Stop button.
// A bar the user did change stays exactly as stored.
void TakeNewBuildButtons(BarContents& contents)
{
    constexpr int kBuildBar = 1; // "BuildManager" in kToolbarNames
    const QList<BarItem> earlierDefault = {Command(ID_CHECK_PACKAGE), Command(ID_BUILD_PACKAGE)};
    // The comparison counts order too: Check, Build gains the Stop button, while Build, Check
    // stays as it is.
    if (contents.toolbars.size() > kBuildBar && contents.toolbars[kBuildBar] == earlierDefault)
        contents.toolbars[kBuildBar] = CCommandBars::DefaultContents().toolbars[kBuildBar];
}

// The main bar before Undo and Redo: stored so, it was never changed by the
// user and takes today's default with them.
void TakeNewUndoButtons(BarContents& contents)
{
    constexpr int kMainBar = 0;
    // Print has to stay in this list although today's default lacks it, since a stored bar matches
    // only item for item.
    const QList<BarItem> earlierDefault = {
        Command(ID_FILE_NEW),   Command(ID_FILE_OPEN), Command(ID_FILE_SAVE),  Separator(),
        Command(ID_EDIT_CUT),   Command(ID_EDIT_COPY), Command(ID_EDIT_PASTE), Separator(),
        Command(ID_FILE_PRINT), Separator(),           Command(ID_HELP)};
    if (contents.toolbars.size() > kMainBar && contents.toolbars[kMainBar] == earlierDefault)
        contents.toolbars[kMainBar] = CCommandBars::DefaultContents().toolbars[kMainBar];
}

// The meaning of the value depends on the kind: a command's id, a MenuGroup, or an index into the
// own menus. With two own menus, 0 and 1 pass and 2 fails.
bool IsValid(const BarItem& item, qsizetype ownMenuCount)
{
    switch (item.kind) {
    case BarItem::Kind::Command: return FindCommand(item.value) != nullptr;
    case BarItem::Kind::Separator: return item.value == 0;
    case BarItem::Kind::BuiltInMenu:
        return item.value >= static_cast<int>(MenuGroup::File) && item.value < static_cast<int>(MenuGroup::None);
    case BarItem::Kind::OwnMenu: return item.value >= 0 && item.value < ownMenuCount;
    }
    return false;
}

// Must mirror Read step by step; a change of layout needs a new kVersion, or older states would be
// misread. The own menus go first because Read needs their number to check the toolbar items that
// point to them.
void Write(QDataStream& stream, const BarContents& contents)
{
    stream << static_cast<qint32>(contents.ownMenus.size());
    for (const OwnMenu& menu : contents.ownMenus)
        stream << menu.title << menu.commands;
    stream << static_cast<qint32>(contents.toolbars.size());
    for (const auto& items : contents.toolbars) {
        stream << static_cast<qint32>(items.size());
        for (const BarItem& item : items)
            stream << static_cast<qint32>(item.kind) << static_cast<qint32>(item.value);
    }
}

// Gives all of the contents or nothing: one unknown command or bad item refuses the whole state.
// On success the stream stands just behind the contents, where RestoreState reads on.
std::optional<BarContents> Read(QDataStream& stream)
{
    BarContents contents;
    qint32 menuCount = 0;
    stream >> menuCount;
    if (stream.status() != QDataStream::Ok || menuCount < 0 || menuCount > kMaxItems)
        return std::nullopt;
    for (qint32 i = 0; i < menuCount; ++i) {
        OwnMenu menu;
        stream >> menu.title >> menu.commands;
        for (int id : menu.commands)
            if (!FindCommand(id))
                return std::nullopt;
        contents.ownMenus.append(menu);
    }
    qint32 toolbarCount = 0;
    stream >> toolbarCount;
    // QDataStream keeps its first error, so this check also catches a stream that ended inside the
    // menus above.
    if (stream.status() != QDataStream::Ok || toolbarCount != CCommandBars::kToolbarCount)
        return std::nullopt;
    for (qint32 t = 0; t < toolbarCount; ++t) {
        qint32 count = 0;
        stream >> count;
        if (stream.status() != QDataStream::Ok || count < 0 || count > kMaxItems)
            return std::nullopt;
        QList<BarItem> items;
        for (qint32 i = 0; i < count; ++i) {
            qint32 kind = 0;
            qint32 value = 0;
            stream >> kind >> value;
            const BarItem item{static_cast<BarItem::Kind>(kind), value};
            // The kind's range is tested before IsValid looks at the item. OwnMenu counts as the
            // last kind, so a kind added after it is refused until this bound moves.
            if (kind < 0 || kind > static_cast<qint32>(BarItem::Kind::OwnMenu) ||
                !IsValid(item, contents.ownMenus.size()))
                return std::nullopt;
            items.append(item);
        }
        contents.toolbars.append(items);
    }
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    // Done here, so that ParseContents and RestoreState both hand out the updated bars.
    TakeNewBuildButtons(contents);
    TakeNewUndoButtons(contents);
    return contents;
}

} // namespace

// Both callbacks are already called from here, through SetContents, so they must work before the
// constructor returns. A null result from either just leaves the item out.
CCommandBars::CCommandBars(QMainWindow& window, std::function<QAction*(int)> actionFor,
                           std::function<QMenu*(MenuGroup)> menuFor)
    : m_window(window), m_actionFor(std::move(actionFor)), m_menuFor(std::move(menuFor))
{
    for (int i = 0; i < kToolbarCount; ++i) {
        auto* toolbar = new QToolBar(ToolbarTitle(i), &m_window);
        toolbar->setObjectName(QLatin1String(kToolbarNames[i]));
        toolbar->setAccessibleName(ToolbarTitle(i));
        m_window.addToolBar(Qt::TopToolBarArea, toolbar);
        m_toolbars.append(toolbar);
    }
    SetContents(DefaultContents());
}

CCommandBars::~CCommandBars() = default;

BarContents CCommandBars::DefaultContents()
{
    BarContents contents;
    // A stored copy of an older default is restored as it stands, so a change here reaches such
    // users only with a step like TakeNewUndoButtons.
    contents.toolbars.append({Command(ID_FILE_NEW), Command(ID_FILE_OPEN), Command(ID_FILE_SAVE), Separator(),
                              Command(ID_EDIT_UNDO), Command(ID_EDIT_REDO), Separator(), Command(ID_EDIT_CUT),
                              Command(ID_EDIT_COPY), Command(ID_EDIT_PASTE), Separator(), Command(ID_HELP)});
    contents.toolbars.append({Command(ID_CHECK_PACKAGE), Command(ID_BUILD_PACKAGE), Command(ID_STOP_BUILD)});
    return contents;
}

QString CCommandBars::ToolbarTitle(int index)
{
    return LoadText(index == 0 ? res::IDS_TOOLBAR_MAIN : res::IDS_TOOLBAR_BUILD);
}

QToolBar* CCommandBars::Toolbar(int index) const
{
    return index >= 0 && index < m_toolbars.size() ? m_toolbars[index] : nullptr;
}

void CCommandBars::SetContents(const BarContents& contents)
{
    m_contents = contents;
    Rebuild();
}

void CCommandBars::Rebuild()
{
    // Deleting a menu also deletes its menuAction, which takes itself off the bars. The own menus
    // must be rebuilt before Fill runs, as it looks them up by index.
    qDeleteAll(m_ownMenus);
    m_ownMenus.clear();
    for (const OwnMenu& own : m_contents.ownMenus) {
        auto* menu = new QMenu(own.title, &m_window);
        for (int id : own.commands)
            if (QAction* action = m_actionFor(id))
                menu->addAction(action);
        // An empty menu still opens, and says how it gets its commands.
        if (menu->isEmpty())
            menu->addAction(LoadText(res::IDS_CUSTOMIZE_EMPTY_MENU))->setEnabled(false);
        // Even a menu without commands is appended, which keeps the indexes here equal to those in
        // m_contents.ownMenus.
        m_ownMenus.append(menu);
    }
    for (int i = 0; i < kToolbarCount; ++i)
        Fill(*m_toolbars[i], i < m_contents.toolbars.size() ? m_contents.toolbars[i] : QList<BarItem>());
}

// Items skipped here stay in m_contents, so SaveState still writes them.
void CCommandBars::Fill(QToolBar& toolbar, const QList<BarItem>& items)
{
    toolbar.clear();
    for (const BarItem& item : items) {
        switch (item.kind) {
        case BarItem::Kind::Command:
            // A bar saved with Print shows it no more.
            if (!CanStandOnABar(item.value))
                break;
            if (QAction* action = m_actionFor(item.value))
                toolbar.addAction(action);
            break;
        case BarItem::Kind::Separator: toolbar.addSeparator(); break;
        case BarItem::Kind::BuiltInMenu:
        case BarItem::Kind::OwnMenu: {
            // value() gives null for an index out of range, where operator[] would not check.
            QMenu* menu = item.kind == BarItem::Kind::OwnMenu ? m_ownMenus.value(item.value)
                                                              : m_menuFor(static_cast<MenuGroup>(item.value));
            if (!menu)
                break;
            // The button exists only once the action is on the bar, so its popup mode is set
            // afterwards; InstantPopup opens the menu on a plain press.
            toolbar.addAction(menu->menuAction());
            if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(menu->menuAction())))
                button->setPopupMode(QToolButton::InstantPopup);
            break;
        }
        }
    }
}

QByteArray CCommandBars::SaveState() const
{
    QByteArray state;
    QDataStream stream(&state, QIODevice::WriteOnly);
    // The fixed stream version keeps the bytes the same under later Qt releases; both readers set
    // the same one.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << kMagic << kVersion;
    Write(stream, m_contents);
    stream << m_window.saveState(kWindowStateVersion);
    // isHidden tells whether the bar itself was hidden; isVisible would also be false whenever the
    // window is not on screen.
    stream << (m_window.statusBar() && !m_window.statusBar()->isHidden());
    return state;
}

// Reads no further than the contents, so a state cut off behind them still parses here, while
// RestoreState turns it down.
std::optional<BarContents> CCommandBars::ParseContents(const QByteArray& state)
{
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    return Read(stream);
}

// False has two meanings: the state was unreadable and the defaults are in place, or the stored
// contents were taken but the window refused its layout.
bool CCommandBars::RestoreState(const QByteArray& state)
{
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    stream >> magic >> version;
    std::optional<BarContents> contents;
    if (stream.status() == QDataStream::Ok && magic == kMagic && version == kVersion)
        contents = Read(stream);
    QByteArray windowState;
    bool statusBarVisible = true;
    if (contents)
        stream >> windowState >> statusBarVisible;
    if (!contents || stream.status() != QDataStream::Ok) {
        SetContents(DefaultContents());
        return false;
    }
    SetContents(*contents);
    const bool placed = m_window.restoreState(windowState, kWindowStateVersion);
    if (m_window.statusBar())
        m_window.statusBar()->setVisible(statusBarVisible);
    // Without a restored layout each bar is shown, so none stays hidden from before.
    if (!placed)
        for (QToolBar* toolbar : m_toolbars)
            toolbar->setVisible(true);
    return placed;
}

} // namespace views
