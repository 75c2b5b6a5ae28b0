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
            option->palette.setBrush(group, QPalette::Base, option->palette.brush(group, QPalette::Window));
}

} // namespace qtkit
