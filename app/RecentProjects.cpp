/*
 * Keeps the list newest first, free of duplicates and within kMaxCount, with both the constructor
 * and later additions going through Add.
 */
#include "RecentProjects.h"

#include <algorithm>

namespace app {

CRecentProjects::CRecentProjects(const std::vector<std::u16string>& items)
{
    // Walked backwards because Add inserts at the front: A, B, A ends as A, B.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!it->empty())
            Add(*it);
}

void CRecentProjects::Add(std::u16string_view path)
{
    if (path.empty())
        return;
    Remove(path);
    m_items.insert(m_items.begin(), std::u16string(path));
    if (m_items.size() > kMaxCount)
        m_items.resize(kMaxCount);
}

void CRecentProjects::Remove(std::u16string_view path)
{
    std::erase(m_items, path);
}

} // namespace app
