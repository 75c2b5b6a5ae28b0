/*
 * Lets the user rearrange the toolbars and the menus of their own, working straight on the bars it
 * is given. Every edit takes the same path: copy the bars' contents, change the copy, hand it to
 * Apply, which sets it on the bars and refills the right-hand side from them. The dialog keeps no
 * contents of its own; the chosen rows of its lists say what to add and where. The target box
 * lists the toolbars first and the user's menus after them, so an index past the toolbars, less
 * their number, is an index into ownMenus.
 */
#include "views/window/CustomizeDialog.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using qtkit::LoadText;

namespace views {

namespace {

// Takes out every ampersand, for places that would show it as a character instead of underlining a
// mnemonic. The text is a copy, so the caller's string is untouched.
QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The position in this array is the row in the category list, and it differs from the enum's
// numbers: row 1 is Edit, whose enum number is 6. A row must therefore be turned into a menu
// through this array and not by a cast. The extra rows follow at 7, 8 and 9.
constexpr MenuGroup kMenus[] = {MenuGroup::File,  MenuGroup::Edit,   MenuGroup::View, MenuGroup::Project,
                                MenuGroup::Tools, MenuGroup::Window, MenuGroup::Help};

// Rows of the category list after the menus.
enum ExtraCategory { ALL_COMMANDS = std::size(kMenus), BUILT_IN_MENUS, NEW_MENU };

// "New Menu" in the command list: adding it makes a menu of one's own.
const BarItem kNewMenuItem{BarItem::Kind::OwnMenu, -1};

QPushButton* MakeButton(unsigned textId, QWidget* parent)
{
    auto* button = new QPushButton(LoadText(textId), parent);
    button->setAccessibleName(Plain(LoadText(textId)));
    return button;
}

} // namespace

CCustomizeDialog::CCustomizeDialog(CCommandBars& bars, std::function<QAction*(int)> actionFor, QWidget* parent)
    : QDialog(parent), m_bars(bars), m_actionFor(std::move(actionFor)), m_categories(new QListWidget(this)),
      m_commands(new QListWidget(this)), m_targets(new QComboBox(this)), m_targetItems(new QListWidget(this))
{
    setWindowTitle(Plain(LoadText(res::IDS_MENU_CUSTOMIZE)));
    // Each label stands right above its field: the two lists of commands to
    // pick from run the full height, the toolbar's own list takes what is
    // left below the toolbar's name.
    struct Placed {
        unsigned textId;
        QWidget* field;
        int row;
        int column;
        int fieldRows;
    };
    // A label takes `row` and its field starts one row below. The two left lists fill rows 1 to 3;
    // the target box takes row 1 alone, its list's label row 2 and the list row 3.
    const Placed placed[] = {{res::IDS_CUSTOMIZE_CATEGORIES, m_categories, 0, 0, 3},
                             {res::IDS_CUSTOMIZE_COMMANDS, m_commands, 0, 1, 3},
                             {res::IDS_CUSTOMIZE_TOOLBAR, m_targets, 0, 2, 1},
                             {res::IDS_CUSTOMIZE_TOOLBAR_COMMANDS, m_targetItems, 2, 2, 1}};
    auto* grid = new QGridLayout;
    for (const Placed& item : placed) {
        auto* label = new QLabel(LoadText(item.textId), this);
        label->setBuddy(item.field);
        item.field->setAccessibleName(Plain(LoadText(item.textId)).remove(QLatin1Char(':')));
        grid->addWidget(label, item.row, item.column);
        grid->addWidget(item.field, item.row + 1, item.column, item.fieldRows, 1);
    }
    // Spare height goes to row 3, so the lists grow while the target box keeps its height.
    grid->setRowStretch(3, 1);
    auto* add = MakeButton(res::IDS_CUSTOMIZE_ADD, this);
    auto* remove = MakeButton(res::IDS_CUSTOMIZE_REMOVE, this);
    auto* separator = MakeButton(res::IDS_CUSTOMIZE_SEPARATOR, this);
    auto* up = MakeButton(res::IDS_CUSTOMIZE_UP, this);
    auto* down = MakeButton(res::IDS_CUSTOMIZE_DOWN, this);
    auto* reset = MakeButton(res::IDS_CUSTOMIZE_RESET, this);
    auto* buttonColumn = new QVBoxLayout;
    for (QPushButton* button : {add, remove, separator, up, down, reset})
        buttonColumn->addWidget(button);
    buttonColumn->addStretch();
    grid->addLayout(buttonColumn, 1, 3, 3, 1);
    // Close has the reject role, hence the connection to rejected below. It takes nothing back,
    // since each edit is on the bars already.
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(close);

    connect(add, &QPushButton::clicked, this, &CCustomizeDialog::AddSelected);
    connect(remove, &QPushButton::clicked, this, &CCustomizeDialog::RemoveSelected);
    connect(separator, &QPushButton::clicked, this, &CCustomizeDialog::AddSeparator);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &CCustomizeDialog::Reset);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_categories, &QListWidget::currentRowChanged, this, &CCustomizeDialog::FillCommands);
    connect(m_targets, &QComboBox::currentIndexChanged, this, &CCustomizeDialog::FillTargetItems);
    connect(m_commands, &QListWidget::itemDoubleClicked, this, &CCustomizeDialog::AddSelected);

    // Comes after the connections, because choosing the first category is what fills the command
    // list, through currentRowChanged.
    FillCategories();
    FillTargets();
}

