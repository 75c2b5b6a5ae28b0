#pragma once
// A package file written under a temporary name beside its target
// ("<target>.part") and renamed onto the target only when every byte has been
// stored, the final flush and close included. A failed or abandoned write
// leaves no file under the target's name, and an earlier package there stays
// whole until the new one replaces it.

#include "packager/SafeFile.h"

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
    // Closes the file and renames it onto the target: PKG_OK, PKG_E_WRITE when
    // the last bytes could not be stored, PKG_E_CREATE when the rename fails.
    int Commit();

private:
    CSafeFile m_file;
    std::u16string m_target;
    std::u16string m_partial;
    bool m_committed = false;
};

} // namespace packager
