// Replays every fuzz target's seeds and every input that once made it fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "checks.h"
#include "platform/files.h"

#ifndef VANTRY_FUZZ_DIR
#error "VANTRY_FUZZ_DIR must name the fuzz folder"
#endif

namespace vantry {
namespace {

// Pairs a fuzz target's folder name with the function that must return true for every saved input;
// PrintTo makes gtest print the name rather than raw struct bytes.
struct Target {
  const char* name;
  std::function<bool(std::string_view)> check;
  friend void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
};

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, EverySavedInputKeepsItsProperties) {
  const Target& target = GetParam();
  int replayed = 0;
  // Regression inputs are replayed before corpus seeds; a target may lack either folder, and a
  // missing one is skipped.
  for (const char* kind : {"/regressions/", "/corpus/"}) {
    const std::filesystem::path folder = std::string(VANTRY_FUZZ_DIR) + kind + target.name;
    if (!std::filesystem::exists(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Skips directories and any file whose name starts with a dot.
      if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
      const auto bytes = ReadWholeFile(entry.path().string());
      // If a listed file cannot be read, the assertion ends this target's run at once.
      ASSERT_TRUE(bytes.has_value());
      EXPECT_TRUE(target.check(*bytes)) << entry.path();
      ++replayed;
    }
  }
  // Fails when nothing was replayed, so a wrong VANTRY_FUZZ_DIR or empty folders cannot pass
  // silently.
  EXPECT_GT(replayed, 0);
}

// The last argument names each instance after its target, e.g.
// Core/FuzzRegressions.EverySavedInputKeepsItsProperties/load_book.
INSTANTIATE_TEST_SUITE_P(Core, FuzzRegressions,
                         ::testing::Values(Target{"load_book", fuzz::CheckLoadBook},
                                           Target{"import_text", fuzz::CheckImportText},
                                           Target{"vcard_import", fuzz::CheckVCardImport},
                                           Target{"csv_import", fuzz::CheckCsvImport}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantry
