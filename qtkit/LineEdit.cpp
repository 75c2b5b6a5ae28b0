#include "qtkit/LineEdit.h"

#include <QStyleOptionFrame>

namespace qtkit {

CLineEdit::CLineEdit(QWidget* parent) : QLineEdit(parent) {}

void CLineEdit::initStyleOption(QStyleOptionFrame* option) const
{
    QLineEdit::initStyleOption(option);
    // The style paints the field's ground with the base colour; every
    // palette group, so an inactive window keeps the look.
    if (isReadOnly())
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            option->palette.setColor(group, QPalette::Base, ReadOnlyGround(option->palette, group));
}

QColor CLineEdit::ReadOnlyGround(const QPalette& palette, QPalette::ColorGroup group)
{
    const QColor window = palette.color(group, QPalette::Window);
    if (window != palette.color(group, QPalette::Base))
        return window;
    // A view whose fields stand on its own ground (the file editor in its
    // colours): the window's colour would pass for a field's, so the
    // read-only one is shaded a little towards the text.
    const QColor text = palette.color(group, QPalette::Text);
    constexpr int kShare = 10; // of 100
    auto mix = [](int ground, int ink) { return ground + (ink - ground) * kShare / 100; };
    return QColor(mix(window.red(), text.red()), mix(window.green(), text.green()), mix(window.blue(), text.blue()));
}

} // namespace qtkit
