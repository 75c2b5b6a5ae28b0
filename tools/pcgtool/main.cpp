#include "PcgTool.h"

#include "platform/FileFailure.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// Output that could not be written is a failure of the run, as it is for
// any tool whose output is read by another program: for diff, whose 1 means
// "they differ", it is trouble (2), as for cmp.
int CheckOutput(int status, bool diff)
{
    errno = 0;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno != 0 ? errno : EIO;
    std::cerr << "pcgtool: write error: " << platform::SystemReason(error) << '\n';
    if (diff)
        return 2;
    return status == 0 ? 1 : status;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return CheckOutput(pcgtool::Run(arguments, std::cout, std::cerr), !arguments.empty() && arguments[0] == "diff");
    } catch (const std::exception& error) {
        // Nothing below throws on bad input; this is for running out of memory.
        std::cerr << "pcgtool: " << error.what() << '\n';
        return 1;
    }
}
