#pragma once
// Help > About: the product's name, version and build.

#include <QString>

class QWidget;

namespace views {

// "Veltrac Crateloom", "Version 14.1.0", "Build ...".
QString AboutText();
void ShowAboutBox(QWidget* parent);

} // namespace views
