#pragma once
// The workspace's three looks, stored as "View Theme": 0 Office 2000,
// 1 Office XP, 2 Office 2003.

class QWidget;

namespace views {

enum class Theme { Office2000 = 0, OfficeXP = 1, Office2003 = 2 };

// Any stored number other than 0 and 1 gives the default look.
Theme ThemeFromStored(int stored);

// Gives the application the theme's style, palette and bar colours and
// repaints `window` with all its children at once.
void ApplyTheme(Theme theme, QWidget& window);

} // namespace views
