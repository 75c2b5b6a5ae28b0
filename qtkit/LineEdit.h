#pragma once
// A line edit that looks read-only when it is: its ground is the window's
// colour, as a label's would be, so a field the user cannot type into does
// not pass for one he can. Enabled and disabled look as usual.

#include <QLineEdit>

class QStyleOptionFrame;

namespace qtkit {

class CLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CLineEdit(QWidget* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionFrame* option) const override;
};

} // namespace qtkit
