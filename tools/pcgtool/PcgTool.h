#pragma once
// pcgtool: inspects, checks and unpacks package files from the command line.
// Exit status 0 success, 1 a package fault, 2 a usage error.

#include <ostream>
#include <string>
#include <vector>

namespace pcgtool {

// Runs one command line (without the program name).
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace pcgtool
