#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace vantry {
namespace {

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesContentAndKeepsMode) {
  const fs::path dir = fs::temp_directory_path() / "vantry_files_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "book.vnt").string();
  { std::ofstream(path) << "old contents"; }
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomically(path, std::string("new\0bytes", 9)));
  EXPECT_EQ(*ReadWholeFile(path), std::string("new\0bytes", 9));
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temp left
  fs::remove_all(dir);
}

TEST(Files, FailedWriteLeavesNoTraceAndReportsWhy) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomically("/nonexistent-dir/book.vnt", "x", &error));
  EXPECT_NE(error.find("/nonexistent-dir/book.vnt"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile("/nonexistent-dir/book.vnt", &error).has_value());
  EXPECT_FALSE(ReadWholeFile("/tmp", &error).has_value());  // a folder is not a file
}

}  // namespace
}  // namespace vantry
