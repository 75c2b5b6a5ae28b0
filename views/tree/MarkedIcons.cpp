#include "views/tree/MarkedIcons.h"

#include <QPainter>
#include <QPixmap>

#include <iterator>
#include <vector>

namespace views {

namespace {

// The sizes drawn when an icon names none of its own (one drawn by an icon
// engine): those a tree row asks for at 100 to 300 %.
constexpr int kFallbackSizes[] = {16, 24, 32, 48};

// The sign covers this share of the icon: large enough to see at 16 pixels,
// small enough that the icon's kind still shows.
constexpr int kSignEighths = 5;

QPixmap DrawMarked(const QIcon& icon, const QIcon& warning, int size)
{
    QPixmap marked(size, size);
    marked.fill(Qt::transparent);
    QPainter painter(&marked);
    icon.paint(&painter, QRect(0, 0, size, size));
    const int sign = size * kSignEighths / 8;
    warning.paint(&painter, QRect(size - sign, size - sign, sign, sign));
    return marked;
}

} // namespace

void CMarkedIcons::SetWarning(const QIcon& warning)
{
    m_warning = warning;
    m_byIcon.clear();
}

QIcon CMarkedIcons::Marked(const QIcon& icon)
{
    if (const auto found = m_byIcon.constFind(icon.cacheKey()); found != m_byIcon.cend())
        return *found;
    std::vector<int> sizes;
    for (const QSize& size : icon.availableSizes())
        if (size.width() == size.height())
            sizes.push_back(size.width());
    if (sizes.empty())
        sizes.assign(std::begin(kFallbackSizes), std::end(kFallbackSizes));
    QIcon marked;
    for (const int size : sizes)
        marked.addPixmap(DrawMarked(icon, m_warning, size));
    m_byIcon.insert(icon.cacheKey(), marked);
    return marked;
}

} // namespace views
