#pragma once
// The files the New Package Wizard collects before the project exists: the
// entries in the order they were added and the running total of their sizes.
// At Finish they go to the new project, which drops repeated ones.

#include "app/FileAttributes.h"
#include "model/Project.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CSourceDestination final {
public:
    // Shows a message to the user.
    using MessageFunction = std::function<void(std::u16string_view)>;

    // Adds the files with the chosen attributes; a file that cannot be found
    // is reported ("Error opening file %s.") and skipped.
    void AddFiles(const std::vector<std::u16string>& paths, const FileAttributes& attributes, unsigned autoExecuteBits,
                  const MessageFunction& message);
    // Adds every file below `folder`, each in its subfolder of the chosen
    // destination. An unreadable folder adds nothing.
    void AddFolder(std::u16string_view folder, const FileAttributes& attributes, unsigned autoExecuteBits,
                   const MessageFunction& message);

    // The properties dialog's answer for one entry: destination as given,
    // the whole flag word replaced.
    void SetAttributes(std::size_t row, std::u16string_view destination, std::uint32_t flags);

    // Removes the rows; returns the row to select afterwards (where the
    // highest removed row was, or the new last one), nullopt when none remain.
    std::optional<std::size_t> Remove(std::vector<std::size_t> rows);

    const std::vector<model::FILELIST>& Entries() const { return m_entries; }
    // Bytes, in 32 bits as the project keeps it.
    std::uint32_t TotalSize() const { return m_totalSize; }

private:
    void Append(model::FILELIST entry);

    std::vector<model::FILELIST> m_entries;
    std::uint32_t m_totalSize = 0;
};

} // namespace app
