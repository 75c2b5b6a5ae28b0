#include "views/ViewAppearance.h"

#include "qtkit/QtText.h"

#include <QPalette>
#include <QWidget>

namespace views {

QColor ColorOf(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

QFont FontOf(const settings::ViewSettings& view, const QFont& fallback)
{
    if (view.face.empty() || view.size <= 0)
        return fallback;
    QFont font(qtkit::ToQString(view.face), view.size);
    font.setStyleHint(fallback.styleHint());
    return font;
}

void ApplyColors(QWidget& widget, const settings::ViewSettings& view)
{
    QPalette palette = widget.palette();
    const QColor background = ColorOf(view.background);
    const QColor text = ColorOf(view.text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, background);
    // A disabled field and its text keep the theme's disabled colours, so
    // they never look as usable as the fields in the view's own colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
    }
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace views
