#pragma once
// How an operation of the package engine failed, as one value: the build,
// the wrap and the reader keep it on the object that ran the operation, and
// every front end (the output pane, batch mode and its report, pcgtool) reads
// the same value and turns it into text with the one table below.

#include "platform/FileFailure.h"

#include <optional>
#include <string>
#include <string_view>

namespace packager {

struct PackagerError {
    int code = 0;        // a PackagerResult (or a front end's own code); 0 is no failure
    std::u16string path; // the file the failure is about, as the engine opened it; empty when none
    int systemError = 0; // the system's error number for that file; 0 when the system gave none
    // What neither the code nor the system error can say. With a path, the
    // reason about that file ("a folder, not a file"); without one, a
    // sentence naming the entry and the rule it broke.
    std::u16string detail;
    int entry = -1; // position of the entry the failure is about in the project's list; -1 when none

    bool Failed() const { return code != 0; }
    bool NamesAFile() const { return !path.empty() && (systemError != 0 || !detail.empty()); }
    // Keeps the first file failure: what follows it is usually its echo (a
    // close after a failed write, a clean-up).
    void NoteFile(const std::optional<platform::FileFailure>& failure);
};

// The text the output shows for a build's (or wrap's) result code: empty
// for 0, and a text that reads as a failure for every other code.
std::u16string BuildResultText(int code);
// The text a reader gives for a result code of reading a package's header.
std::u16string ReadResultText(int code);
// The reason about the error's file: the detail, or the system's words.
std::u16string FileReason(const PackagerError& error);
// What a file of that status mode (st_mode) is when it is no regular file
// ("a folder, not a file"); empty for a regular file.
std::u16string NotAFileReason(int statMode);
// The same for the file at `path` as it is now, and for a loop of symbolic
// links; empty for a regular file or one that is not there.
std::u16string NotAFileReasonAt(std::u16string_view path);

} // namespace packager
