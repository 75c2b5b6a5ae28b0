/*
 * Collects file entries for a package and keeps their 32-bit size total in step with the list.
 * Both adding methods build an entry through the model, report and skip what cannot be used, and
 * end in Append, which grows the list and the total together. Remove lowers both again. Rows are
 * plain indexes into the list, so a removal shifts the rows after it.
 */
#include "SourceDestination.h"

#include "app/FolderFiles.h"
#include "model/FileKinds.h"
#include "platform/Path.h"
#include "res/StringTable.h"

#include <algorithm>

namespace app {

namespace fs = std::filesystem;

namespace {

void ReportMissing(const CSourceDestination::MessageFunction& message, std::u16string_view path)
{
    // An empty function is allowed: the file is then skipped without a message.
    if (message)
        message(res::FormatString(res::IDS_ERROR_OPENING_FILE, path));
}

} // namespace

void CSourceDestination::AddFiles(const std::vector<std::u16string>& paths, const FileAttributes& attributes,
                                  unsigned autoExecuteBits, const MessageFunction& message)
{
    for (const std::u16string& path : paths) {
        auto made = model::MakeFileEntry(platform::UniversalPath(path), attributes.destination, attributes.flags);
        if (!made.found) {
            ReportMissing(message, path);
            continue;
        }
        if (attributes.autoExecute)
            model::ApplyAutoExecuteDefault(made.entry, true, autoExecuteBits);
        Append(std::move(made.entry));
    }
}

void CSourceDestination::AddFolder(std::u16string_view folder, const FileAttributes& attributes,
                                   unsigned autoExecuteBits, const MessageFunction& message)
{
    const fs::path root = platform::ToFsPath(platform::UniversalPath(folder));
    for (const fs::path& file : FilesOfFolderTree(root)) {
        const std::u16string path = platform::UniversalPath(platform::FromFsPath(file));
        auto made = model::MakeFileEntry(path, attributes.destination, attributes.flags);
        const std::u16string deviceFolder = DeviceFolderOf(attributes.destination, root, file);
        if (!made.found || deviceFolder.size() > decltype(made.entry.DestDir)::kMaxLength) {
            // Cutting a device folder that does not fit would put the file
            // somewhere else on the device.
            ReportMissing(message, path);
            continue;
        }
        if (attributes.autoExecute)
            model::ApplyAutoExecuteDefault(made.entry, true, autoExecuteBits);
        // The entry was built with the common destination; its own subfolder replaces that only
        // after the length check above.
        made.entry.DestDir = deviceFolder;
        Append(std::move(made.entry));
    }
}

void CSourceDestination::Append(model::FILELIST entry)
{
    m_totalSize += entry.Size; // wraps as the project's 32-bit total does
    m_entries.push_back(std::move(entry));
}

void CSourceDestination::SetAttributes(std::size_t row, std::u16string_view destination, std::uint32_t flags)
{
    // A row past the end is ignored. The size total needs no update here, since neither field
    // changed below affects it.
    if (row >= m_entries.size())
        return;
    m_entries[row].DestDir = destination;
    m_entries[row].Flags = flags;
}

std::optional<std::size_t> CSourceDestination::Remove(std::vector<std::size_t> rows)
{
    // Repeated rows would be erased and subtracted twice, and rows past the end do not exist, so
    // both are dropped first. With five entries, {3, 1, 3, 9} becomes {1, 3}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= m_entries.size())
        rows.pop_back();
    if (rows.empty())
        return m_entries.empty() ? std::nullopt : std::optional<std::size_t>(0);
    const std::size_t highest = rows.back();
    // Going from the highest row down keeps the lower indexes valid while entries are erased. The
    // size is read before its entry goes, and unsigned subtraction exactly undoes the addition
    // even if the total has wrapped.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_totalSize -= m_entries[*it].Size;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    if (m_entries.empty())
        return std::nullopt;
    // Removing rows 1 and 3 of five leaves three entries, so the result is min(3, 2) = 2, the
    // entry that was at row 4.
    return std::min(highest, m_entries.size() - 1);
}

} // namespace app