void CCustomizeDialog::FillCategories()
{
    for (MenuGroup menu : kMenus)
        m_categories->addItem(Plain(MenuTitle(menu)));
    // These three rows must keep the order of ExtraCategory, by whose numbers FillCommands tells
    // them apart.
    for (unsigned id : {res::IDS_CUSTOMIZE_ALL_COMMANDS, res::IDS_CUSTOMIZE_BUILTIN_MENUS, res::IDS_CUSTOMIZE_NEW_MENU})
        m_categories->addItem(LoadText(id));
    m_categories->setCurrentRow(0);
}

void CCustomizeDialog::FillCommands()
{
    m_commands->clear();
    // Kept in step with the rows of the list: AddSelected takes the item at the current row's
    // index from here.
    m_shownCommands.clear();
    const int category = m_categories->currentRow();
    if (category == BUILT_IN_MENUS) {
        for (MenuGroup menu : kMenus)
            m_shownCommands.append({BarItem::Kind::BuiltInMenu, static_cast<int>(menu)});
    } else if (category == NEW_MENU) {
        m_shownCommands.append(kNewMenuItem);
    } else {
        // All Commands is tested first, which also keeps its row 7 from indexing kMenus, whose
        // last index is 6. With no category chosen the row is -1 and nothing is listed. Commands
        // of no menu, such as Cut, appear under All Commands only.
        for (const CommandInfo& command : Commands())
            if (CanStandOnABar(command.id) &&
                (category == ALL_COMMANDS || (category >= 0 && command.menu == kMenus[category])))
                m_shownCommands.append({BarItem::Kind::Command, command.id});
    }
    for (const BarItem& item : m_shownCommands) {
        auto* row = new QListWidgetItem(ItemText(item), m_commands);
        if (item.kind == BarItem::Kind::Command)
            if (QAction* action = m_actionFor(item.value))
                row->setIcon(action->icon());
    }
    m_commands->setCurrentRow(0);
}

void CCustomizeDialog::FillTargets()
{
    // On the first fill the box is empty and its index is -1, which becomes the first toolbar.
    const int current = std::max(0, m_targets->currentIndex());
    // Clearing and refilling would send currentIndexChanged and fill the item list from a
    // half-made box. With the signals held back, FillTargetItems is called once by hand at the
    // end.
    const QSignalBlocker blocker(m_targets);
    m_targets->clear();
    for (int i = 0; i < CCommandBars::kToolbarCount; ++i)
        m_targets->addItem(CCommandBars::ToolbarTitle(i));
    for (const OwnMenu& menu : m_bars.Contents().ownMenus)
        m_targets->addItem(menu.title);
    // Keeps the choice by its position. If own menu 0 was chosen at index 2 and no own menu is
    // left, the count is 2 and the choice falls back to index 1, the last toolbar.
    m_targets->setCurrentIndex(std::min(current, m_targets->count() - 1));
    FillTargetItems();
}

