/*
 * Lists the visible subwindows of an MDI area and activates or closes the selected ones. Fill adds
 * list rows and m_windows entries in step, so a row number is also the index of its window;
 * sorting the list or changing one side alone would break that.
 */
#include "views/window/WindowsListDialog.h"

#include "qtkit/BuddyLabel.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using qtkit::LoadText;

namespace views {

CWindowsListDialog::CWindowsListDialog(QMdiArea& area, QWidget* parent)
    : QDialog(parent), m_area(area), m_list(new QListWidget(this))
{
    setWindowTitle(LoadText(res::IDS_WINDOWS_TITLE));
    auto* label = qtkit::BuddyLabel(LoadText(res::IDS_WINDOWS_LIST_LABEL), m_list, this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* activate = new QPushButton(LoadText(res::IDS_WINDOWS_ACTIVATE), this);
    auto* closeWindow = new QPushButton(LoadText(res::IDS_WINDOWS_CLOSE_WINDOW), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(activate, &QPushButton::clicked, this, &CWindowsListDialog::ActivateSelected);
    connect(closeWindow, &QPushButton::clicked, this, &CWindowsListDialog::CloseSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CWindowsListDialog::ActivateSelected);

    auto* side = new QVBoxLayout;
    side->addWidget(activate);
    side->addWidget(closeWindow);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);
    Fill();
}

void CWindowsListDialog::Fill()
{
    m_list->clear();
    m_windows.clear();
    for (QMdiSubWindow* window : m_area.subWindowList()) {
        // Skipped before either side grows, so no gap arises: with the second of three windows
        // hidden, row 1 stands for the third.
        if (window->isHidden())
            continue; // closed, about to go
        auto* item = new QListWidgetItem(window->windowTitle(), m_list);
        // Works only because the item already belongs to the list.
        item->setSelected(window == m_area.activeSubWindow());
        m_windows.append(window);
    }
}

void CWindowsListDialog::ActivateSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // A window destroyed since the last Fill reads as null here; the dialog then closes without
    // activating one.
    if (QMdiSubWindow* window = m_windows.value(m_list->row(selected.front())))
        m_area.setActiveSubWindow(window);
    accept();
}

void CWindowsListDialog::CloseSelected()
{
    // The pointers are collected before the first close, which may ask the user and run other
    // events meanwhile. A window that is destroyed by then turns null and is passed over.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QListWidgetItem* item : m_list->selectedItems())
        windows.append(m_windows.value(m_list->row(item)));
    for (const QPointer<QMdiSubWindow>& window : windows)
        if (window)
            window->close();
    // A window that refused to close is still visible and so gets a row again.
    Fill();
}

} // namespace views
