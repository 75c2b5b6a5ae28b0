#include "views/ViewAppearance.h"

#include "qtkit/QtText.h"

#include <QApplication>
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

QColor FadedText(const QColor& text, const QColor& ground)
{
    return QColor((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                  (text.blue() + ground.blue()) / 2);
}

bool IsDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Base).lightness() <
           palette.color(QPalette::Active, QPalette::Text).lightness();
}

ViewColors ColorsOf(int slot, const settings::ViewSettings& view, const QPalette& theme)
{
    const settings::ViewSettings defaults = settings::DefaultViewSettings(slot);
    const bool chosen = view.background != defaults.background || view.text != defaults.text;
    if (chosen || !IsDark(theme))
        return {ColorOf(view.background), ColorOf(view.text)};
    return {theme.color(QPalette::Active, QPalette::Base), theme.color(QPalette::Active, QPalette::Text)};
}

void ApplyColors(QWidget& widget, int slot, const settings::ViewSettings& view)
{
    const ViewColors colors = ColorsOf(slot, view, QApplication::palette());
    const QColor faded = FadedText(colors.text, colors.background);
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Base, colors.background);
        palette.setColor(group, QPalette::Window, colors.background);
        palette.setColor(group, QPalette::Text, disabled ? faded : colors.text);
        palette.setColor(group, QPalette::WindowText, disabled ? faded : colors.text);
    }
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace views
