#pragma once
// A package file written under a temporary name beside its target and renamed
// onto the target only when every byte has been stored, the final flush and
// close included. A failed or abandoned write leaves no file under the
// target's name, and an earlier package there stays whole until the new one
// replaces it.
//
// The temporary file is created new and exclusively ("<target>.part", or
// "<target>.XXXXXX.part" while that name is taken): never through a symbolic
// link or over a file that someone put there. It is removed on every way out,
// also when the process is told to end by SIGINT, SIGTERM or SIGHUP.

#include "packager/SafeFile.h"
#include "platform/SignalCleanup.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace packager {

class COutputFile final {
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    // Removes the partial file unless Commit succeeded.
    ~COutputFile();

    bool Open(std::u16string_view target);
    CSafeFile& File() { return m_file; }
    // The first failure of the open, the writes or the commit.
    std::optional<platform::FileFailure> Failure() const { return m_failure ? m_failure : m_file.Failure(); }
    // The temporary name the file is written under (empty before Open).
    const std::u16string& PartialPath() const { return m_partial; }
    // Closes the file and renames it onto the target: PKG_OK, PKG_E_WRITE when
    // the last bytes could not be stored, PKG_E_CREATE when the rename fails.
    int Commit();
    // The file that Commit replaced, still open (-1 when there was none): a
    // large file's blocks are freed when its last descriptor closes, which the
    // caller may leave for later. Closed by the destructor unless taken.
    int TakeReplaced();

private:
    CSafeFile m_file;
    std::u16string m_target;
    std::u16string m_partial;
    std::unique_ptr<platform::CRemoveOnSignal> m_onSignal;
    bool m_committed = false;
    std::optional<platform::FileFailure> m_failure; // of the open or the rename
    int m_replaced = -1;
};

} // namespace packager
