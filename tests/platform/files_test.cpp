/*
 * Checks the file helpers on real files in the system temp directory. WriteFileAtomically and
 * SafeWriteFile either replace a file whole or leave it as it was. ReadWholeFile gives an empty
 * optional when it fails. ContentHash yields one value however its input is split. Each test that
 * writes first removes and recreates its own folder, so leftovers from an earlier run cannot
 * change the directory entry counts.
 */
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
  // The length 9 is given explicitly, so the embedded zero byte must be written and read back
  // rather than ending the text.
  ASSERT_TRUE(WriteFileAtomically(path, std::string("new\0bytes", 9)));
  EXPECT_EQ(*ReadWholeFile(path), std::string("new\0bytes", 9));
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The 0600 mode set before the write has to survive the replacement.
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

// The stamp's hash is the same however the bytes were cut on their way.
TEST(Files, ContentHashDoesNotDependOnThePieces) {
  std::string bytes(300000, '\0');
  // i * 7919 % 251 gives a non-constant byte pattern, so a hash that mixed up positions or piece
  // boundaries would differ.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
  ContentHash whole;
  whole.Add(bytes);
  // Pieces of 1 byte, an odd size, and sizes just below, at and above 65536.
  for (std::size_t piece : {1u, 182u, 65535u, 65536u, 70000u}) {
    ContentHash cut;
    for (std::size_t at = 0; at < bytes.size(); at += piece) cut.Add(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(cut.Value(), whole.Value()) << piece;
    EXPECT_EQ(cut.size(), bytes.size());
  }
  ContentHash shorter;
  shorter.Add(std::string_view(bytes).substr(0, bytes.size() - 1));
  // Dropping only the last byte must change the value.
  EXPECT_NE(shorter.Value(), whole.Value());
}

// A producer that gives up, or one whose start-over is taken, leaves the
// old file or exactly the second attempt.
TEST(Files, StreamedWriteGivesUpOrStartsOver) {
  const fs::path dir = fs::temp_directory_path() / "vantry_files_stream_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "book.vnt").string();
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  // The producer writes 3 MiB and then returns false; the file still reads "old" and the folder
  // holds one entry, so the partial output is discarded.
  const WriteResult given_up = SafeWriteFile(path, [](ByteSink& sink) {
    sink.Write(std::string(3 << 20, 'x'));
    return false;
  });
  EXPECT_FALSE(given_up.ok());
  EXPECT_EQ(*ReadWholeFile(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  ContentHash hash;
  const WriteResult written = SafeWriteFile(
      path,
      [](ByteSink& sink) {
        sink.Write(std::string(2 << 20, 'a'));
        // Restart drops the 2 MiB already written, leaving only "second" in the file.
        sink.Restart();
        sink.Write("second");
        return true;
      },
      {}, &hash);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*ReadWholeFile(path), "second");
  // The hash passed as the last argument covers exactly the bytes that ended up in the file, equal
  // to StampOf's hash for them.
  EXPECT_EQ(hash.Value(), StampOf(path, "second").hash);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantry
