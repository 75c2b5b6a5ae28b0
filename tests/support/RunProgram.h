#pragma once
// Runs a real executable of the project in a folder, as a shell would, and
// collects what it says.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Outcome {
    int status = -1; // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// `arg` in single quotes for the shell, whatever it holds.
std::string ShellQuote(const std::string& arg);

// Runs `program` with `args` in `folder`, standard input empty. With a time
// limit, one that runs longer is killed and gives status 124 (as timeout
// does). `shell` runs before it in the same shell (a limit to set).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& folder, int seconds = 0, const std::string& shell = {});

} // namespace testsupport