void CCustomizeDialog::FillTargetItems()
{
    // Read before clear(), which would lose it; the selection is put back by row number below.
    const int current = m_targetItems->currentRow();
    m_targetItems->clear();
    BarContents contents = m_bars.Contents();
    // With two toolbars, index 3 gives own menu 1, while the toolbars give -2 and -1 and go on to
    // TargetList.
    const int ownMenu = m_targets->currentIndex() - CCommandBars::kToolbarCount;
    if (ownMenu >= 0 && ownMenu < contents.ownMenus.size()) {
        for (int id : contents.ownMenus[ownMenu].commands)
            m_targetItems->addItem(Plain(CommandText(id)));
    } else if (const QList<BarItem>* items = TargetList(contents)) {
        for (const BarItem& item : *items)
            m_targetItems->addItem(ItemText(item));
    }
    // After the last of three rows was removed, row 2 becomes row 1. An empty list gives -1, which
    // selects nothing.
    m_targetItems->setCurrentRow(std::min(current, m_targetItems->count() - 1));
}

QString CCustomizeDialog::ItemText(const BarItem& item) const
{
    switch (item.kind) {
    case BarItem::Kind::Command: return Plain(CommandText(item.value));
    case BarItem::Kind::Separator: return LoadText(res::IDS_CUSTOMIZE_SEPARATOR);
    case BarItem::Kind::BuiltInMenu: return Plain(MenuTitle(static_cast<MenuGroup>(item.value)));
    case BarItem::Kind::OwnMenu:
        // The index is looked up in the bars' current contents, so new contents must be set before
        // their items are named. The "New Menu" row carries -1 and gets the general text below.
        if (item.value >= 0 && item.value < m_bars.Contents().ownMenus.size())
            return m_bars.Contents().ownMenus[item.value].title;
        return LoadText(res::IDS_CUSTOMIZE_NEW_MENU);
    }
    return QString();
}

// The items of the toolbar chosen in the target box; null when a menu of
// one's own is chosen.
QList<BarItem>* CCustomizeDialog::TargetList(BarContents& contents) const
{
    const int target = m_targets->currentIndex();
    // The pointer leads into the caller's copy and is good only while that copy lives and its
    // toolbars list is not resized. Changes through it reach the bars only with Apply.
    if (target >= 0 && target < contents.toolbars.size())
        return &contents.toolbars[target];
    return nullptr;
}

void CCustomizeDialog::Apply(const BarContents& contents)
{
    // The bars come first, because FillTargets reads the titles and items back from them.
    m_bars.SetContents(contents);
    FillTargets();
}

void CCustomizeDialog::AddSelected()
{
    const int row = m_commands->currentRow();
    if (row < 0 || row >= m_shownCommands.size())
        return;
    BarItem item = m_shownCommands[row];
    BarContents contents = m_bars.Contents();
    const int ownMenu = m_targets->currentIndex() - CCommandBars::kToolbarCount;
    if (ownMenu >= 0 && ownMenu < contents.ownMenus.size()) {
        // A menu of one's own holds commands only.
        if (item.kind != BarItem::Kind::Command)
            return;
        contents.ownMenus[ownMenu].commands.append(item.value);
        Apply(contents);
        return;
    }
    QList<BarItem>* items = TargetList(contents);
    if (!items)
        return;
    // Noted before `item` is overwritten with the real index. Appending to ownMenus leaves `items`
    // valid, since that points into the separate toolbars list.
    const bool newMenu = item == kNewMenuItem;
    if (newMenu) {
        contents.ownMenus.append({LoadText(res::IDS_CUSTOMIZE_NEW_MENU), {}});
        item = {BarItem::Kind::OwnMenu, static_cast<int>(contents.ownMenus.size() - 1)};
    }
    items->append(item);
    Apply(contents);
    // The bars know the new menu and the target box lists it by now; choosing it sends
    // currentIndexChanged, which shows its empty list.
    if (newMenu) {
        // A new menu is there to be filled: the commands added next go into it.
        m_targets->setCurrentIndex(CCommandBars::kToolbarCount + item.value);
        return;
    }
    // The refill kept the old row; the added item is selected instead, so that Up and Down act on
    // it at once.
    m_targetItems->setCurrentRow(m_targetItems->count() - 1);
}

