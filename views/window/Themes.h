#pragma once
// The workspace's looks, stored as "View Theme": 0 Office 2000, 1 Office XP,
// 2 Office 2003, 3 System (the desktop's own style and colours), 4 Dark.

class QWidget;

namespace views {

enum class Theme { Office2000 = 0, OfficeXP = 1, Office2003 = 2, System = 3, Dark = 4 };

// The look of a profile that has no theme stored yet.
constexpr Theme kDefaultTheme = Theme::System;

// Any stored number outside 0 to 4 gives Office 2003, as it always did.
Theme ThemeFromStored(int stored);

// Notes the style the application started with, so that "System" can bring
// it back after another theme replaced it. Only the first call counts; the
// first ApplyTheme makes it when nothing did before.
void RememberSystemLook();

// Gives the application the theme's style, palette and bar colours and
// repaints `window` with all its children at once.
void ApplyTheme(Theme theme, QWidget& window);

} // namespace views
