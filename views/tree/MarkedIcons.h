#pragma once
// The icon of an entry with a problem: its own icon with the style's warning
// sign over its lower corner, so the mark follows the theme. Each icon is
// drawn over once for every size it holds (the larger ones serve screens at
// 150 and 200 %), and every entry of a kind shares the marked icon.

#include <QHash>
#include <QIcon>

namespace views {

class CMarkedIcons final {
public:
    // The warning sign of the current style; the icons drawn with the
    // previous one are forgotten.
    void SetWarning(const QIcon& warning);
    QIcon Marked(const QIcon& icon);

private:
    QIcon m_warning;
    QHash<qint64, QIcon> m_byIcon;
};

} // namespace views
