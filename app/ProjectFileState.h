#pragma once
// The project's file as the document knows it: its path, what it held when the
// document last read or wrote it whole (to tell what another program did to
// it since, and when a save has nothing to write), the reason the last write
// failed, and the mark that tells a second window the project is open here.

#include "app/UserInterface.h"
#include "model/Project.h"
#include "platform/FileSystem.h"
#include "platform/Fingerprint.h"
#include "platform/OpenMarker.h"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

class CProjectFileState final {
public:
    const std::u16string& Path() const { return m_path; }
    // The file the project was just read from or written to whole, with
    // its bytes (nullopt: not known).
    void Take(const std::u16string& path, const std::optional<platform::ContentFingerprint>& bytes);
    // A path only, for a project not written yet.
    void SetPath(const std::u16string& path) { m_path = path; }
    // No file any more: what was known of it goes, its mark is released.
    void Forget();

    // Writes `project` whole; false with the reason kept for ErrorText.
    bool Write(const model::CProject& project);
    // Writes the build's counters of `project` into the file: the whole
    // project when `whole` and nobody changed the file meanwhile, else only
    // the counters into the file as it is, which must still read whole.
    bool WriteCounters(const model::CProject& project, bool whole);
    void ClearError() { m_error = 0; }
    // "Error saving project file %s." with the reason of the last write
    // that failed ("No space left on device").
    std::u16string ErrorText() const;

    // The file is still the one last read or written here, and could be
    // written again: saving an unchanged project would write the same bytes.
    bool CouldBeLeftAsItIs() const;
    // Another program removed the file this document read or wrote.
    bool Vanished() const;
    // What another program did to the file since; nullopt for nothing (or
    // for a file that cannot be read now, which the write will report).
    std::optional<FileBehind> Behind() const;

    // Marks each file taken from now on (PROJECT.vtp.open).
    void MarkOpenProjects() { m_marksOpenProjects = true; }
    // Marks the file when it is new here; true when another window has it
    // open too.
    bool MarkOpen();

private:
    bool IsAsHeld() const;

    // What the file held when it was read or written whole.
    struct HELD final {
        platform::FileStatus status;
        std::int64_t takenNs = 0;           // when the status was taken
        platform::ContentFingerprint bytes; // of what was read or written
    };
    static std::optional<HELD> HeldOf(const std::u16string& path,
                                      const std::optional<platform::ContentFingerprint>& bytes);

    std::u16string m_path;
    std::optional<HELD> m_held;
    // The bytes of the file when this document last read or wrote it whole;
    // what another program did to the file is told against them.
    std::optional<platform::ContentFingerprint> m_diskBytes;
    int m_error = 0; // errno of the last failed write
    bool m_marksOpenProjects = false;
    platform::COpenMarker m_openMarker;
    std::u16string m_markedPath;
};

} // namespace app
