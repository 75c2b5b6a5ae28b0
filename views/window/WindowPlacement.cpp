#include "views/window/WindowPlacement.h"

#include "qtkit/FrameworkProfile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace views {

namespace {

const QString kGeometryKey = QStringLiteral("MainWindow/Geometry");
constexpr QSize kDefaultSize(1200, 800);
// What the window's frame and the desktop's edges take on top of the size.
constexpr int kMarginPercent = 5;

} // namespace

QRect FirstStartGeometry(const QRect& available)
{
    const int width = std::min(kDefaultSize.width(), available.width() * (100 - kMarginPercent) / 100);
    const int height = std::min(kDefaultSize.height(), available.height() * (100 - kMarginPercent) / 100);
    QRect place(0, 0, width, height);
    place.moveCenter(available.center());
    return place;
}

void RestoreWindowPlacement(QWidget& window)
{
    const QByteArray stored = qtkit::CFrameworkProfile::WindowGeometry(kGeometryKey);
    // Qt moves a stored place that lies off every screen back onto one.
    if (!stored.isEmpty() && window.restoreGeometry(stored))
        return;
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kDefaultSize);
    window.setGeometry(FirstStartGeometry(available));
}

void SaveWindowPlacement(const QWidget& window)
{
    qtkit::CFrameworkProfile::SetWindowGeometry(kGeometryKey, window.saveGeometry());
}

} // namespace views
