#pragma once
// The colours and font of a view-settings slot applied to a widget.

#include "settings/SettingsStore.h"

class QWidget;

namespace views {

// Background and text colour; the font too when `withFont` (an empty face or
// a size of 0 keeps `fallbackFace` / `fallbackPoints`).
void ApplyViewSettings(QWidget& widget, const settings::ViewSettings& values, bool withFont,
                       const char* fallbackFace = "Courier New", int fallbackPoints = 10);

} // namespace views
