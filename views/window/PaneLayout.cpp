/*
 * Arranges four dock panes around a main window and turns that arrangement into a byte array and
 * back. Restore falls back to BuildDefault whenever the bytes don't pass its checks, so either way
 * the window ends up with a usable layout. One flag, m_problemsPlaced, links the methods:
 * BuildDefault clears it, Show sets it on the first showing of "Problems" and evens out the bottom
 * row, and Save and Restore carry it between sessions.
 */
#include "views/window/PaneLayout.h"

#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QIODevice>
#include <QMainWindow>
#include <QScreen>

namespace views {

namespace {

constexpr quint32 kMagic = 0x434C454C; // "CLEL"
// Version 1 did not say whether "Problems" had been shown.
constexpr quint32 kVersionWithoutPlaced = 1;
constexpr quint32 kVersion = 2;
// Passed to both saveState and restoreState; Qt refuses a state saved under another number, and
// Restore then builds the default.
constexpr int kWindowStateVersion = 2;
constexpr int kPaneSize = 250;
// The left panes are wider: the properties grid shows its captions and its
// values whole side by side ("Package File Name", "Windows Mobile").
constexpr int kLeftPaneWidth = 340;
constexpr int kDefaultHalfHeight = 384;

} // namespace

CPaneLayout::CPaneLayout(QMainWindow& window, QDockWidget& project, QDockWidget& properties, QDockWidget& output,
                         QDockWidget& problems)
    : m_window(window), m_project(project), m_properties(properties), m_output(output), m_problems(problems)
{
    // The bottom pane runs under the left ones, across the whole window.
    m_window.setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    m_window.setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
}

int CPaneLayout::HalfWorkAreaHeight()
{
    // Without a screen the height counts as 0 and the fixed default is returned; an available
    // height of 1040 gives 520.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() : 0;
    return height > 0 ? height / 2 : kDefaultHalfHeight;
}

void CPaneLayout::BuildDefault()
{
    // Every pane is docked and taken out first, so nothing of the previous arrangement survives.
    // Removing a dock widget also hides it, hence the show() calls further down.
    for (QDockWidget* pane : {&m_output, &m_project, &m_properties, &m_problems}) {
        pane->setFloating(false);
        m_window.removeDockWidget(pane);
    }
    m_window.addDockWidget(Qt::BottomDockWidgetArea, &m_output);
    m_window.splitDockWidget(&m_output, &m_problems, Qt::Horizontal);
    m_problems.hide();
    m_problemsPlaced = false;
    m_window.addDockWidget(Qt::LeftDockWidgetArea, &m_project);
    m_window.splitDockWidget(&m_project, &m_properties, Qt::Vertical);
    for (QDockWidget* pane : {&m_output, &m_project, &m_properties})
        pane->show();
    const int half = HalfWorkAreaHeight();
    m_window.resizeDocks({&m_project}, {kLeftPaneWidth}, Qt::Horizontal);
    m_window.resizeDocks({&m_project, &m_properties}, {half, half}, Qt::Vertical);
    m_window.resizeDocks({&m_output}, {kPaneSize}, Qt::Vertical);
}

void CPaneLayout::Show(QDockWidget& pane)
{
    pane.show();
    pane.raise();
    if (&pane != &m_problems || m_problemsPlaced)
        return;
    // Set before sharing, so later calls leave the widths alone. The pane must already be shown
    // here, because ShareBottomRow skips hidden panes.
    m_problemsPlaced = true;
    ShareBottomRow();
}

void CPaneLayout::ShareBottomRow()
{
    const auto atBottom = [this](QDockWidget& pane) {
        return !pane.isFloating() && !pane.isHidden() && m_window.dockWidgetArea(&pane) == Qt::BottomDockWidgetArea;
    };
    // Panes tabbed together occupy the same space, so there is no width to divide between them.
    if (!atBottom(m_output) || !atBottom(m_problems) || m_window.tabifiedDockWidgets(&m_problems).contains(&m_output))
        return;
    const int half = m_window.width() / 2;
    m_window.resizeDocks({&m_output, &m_problems}, {half, half}, Qt::Horizontal);
}

QByteArray CPaneLayout::Save() const
{
    QByteArray layout;
    QDataStream stream(&layout, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    const QByteArray state = m_window.saveState(kWindowStateVersion);
    // Restore reads these fields in the same order. The checksum covers the window state alone.
    stream << kMagic << kVersion << state << qChecksum(state) << quint8(m_problemsPlaced ? 1 : 0);
    return layout;
}

bool CPaneLayout::Restore(const QByteArray& layout)
{
    QDataStream stream(layout);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QByteArray state;
    quint16 checksum = 0;
    stream >> magic >> version >> state >> checksum;
    quint8 problemsPlaced = 0;
    // Reading the flag from a version 1 layout would run past its end and make the stream status
    // fail.
    if (version == kVersion)
        stream >> problemsPlaced;
    const bool readable = stream.status() == QDataStream::Ok && magic == kMagic &&
                          (version == kVersion || version == kVersionWithoutPlaced) && checksum == qChecksum(state);
    if (!readable || !m_window.restoreState(state, kWindowStateVersion)) {
        BuildDefault();
        return false;
    }
    // A pane the saved layout shows is where its user left it.
    m_problemsPlaced = problemsPlaced != 0 || !m_problems.isHidden();
    return true;
}

void CPaneLayout::HideAll()
{
    // m_problemsPlaced stays as it was. Save must come before this call, or the state records the
    // panes as hidden.
    for (QDockWidget* pane : {&m_output, &m_project, &m_properties, &m_problems})
        pane->hide();
}

} // namespace views
