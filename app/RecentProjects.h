#pragma once
// The most recently used projects, newest first: what File's recent list
// shows. The GUI stores the items; the rules live here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CRecentProjects final {
public:
    static constexpr std::size_t kMaxCount = 10;

    CRecentProjects() = default;
    // Keeps the first kMaxCount distinct, non-empty items.
    explicit CRecentProjects(const std::vector<std::u16string>& items);

    // Puts `path` at the top; an older mention of it goes.
    void Add(std::u16string_view path);
    // A project that could not be opened leaves the list.
    void Remove(std::u16string_view path);
    const std::vector<std::u16string>& Items() const { return m_items; }

private:
    std::vector<std::u16string> m_items;
};

} // namespace app
