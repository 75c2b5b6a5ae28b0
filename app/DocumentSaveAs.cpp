// Save Project As: the project goes on under a new name and folder, its
// sources staying where they are.

#include "CrateloomDoc.h"

#include "model/ProjectFile.h"
#include "platform/DisplayText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <cerrno>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

namespace {

// Compares two paths after resolving links and dot segments. weakly_canonical also accepts a path
// whose last parts do not exist yet, as those of a new target may not. When either path cannot be
// resolved the answer is false, so the two count as different files.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const fs::path first = fs::weakly_canonical(a, ec);
    if (ec)
        return false;
    const fs::path second = fs::weakly_canonical(b, ec);
    return !ec && first == second;
}

} // namespace

bool CCrateloomDoc::SaveAs(const std::u16string& path)
{
    if (!HasProject() || IsBuilding() || path.empty())
        return false;
    // An edit still open in the properties is committed first, so that both the plain save and the
    // copy below can contain it.
    m_ui.CommitPropertiesEdit();
    std::error_code ec;
    const fs::path target = fs::absolute(platform::ToFsPath(path), ec);
    if (ec)
        return false;
    if (SameFile(target, platform::ToFsPath(PathName())))
        return SaveCommand();

    // Every source written out in full; none may be the copy itself.
    const std::u16string folder = ProjectFolder();
    // Gathered in list order before anything is written: a refusal in this loop leaves the
    // entries' sources and the disk as they were.
    std::vector<std::u16string> sources;
    for (const model::FILELIST& entry : m_project.Files) {
        const std::u16string source = platform::ResolveAgainst(folder, entry.Src);
        if (SameFile(target, platform::ToFsPath(source))) {
            Message(
                res::FormatString(res::IDS_SAVE_AS_OVER_SOURCE, platform::DisplayName(platform::FromFsPath(target))));
            return false;
        }
        if (source.size() > decltype(entry.Src)::kMaxLength) {
            Message(res::FormatString(res::IDS_SAVE_AS_SOURCE_TOO_LONG, platform::DisplayName(source)));
            return false;
        }
        sources.push_back(source);
    }
    if (const std::vector<std::u16string> failed = CommitEntryViews(); !failed.empty()) {
        std::u16string entries;
        for (const std::u16string& source : failed)
            entries += (entries.empty() ? u"" : u", ") + source;
        Message(res::FormatString(res::IDS_ENTRIES_NOT_SAVED_EITHER, entries));
        return false;
    }

    // The full sources go into a copy first, so a failed write returns with the open project still
    // holding its own sources and undo steps.
    model::CProject copy = m_project;
    std::size_t index = 0;
    for (model::FILELIST& entry : copy.Files)
        entry.Src = sources[index++];
    platform::ContentFingerprint written;
    if (!model::WriteProjectFile(target, copy, &written)) {
        // Read at once, because the calls that build the message may change errno.
        const int error = errno;
        std::u16string text = res::FormatString(res::IDS_ERROR_SAVING_PROJECT, platform::FromFsPath(target));
        if (error != 0)
            text += u" " + platform::ErrorText(error) + u".";
        Message(text);
        return false;
    }

    // The open editors hold the entries with their old sources.
    CloseAllEntryViews();
    // Pairs by position as for the copy, which relies on the entry list keeping its length and
    // order since the sources were gathered.
    index = 0;
    for (model::FILELIST& entry : m_project.Files)
        entry.Src = sources[index++];
    m_modified = false;
    m_viewsPending = false;
    m_undo.Clear(); // its steps hold the sources as they were
    m_justCreated = false;
    m_file.Take(platform::FromFsPath(target), written);
    UpdateAllViews(HINT_RELOAD);
    MarkOpen();
    return true;
}

} // namespace app
