#pragma once
// Help > About: the product's name, version and build.

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace views {

// "Veltrac Crateloom", "Version 14.1.0", "Build ...".
QString AboutText();
// The box as Help > About shows it, wide enough for its title.
std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* parent);
void ShowAboutBox(QWidget* parent);

} // namespace views
