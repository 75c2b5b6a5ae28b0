#pragma once
// The colours and font of a view as the settings store keeps them (slot 2
// "Project", slot 3 "Output"), turned into Qt terms.

#include "settings/SettingsStore.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace views {

// From the store's 0x00BBGGRR.
QColor ColorOf(std::uint32_t bgr);

// The stored face at the stored size in points; `fallback` when either is
// missing. Faces of another system (e.g. "MS Sans Serif") resolve to the
// closest installed font of the same style.
QFont FontOf(const settings::ViewSettings& view, const QFont& fallback);

// Text that reads as greyed on `ground`: halfway between `text` and the ground.
QColor FadedText(const QColor& text, const QColor& ground);

// Background (also for the window behind) and text colour of `widget`, for
// view `slot` in the application's current theme. The stored defaults are
// light grounds made for a light window, so a view still on both of them
// takes a dark theme's own colours instead; colours the user chose stay.
void ApplyColors(QWidget& widget, int slot, const settings::ViewSettings& view);

} // namespace views
