// vantry-cli run in the test's process, in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace vantry::testing {

// Each test gets a folder named from the process id and the test's name, so tests of one binary
// and parallel runs do not share files; TearDown removes the folder whatever the test left in it.
class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("vantry_cli_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Clears out and err first, so after each call they hold only that call's output; returns
  // RunCli's exit code.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return RunCli(args, out, err);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Binary mode writes the bytes as given, \r\n included.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir;
  std::ostringstream out, err;
};

}  // namespace vantry::testing
