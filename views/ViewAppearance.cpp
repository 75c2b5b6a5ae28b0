#include "views/ViewAppearance.h"

#include "dialogs/QtText.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace views {

namespace {

// Stored colours are 0x00BBGGRR.
QColor ColourOf(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace

void ApplyViewSettings(QWidget& widget, const settings::ViewSettings& values, bool withFont, const char* fallbackFace,
                       int fallbackPoints)
{
    QPalette palette = widget.palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, ColourOf(values.background));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, ColourOf(values.text));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    if (!withFont)
        return;
    QFont font(values.face.empty() ? QString::fromLatin1(fallbackFace) : dialogs::ToQString(values.face));
    font.setPointSize(values.size > 0 ? values.size : fallbackPoints);
    font.setStyleHint(QFont::TypeWriter); // a fixed pitch even where the face is not installed
    widget.setFont(font);
}

} // namespace views
