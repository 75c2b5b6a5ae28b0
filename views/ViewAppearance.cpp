#include "views/ViewAppearance.h"

#include "qtkit/QtText.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace views {

namespace {

// Light text on a dark ground.
bool IsDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Base).lightness() <
           palette.color(QPalette::Active, QPalette::Text).lightness();
}

// Whether view `slot` shows the theme's colours instead of its stored ones.
bool FollowsTheme(int slot, const settings::ViewSettings& view, const QPalette& theme)
{
    const settings::ViewSettings defaults = settings::DefaultViewSettings(slot);
    const bool chosen = view.background != defaults.background || view.text != defaults.text;
    return !chosen && IsDark(theme);
}

} // namespace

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

QColor FadedText(const QColor& text, const QColor& ground)
{
    return QColor((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                  (text.blue() + ground.blue()) / 2);
}

void ApplyColors(QWidget& widget, int slot, const settings::ViewSettings& view)
{
    if (FollowsTheme(slot, view, QApplication::palette())) {
        // Nothing of the view's own: fields, grounds and greyed text are the
        // theme's, also after the next change of theme.
        widget.setPalette(QPalette());
        widget.setAutoFillBackground(true);
        return;
    }
    const QColor background = ColorOf(view.background);
    const QColor text = ColorOf(view.text);
    const QColor faded = FadedText(text, background);
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, background);
    // Greyed labels stand on the view's own ground: halfway to it stays readable.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, faded);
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
