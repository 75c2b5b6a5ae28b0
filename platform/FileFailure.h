#pragma once
// The first file operation that failed since it was last taken: the file and
// the system's error number. The layers below only log such failures; a
// caller whose user reads no log (a batch build on a build server) takes it
// to name the cause, as "files/readme.txt: No such file or directory".
// The first failure is kept because what follows it is usually its echo
// (a close after a failed write, a clean-up).

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct FileFailure {
    std::filesystem::path path;
    int error = 0;
};

// Thread-safe; a build thread notes, the thread that waits for it takes.
void NoteFileFailure(const std::filesystem::path& path, int error);
// The failure noted first since the last call, and forgets it.
std::optional<FileFailure> TakeFileFailure();

// The system's words for an error number ("No such file or directory").
std::string SystemReason(int error);
// "path: reason".
std::string Describe(const FileFailure& failure);

} // namespace platform
