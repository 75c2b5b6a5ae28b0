#pragma once
// A file operation that failed: the file and the system's error number. The
// handle that failed keeps it (CSafeFile, CSourceFile, ...), and whoever ran
// the operation takes it from there to name the cause, as
// "files/readme.txt: No such file or directory".

#include <filesystem>
#include <string>

namespace platform {

struct FileFailure {
    std::filesystem::path path;
    int error = 0;
};

// The system's words for an error number ("No such file or directory").
std::string SystemReason(int error);
// "path: reason".
std::string Describe(const FileFailure& failure);

} // namespace platform
