#include "PcgTool.h"

#include "platform/FileFailure.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// Output that could not be written is a failure of the run, as it is for
// any tool whose output is read by another program.
int CheckOutput(int status)
{
    errno = 0;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno != 0 ? errno : EIO;
    std::cerr << "pcgtool: write error: " << platform::SystemReason(error) << '\n';
    return status == 0 ? 1 : status;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return CheckOutput(pcgtool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr));
    } catch (const std::exception& error) {
        // Nothing below throws on bad input; this is for running out of memory.
        std::cerr << "pcgtool: " << error.what() << '\n';
        return 1;
    }
}
