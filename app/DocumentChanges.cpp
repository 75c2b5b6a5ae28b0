// The document's changes: every one is a command on the undo stack, and each
// command keeps what it needs to give the project back exactly as it was
// (the entries and their places, the properties before and after).

#include "CrateloomDoc.h"

#include "model/FileKinds.h"
#include "platform/DisplayText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "res/StringTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace app {

namespace fs = std::filesystem;
using model::FILELIST;

namespace {

// What a build writes into the project: its counters and sizes. Undo and
// redo of a property change leave them as the last build made them.
struct COUNTERS final {
    std::uint32_t build = 0;
    std::uint32_t wrap = 0;
    std::uint32_t totalFileSize = 0;
    std::uint32_t totalPackageSize = 0;
    bool operator==(const COUNTERS&) const = default;
};

COUNTERS CountersOf(const model::CProject& project)
{
    return {project.Build, project.Wrap, project.TotalFileSize, project.TotalPackageSize};
}

void SetCounters(model::CProject& project, const COUNTERS& counters)
{
    project.Build = counters.build;
    project.Wrap = counters.wrap;
    project.TotalFileSize = counters.totalFileSize;
    project.TotalPackageSize = counters.totalPackageSize;
}

// Every package property CopyPropertiesFrom copies.
bool SameProperties(const model::CProject& a, const model::CProject& b)
{
    const auto fields = [](const model::CProject& p) {
        return std::tie(p.File, p.Name, p.BuildDir, p.WrapDir, p.VersionStr, p.CommentStr, p.VendorName, p.Type,
                        p.Processor, p.Platform, p.Osver, p.Oem, p.Method, p.Wrap, p.Build, p.TotalFileSize,
                        p.ExtraSize, p.TotalPackageSize, p.Format, p.Options, p.Prompt, p.PromptMsg, p.PromptTimeout,
                        p.ProcessorType, p.PlatformType);
    };
    return fields(a) == fields(b);
}

model::CProject PropertiesOf(const model::CProject& project)
{
    model::CProject properties;
    properties.CopyPropertiesFrom(project);
    return properties;
}

// The property of the grid a change touched, by its grid name, when it
// touched exactly one; otherwise the changes together.
std::u16string PropertiesChangeText(const model::CProject& before, const model::CProject& after)
{
    const auto memoryChecked = [](const model::CProject& project) {
        return (project.Type & model::PACKAGE_TYPE_NO_MEMORY_CHECK) == 0;
    };
    const std::pair<bool, unsigned> properties[] = {
        {before.File != after.File, res::IDS_PROP_PACKAGE_FILE},
        {before.BuildDir != after.BuildDir, res::IDS_PROP_BUILD_DIR},
        {before.Processor != after.Processor || before.ProcessorType != after.ProcessorType, res::IDS_PROP_PROCESSOR},
        {before.Platform != after.Platform || before.PlatformType != after.PlatformType, res::IDS_PROP_PLATFORM},
        {before.Osver != after.Osver, res::IDS_PROP_OS_VERSIONS},
        {before.VersionStr != after.VersionStr, res::IDS_PROP_VERSION_STRING},
        {before.CommentStr != after.CommentStr, res::IDS_PROP_COMMENT},
        {before.VendorName != after.VendorName, res::IDS_PROP_VENDOR},
        {memoryChecked(before) != memoryChecked(after), res::IDS_PROP_CHECK_MEMORY},
        {before.ExtraSize != after.ExtraSize, res::IDS_PROP_EXTRA_SPACE},
        {before.Prompt != after.Prompt, res::IDS_PROP_PROMPT},
        {before.PromptMsg != after.PromptMsg, res::IDS_PROP_MESSAGE},
        {before.PromptTimeout != after.PromptTimeout, res::IDS_PROP_TIMEOUT},
    };
    unsigned touched = 0;
    int count = 0;
    for (const auto& [changed, name] : properties)
        if (changed) {
            touched = name;
            ++count;
        }
    if (count != 1)
        return std::u16string(res::LoadString(res::IDS_UNDO_CHANGE_PROPERTIES));
    return res::FormatString(res::IDS_UNDO_CHANGE, std::u16string(res::LoadString(touched)));
}

std::u16string CountedText(std::size_t count, unsigned one, unsigned many)
{
    return count == 1 ? std::u16string(res::LoadString(one))
                      : res::FormatString(res::RuntimeId(many), static_cast<unsigned>(count));
}

std::string ReadBytes(const std::u16string& path, bool& read)
{
    std::ifstream file(platform::ToFsPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    read = file.good() || file.eof();
    return std::move(bytes).str();
}

} // namespace

// --- the steps ------------------------------------------------------------------

Position CCrateloomDoc::EntryAt(std::size_t index) const
{
    return std::next(m_project.Files.cbegin(), static_cast<std::ptrdiff_t>(index));
}

std::size_t CCrateloomDoc::IndexOf(Position position) const
{
    return static_cast<std::size_t>(std::distance(m_project.Files.cbegin(), position));
}

void CCrateloomDoc::InsertEntries(const std::vector<PLACEDENTRY>& entries)
{
    // The places are in ascending order, each counted with the entries
    // before it in place: one walk down the list puts them all back.
    CAddedEntries added;
    auto next = m_project.Files.begin();
    std::size_t at = 0;
    for (const PLACEDENTRY& placed : entries) {
        std::advance(next, static_cast<std::ptrdiff_t>(placed.index - at));
        const auto position = m_project.Files.insert(next, placed.entry);
        added.positions.push_back(position);
        at = placed.index + 1;
        next = std::next(position);
    }
    NotifyAdded(std::move(added));
}

void CCrateloomDoc::NotifyAdded(CAddedEntries added)
{
    if (added.positions.size() == 1)
        UpdateAllViews(HINT_ENTRY_ADDED, CUpdateDataFileInfo{*added.positions.front(), added.positions.front()});
    else if (!added.positions.empty())
        UpdateAllViews(HINT_ENTRY_ADDED, std::move(added));
}

std::vector<Position> CCrateloomDoc::EntriesAt(const std::vector<std::size_t>& ascending) const
{
    std::vector<Position> positions;
    positions.reserve(ascending.size());
    auto position = m_project.Files.cbegin();
    std::size_t at = 0;
    for (std::size_t index : ascending) {
        std::advance(position, static_cast<std::ptrdiff_t>(index - at));
        at = index;
        positions.push_back(position);
    }
    return positions;
}

void CCrateloomDoc::CloseEntryView(Position position)
{
    if (IEntryView* view = m_views.Find(position)) {
        view->CloseWithoutPrompt();
        m_views.Remove(position);
    }
}

void CCrateloomDoc::RemoveEntries(const std::vector<std::size_t>& indices, std::vector<KEPTFILE>* kept)
{
    const std::vector<Position> positions = EntriesAt(indices);
    for (Position position : positions)
        CloseEntryView(position);
    UpdateAllViews(HINT_ENTRIES_REMOVED, CRemovedEntries{positions});
    if (kept)
        kept->clear();
    for (Position position : positions) {
        if (const std::u16string script = kept ? OwnScriptFile(*position) : std::u16string(); !script.empty()) {
            bool read = false;
            std::string bytes = ReadBytes(script, read);
            std::error_code ec;
            if (read && fs::remove(platform::ToFsPath(script), ec))
                kept->push_back({script, std::move(bytes)});
        }
        m_project.RemoveEntry(Mutable(position));
    }
}

void CCrateloomDoc::RestoreFiles(const std::vector<KEPTFILE>& kept)
{
    // A file made anew meanwhile is the user's: it stays as it is.
    for (const KEPTFILE& file : kept) {
        const fs::path path = platform::ToFsPath(file.path);
        std::error_code ec;
        if (fs::exists(path, ec) || ec)
            continue;
        std::ofstream out(path, std::ios::binary);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    }
}

void CCrateloomDoc::ReplaceEntry(std::size_t index, const FILELIST& entry, bool closeView)
{
    const Position position = EntryAt(index);
    // An editor shows the entry as it was when it opened; after an undo
    // it would write that back, so it closes (its changes were committed).
    if (closeView)
        CloseEntryView(position);
    *Mutable(position) = entry;
    UpdateAllViews(HINT_ENTRY_CHANGED, CUpdateDataFileInfo{*position, position});
}

void CCrateloomDoc::PushEntriesAdded(const std::vector<PLACEDENTRY>& added, std::u16string text, std::uint32_t size)
{
    if (added.empty())
        return;
    std::vector<std::size_t> indices;
    for (const PLACEDENTRY& placed : added)
        indices.push_back(placed.index);
    auto done = std::make_shared<bool>(true); // the entries are in the project already
    m_undo.Push(CUndoCommand(
        std::move(text),
        [this, added, done, size] {
            if (std::exchange(*done, false))
                return;
            m_project.TotalFileSize += size;
            InsertEntries(added);
        },
        [this, indices, size] {
            m_project.TotalFileSize -= size;
            RemoveEntries(indices, nullptr); // the entries go, their files stay as they are
        }));
}

// --- the changes ----------------------------------------------------------------

void CCrateloomDoc::SetProperties(const model::CProject& values, std::u16string_view edited)
{
    const model::CProject before = PropertiesOf(m_project);
    const model::CProject after = PropertiesOf(values);
    if (SameProperties(before, after))
        return; // a value committed as it was is no step
    // A build between the change and its undo or redo has newer counters,
    // which stay; otherwise the counters go back with the rest.
    auto apply = [this](const model::CProject& target, const model::CProject& other) {
        const COUNTERS now = CountersOf(m_project);
        m_project.CopyPropertiesFrom(target);
        if (now != CountersOf(other))
            SetCounters(m_project, now);
        UpdateAllViews(HINT_PROPERTIES);
    };
    auto done = std::make_shared<bool>(false);
    m_undo.Push(CUndoCommand(
        edited.empty() ? PropertiesChangeText(before, after) : res::FormatString(res::IDS_UNDO_CHANGE, edited),
        [this, before, after, apply, done] {
            if (!std::exchange(*done, true)) {
                m_project.CopyPropertiesFrom(after); // the first time exactly as given
                UpdateAllViews(HINT_PROPERTIES);
            } else {
                apply(after, before);
            }
        },
        [before, after, apply] { apply(before, after); }));
}

void CCrateloomDoc::ChangeEntry(Position position, const FILELIST& entry)
{
    const std::size_t index = IndexOf(position);
    const FILELIST before = *position;
    auto closeView = std::make_shared<bool>(false); // the view that commits stays open
    m_undo.Push(CUndoCommand(
        res::FormatString(res::IDS_UNDO_CHANGE, platform::DisplayName(entry.FileName.str())),
        [this, index, entry, closeView] { ReplaceEntry(index, entry, std::exchange(*closeView, true)); },
        [this, index, before] { ReplaceEntry(index, before, true); }));
}

void CCrateloomDoc::ChangeEntries(const std::vector<Position>& positions, const EntryFields& changes)
{
    struct CHANGE final {
        std::size_t index;
        FILELIST before;
        FILELIST after;
    };
    // An open editor of an entry would write its old fields back: what it
    // holds is committed first (as undo does, nothing changes while one
    // cannot commit), then it closes as its entry changes.
    if (!CommitEntryViews().empty())
        return;
    std::vector<CHANGE> changed;
    for (Position position : positions)
        if (FILELIST after = WithFields(*position, changes); !(after == *position))
            changed.push_back({IndexOf(position), *position, std::move(after)});
    if (changed.empty())
        return;
    const auto replaceAll = [this](const std::vector<CHANGE>& all, bool after) {
        for (const CHANGE& change : all)
            ReplaceEntry(change.index, after ? change.after : change.before, true);
    };
    m_undo.Push(CUndoCommand(
        changed.size() == 1
            ? res::FormatString(res::IDS_UNDO_CHANGE, platform::DisplayName(changed.front().after.FileName.str()))
            : res::FormatString(res::IDS_UNDO_CHANGE_ENTRIES, static_cast<unsigned>(changed.size())),
        [changed, replaceAll] { replaceAll(changed, true); }, [changed, replaceAll] { replaceAll(changed, false); }));
}

Position CCrateloomDoc::AddEntry(FILELIST entry)
{
    const Position position = m_project.AddEntry(std::move(entry), ProjectFolder());
    PushEntriesAdded({{IndexOf(position), *position}}, CountedText(1, res::IDS_UNDO_ADD_ENTRY, 0));
    return position;
}

Position CCrateloomDoc::AddScriptEntry(std::u16string_view path, std::uint8_t kind)
{
    const Position position = m_project.AddScript(path, kind, ProjectFolder());
    UpdateAllViews(HINT_ENTRY_ADDED, CUpdateDataFileInfo{*position, position});
    PushEntriesAdded({{IndexOf(position), *position}}, std::u16string(res::LoadString(res::IDS_UNDO_ADD_SCRIPT)));
    return position;
}

void CCrateloomDoc::AddEntries(const std::vector<FILELIST>& entries, bool notify)
{
    AddCountedEntries(entries, notify, 0);
}

void CCrateloomDoc::AddCountedEntries(const std::vector<FILELIST>& entries, bool notify, std::uint32_t size)
{
    m_project.TotalFileSize += size;
    std::vector<PLACEDENTRY> added;
    CAddedEntries positions;
    model::CEntryKeys known(m_project);
    for (const FILELIST& entry : entries) {
        // Compare the entry in the form it would be stored in: a source below
        // the project folder is kept relative.
        if (!known.Insert(m_project.StoredForm(entry, ProjectFolder())))
            continue;
        const Position position = m_project.AddEntry(entry, ProjectFolder());
        added.push_back({m_project.Files.size() - 1, *position});
        positions.positions.push_back(position);
    }
    if (notify)
        NotifyAdded(std::move(positions));
    PushEntriesAdded(added, CountedText(added.size(), res::IDS_UNDO_ADD_ENTRY, res::IDS_UNDO_ADD_ENTRIES), size);
}

void CCrateloomDoc::DeleteEntries(const std::vector<Position>& positions)
{
    if (positions.empty())
        return;
    // One walk down the list finds every place, in order and each once.
    std::unordered_set<const FILELIST*> chosen;
    chosen.reserve(positions.size());
    for (Position position : positions)
        chosen.insert(&*position);
    std::vector<PLACEDENTRY> removed;
    std::vector<std::size_t> indices;
    std::size_t index = 0;
    for (const FILELIST& entry : m_project.Files) {
        if (chosen.contains(&entry)) {
            removed.push_back({index, entry});
            indices.push_back(index);
        }
        ++index;
    }
    auto kept = std::make_shared<std::vector<KEPTFILE>>();
    m_undo.Push(CUndoCommand(
        CountedText(removed.size(), res::IDS_UNDO_DELETE_ENTRY, res::IDS_UNDO_DELETE_ENTRIES),
        [this, indices, kept] { RemoveEntries(indices, kept.get()); },
        [this, removed, kept] {
            RestoreFiles(*kept);
            InsertEntries(removed);
        }));
}

// --- undo and redo -----------------------------------------------------------------

void CCrateloomDoc::Undo()
{
    if (!CanUndo())
        return;
    // Every view committed: what it held is on the stack now.
    if (CommitEntryViews().empty())
        m_viewsPending = false;
    m_undo.Undo();
}

void CCrateloomDoc::Redo()
{
    if (!CanRedo())
        return;
    // Every view committed: what it held is on the stack now.
    if (CommitEntryViews().empty())
        m_viewsPending = false;
    m_undo.Redo();
}

} // namespace app
