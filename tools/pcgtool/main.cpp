#include "PcgTool.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        return pcgtool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::exception& error) {
        // Nothing below throws on bad input; this is for running out of memory.
        std::cerr << "pcgtool: " << error.what() << '\n';
        return 1;
    }
}
