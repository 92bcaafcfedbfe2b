// Replays the fuzzer's seed books and every input that once made it fail.
#include <gtest/gtest.h>

#include <filesystem>

#include "bookfile/book.h"
#include "platform/files.h"
#include "transfer/text_transfer.h"

#ifndef VANTRY_FUZZ_REGRESSIONS
#error "VANTRY_FUZZ_REGRESSIONS must name the folder of saved inputs"
#endif

namespace vantry {
namespace {

TEST(FuzzRegressions, LoaderSurvivesEverySavedInput) {
  int replayed = 0;
  for (const char* folder : {VANTRY_FUZZ_REGRESSIONS, VANTRY_FUZZ_CORPUS})
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
    const auto bytes = ReadWholeFile(entry.path().string());
    ASSERT_TRUE(bytes.has_value());
    ScriptedHost host;
    Book book(host, 64);
    LoadBookFromBytes(book, *bytes, false, false);
    LoadBookFromBytes(book, *bytes, true, true);
    Book again(host, 64);
    LoadBookFromBytes(again, SerializeBook(book), false, false);
    EXPECT_EQ(again.store.CountAll(), book.store.CountAll()) << entry.path();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

TEST(FuzzRegressions, ImportSurvivesEverySavedInput) {
  int replayed = 0;
  for (const char* folder : {VANTRY_FUZZ_DIR "/regressions/import_text", VANTRY_FUZZ_DIR "/corpus/import_text"})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
      const std::string bytes = ReadWholeFile(entry.path().string()).value_or("");
      if (bytes.empty()) continue;
      ScriptedHost host;
      Book book(host, 64);
      ColumnConfig& c = book.settings.import_config;
      static const char* const kSeparators[] = {"\"\"", "\t", ",", ";;"};
      const int layout = static_cast<unsigned char>(bytes[0]) % 4;
      c.quoted = layout == 0;
      SetFixedText(c.separator, kSeparators[layout]);
      SetAllFields(c);
      ImportText(book, std::string_view(bytes).substr(1));
      book.settings.export_config = c;
      Book again(host, 64);
      again.settings.import_config = c;
      ImportText(again, ExportText(book));
      if (c.quoted) {
        EXPECT_EQ(again.store.CountAll(), book.store.CountAll()) << entry.path();
      }
      ++replayed;
    }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace vantry
