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
constexpr quint32 kVersion = 1;
constexpr int kWindowStateVersion = 2;
constexpr int kPaneSize = 250;
// The left panes are wider: the properties grid shows its captions and its
// values whole side by side ("Package File Name", "Windows Mobile").
constexpr int kLeftPaneWidth = 340;
constexpr int kDefaultHalfHeight = 384;

} // namespace

CPaneLayout::CPaneLayout(QMainWindow& window, QDockWidget& project, QDockWidget& properties, QDockWidget& output)
    : m_window(window), m_project(project), m_properties(properties), m_output(output)
{
    // The bottom pane runs under the left ones, across the whole window.
    m_window.setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    m_window.setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
}

int CPaneLayout::HalfWorkAreaHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() : 0;
    return height > 0 ? height / 2 : kDefaultHalfHeight;
}

void CPaneLayout::BuildDefault()
{
    for (QDockWidget* pane : {&m_output, &m_project, &m_properties}) {
        pane->setFloating(false);
        m_window.removeDockWidget(pane);
    }
    m_window.addDockWidget(Qt::BottomDockWidgetArea, &m_output);
    m_window.addDockWidget(Qt::LeftDockWidgetArea, &m_project);
    m_window.splitDockWidget(&m_project, &m_properties, Qt::Vertical);
    for (QDockWidget* pane : {&m_output, &m_project, &m_properties})
        pane->show();
    const int half = HalfWorkAreaHeight();
    m_window.resizeDocks({&m_project}, {kLeftPaneWidth}, Qt::Horizontal);
    m_window.resizeDocks({&m_project, &m_properties}, {half, half}, Qt::Vertical);
    m_window.resizeDocks({&m_output}, {kPaneSize}, Qt::Vertical);
}

QByteArray CPaneLayout::Save() const
{
    QByteArray layout;
    QDataStream stream(&layout, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    const QByteArray state = m_window.saveState(kWindowStateVersion);
    stream << kMagic << kVersion << state << qChecksum(state);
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
    const bool readable =
        stream.status() == QDataStream::Ok && magic == kMagic && version == kVersion && checksum == qChecksum(state);
    if (!readable || !m_window.restoreState(state, kWindowStateVersion)) {
        BuildDefault();
        return false;
    }
    return true;
}

void CPaneLayout::HideAll()
{
    for (QDockWidget* pane : {&m_output, &m_project, &m_properties})
        pane->hide();
}

} // namespace views