void CCustomizeDialog::AddSeparator()
{
    BarContents contents = m_bars.Contents();
    // Null for a menu of the user's own, which stores bare command numbers and has no place for a
    // separator.
    if (QList<BarItem>* items = TargetList(contents)) {
        items->append({BarItem::Kind::Separator, 0});
        Apply(contents);
    }
}

void CCustomizeDialog::RemoveSelected()
{
    const int row = m_targetItems->currentRow();
    BarContents contents = m_bars.Contents();
    const int ownMenu = m_targets->currentIndex() - CCommandBars::kToolbarCount;
    if (ownMenu >= 0 && ownMenu < contents.ownMenus.size()) {
        // Taking out the last command leaves an empty menu standing; menus are dropped only when
        // their item leaves a toolbar.
        QList<int>& commands = contents.ownMenus[ownMenu].commands;
        if (row < 0 || row >= commands.size())
            return;
        commands.removeAt(row);
        Apply(contents);
        return;
    }
    QList<BarItem>* items = TargetList(contents);
    if (!items || row < 0 || row >= items->size())
        return;
    items->removeAt(row);
    // Must come before Apply: the removed item may have been the last one showing its menu, and
    // dropping that menu renumbers the others.
    PruneOwnMenus(contents);
    Apply(contents);
}

void CCustomizeDialog::MoveSelected(int step)
{
    const int row = m_targetItems->currentRow();
    BarContents contents = m_bars.Contents();
    QList<BarItem>* items = TargetList(contents);
    // Up from row 0 gives -1 and down from the last row gives the size; both are turned away
    // below. In a menu of the user's own there is no item list and nothing moves.
    const int to = row + step;
    if (!items || row < 0 || to < 0 || row >= items->size() || to >= items->size())
        return;
    items->swapItemsAt(row, to);
    Apply(contents);
    // The refill selects the old row number, where the neighbour now stands; this follows the
    // moved item, so repeated presses carry it on.
    m_targetItems->setCurrentRow(to);
}

void CCustomizeDialog::Reset()
{
    // Replaces the contents of both toolbars and the user's menus, not just the chosen target.
    Apply(CCommandBars::DefaultContents());
}

// A menu of one's own lives as long as a toolbar shows it.
void CCustomizeDialog::PruneOwnMenus(BarContents& contents)
{
    // Maps old menu numbers to new ones, -1 meaning not seen yet. With menus A, B, C and toolbars
    // showing 2 and then 0, C becomes 0 and A becomes 1, B stays at -1 and is dropped. Two items
    // showing one menu share its new number. Every OwnMenu item must hold a valid index on entry.
    QList<int> newIndex(contents.ownMenus.size(), -1);
    QList<OwnMenu> kept;
    for (const auto& items : contents.toolbars)
        for (const BarItem& item : items)
            if (item.kind == BarItem::Kind::OwnMenu && newIndex[item.value] < 0) {
                newIndex[item.value] = static_cast<int>(kept.size());
                kept.append(contents.ownMenus[item.value]);
            }
    for (auto& items : contents.toolbars)
        for (BarItem& item : items)
            if (item.kind == BarItem::Kind::OwnMenu)
                item.value = newIndex[item.value];
    contents.ownMenus = kept;
}

} // namespace views
