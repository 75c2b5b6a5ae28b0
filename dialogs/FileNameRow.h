#pragma once
// The read-only "File:" row of the attribute dialogs and panels: the name of
// the one file an entry's attributes are shown for.

#include <QWidget>

class QString;

namespace qtkit {
class CPathEdit;
}

namespace dialogs {

class CFileNameRow final : public QWidget {
    Q_OBJECT
public:
    explicit CFileNameRow(QWidget* parent);
    void SetFileName(const QString& name);

private:
    qtkit::CPathEdit* m_file;
};

} // namespace dialogs
