// vantry-cli: the book without a window, for scripts, backups and conversions.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantry {

// Runs one command line (without the program name); returns the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantry
