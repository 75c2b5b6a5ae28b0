#pragma once
// A line edit that looks read-only when it is: its ground is the window's
// colour, as a label's would be (shaded where the fields share that colour),
// so a field the user cannot type into does not pass for one he can.
// Enabled and disabled look as usual.

#include <QLineEdit>
#include <QPalette>

class QStyleOptionFrame;

namespace qtkit {

class CLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CLineEdit(QWidget* parent = nullptr);

    // The ground of a read-only field: the window's colour, or a shade of
    // it where fields have the window's colour too.
    static QColor ReadOnlyGround(const QPalette& palette, QPalette::ColorGroup group);

protected:
    void initStyleOption(QStyleOptionFrame* option) const override;
};

} // namespace qtkit
