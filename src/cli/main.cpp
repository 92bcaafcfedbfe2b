/*
 * Runs one command from the arguments after the program name, with standard output going through
 * an FdOutput buffer.
 */
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vantry::FdOutput buffer(STDOUT_FILENO);
  std::ostream out(&buffer);
  return vantry::RunCli(args, out, std::cerr);
}
