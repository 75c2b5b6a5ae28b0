/*
 * Puts one shell command line together, runs it with std::system and hands back the exit status
 * and both output streams. The streams pass through two fixed files in the sandbox root, which are
 * removed once read, so runs have to follow one another.
 */
#include "support/RunProgram.h"

#include "support/TestEnvironment.h"

#include <sys/wait.h>

#include <cstdlib>

namespace testsupport {

std::string ShellQuote(const std::string& arg)
{
    std::string quoted = "'";
    // A quote cannot be escaped inside single quotes: it closes them, adds \' and opens them
    // again, so it's becomes 'it'\''s'.
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& folder, int seconds, const std::string& shell)
{
    // Beside the sandbox's files, not in the folder the program looks at.
    const std::filesystem::path outFile = SandboxRoot() / ".run-out";
    const std::filesystem::path errFile = SandboxRoot() / ".run-err";
    // The text of shell goes in unquoted, so it must end with its own separator, as in "ulimit -f
    // 8; ".
    std::string command = "cd " + ShellQuote(folder.string()) + " && " + shell +
                          (seconds > 0 ? "timeout -s KILL " + std::to_string(seconds) + " " : std::string()) +
                          ShellQuote(program);
    for (const auto& arg : args)
        command += " " + ShellQuote(arg);
    command += " >" + ShellQuote(outFile.string()) + " 2>" + ShellQuote(errFile.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    if (raw != -1 && WIFEXITED(raw))
        outcome.status = WEXITSTATUS(raw);
    outcome.out = TakeFile(outFile);
    outcome.err = TakeFile(errFile);
    return outcome;
}

} // namespace testsupport
