#pragma once
// A field that holds a path. A long path does not fit, and its two ends are
// what tells paths apart (the drive or base folder, and the file), so while
// the user is not editing it the field shows both ends with an ellipsis in
// the middle; the whole path is its tooltip and its accessible text. Once it
// has the focus it is an ordinary line edit again. Read-only, it looks so.

#include "qtkit/LineEdit.h"

namespace qtkit {

class CPathEdit final : public CLineEdit {
    Q_OBJECT
public:
    explicit CPathEdit(QWidget* parent = nullptr);

    // What the field shows now: the whole path while it has the focus or
    // when it fits, otherwise the path elided in the middle.
    QString DisplayedText() const;

    // Room for a typical path, so a dialog made of such fields opens wide
    // enough to read one.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
};

} // namespace qtkit
