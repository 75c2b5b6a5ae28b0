/*
 * Picks the editor for an entry's kind and keeps the table from list position to open editor. The
 * table holds plain pointers it does not own, so a view must be removed before it, or the entry
 * whose address orders it, goes away.
 */
#include "EntryViews.h"

#include "model/FileKinds.h"

namespace app {

EntryEditor EditorForKind(std::uint8_t kind)
{
    if (model::ScriptPresenceBit(kind) != 0)
        return EntryEditor::Script;
    if (kind == model::KIND_APK)
        return EntryEditor::Android;
    return EntryEditor::File;
}

IEntryView* CEntryViewRegistry::Find(Position position) const
{
    const auto found = m_views.find(position);
    return found == m_views.end() ? nullptr : found->second;
}

void CEntryViewRegistry::Add(Position position, IEntryView& view)
{
    m_views[position] = &view;
}

void CEntryViewRegistry::Remove(Position position)
{
    m_views.erase(position);
}

std::vector<IEntryView*> CEntryViewRegistry::Views() const
{
    std::vector<IEntryView*> views;
    for (const auto& [position, view] : m_views)
        views.push_back(view);
    return views;
}

// A copy, so the caller may add or remove views while walking it.
std::vector<std::pair<Position, IEntryView*>> CEntryViewRegistry::Entries() const
{
    return {m_views.begin(), m_views.end()};
}

} // namespace app
