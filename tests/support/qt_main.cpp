// Test entry for everything that needs a QApplication: always offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A fixed folder under the temp directory serves as Qt's runtime folder; setenv with 0 keeps any
  // value already set.
  const auto runtime = std::filesystem::temp_directory_path() / "vantry-test-runtime";
  std::filesystem::create_directories(runtime);
  // Read, write and search for the owner alone (0700).
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
