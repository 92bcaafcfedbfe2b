// Contact files as other programs write them (tests/data/import: imitations
// of each layout, written for these tests) read into an empty book, each
// compared with the cards its NAME.expected.json holds and the report of
// NAME.expected.txt. Set
// VANTRY_UPDATE_GOLDEN=1 to write the expected files afresh, then read the
// difference before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_fixture.h"

namespace vantry::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFiles = fs::path(VANTRY_SOURCE_DIR) / "tests/data/import";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ImportFilesTest : public CliFixture {};

TEST_F(ImportFilesTest, EveryFileGivesItsCards) {
  Write("empty.json", R"({"cards": []})");
  ASSERT_EQ(Run({"build", Path("empty.json"), Path("empty.vnt")}), 0) << err.str();
  const bool update = std::getenv("VANTRY_UPDATE_GOLDEN") != nullptr;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kFiles)) {
    const fs::path file = entry.path();
    const std::string ext = file.extension().string();
    if (ext != ".csv" && ext != ".vcf") continue;
    ++files;
    const std::string name = file.stem().string();
    SCOPED_TRACE(file.filename().string());
    const std::string book = Path(name + ".vnt");
    const int code = Run({ext == ".csv" ? "import-csv" : "vcard-import", Path("empty.vnt"), file.string(), "--out", book});
    const std::string report = err.str();
    ASSERT_EQ(code, 0) << report;
    ASSERT_EQ(Run({"dump", book}), 0) << err.str();
    // The cards (NAME.expected.json), and what the import said (NAME.expected.txt).
    const std::string dump = out.str();
    const std::size_t cards = dump.find("\"cards\"");
    ASSERT_NE(cards, std::string::npos);
    const std::string got = "{\n  " + dump.substr(cards);
    const fs::path expected = kFiles / (name + ".expected.json");
    const fs::path said = kFiles / (name + ".expected.txt");
    if (update) {
      std::ofstream(expected, std::ios::binary) << got;
      std::ofstream(said, std::ios::binary) << report;
    }
    EXPECT_EQ(got, ReadAll(expected));
    EXPECT_EQ(report, ReadAll(said));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vantry::testing
