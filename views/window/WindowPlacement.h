#pragma once
// Where the main window stands: the size, place and maximised state the user
// left it in, and on the first start a size that fits the screen.

#include <QRect>

class QWidget;

namespace views {

// Puts `window` where it was when it last closed; when nothing usable is
// stored, gives it the first start's place on its screen.
void RestoreWindowPlacement(QWidget& window);
void SaveWindowPlacement(const QWidget& window);

// The first start's place: the default size, made smaller where the
// screen's available area is smaller, centred in that area.
QRect FirstStartGeometry(const QRect& available);

} // namespace views
