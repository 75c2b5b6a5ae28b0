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

// Background (also for the window behind) and text colour of `widget`.
void ApplyColors(QWidget& widget, const settings::ViewSettings& view);

} // namespace views
