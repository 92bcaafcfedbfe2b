// The toolkit-free parts of the dialogs: the entries of a list, their keys,
// and adding many entries at once.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/text.h"
#include "support/memory_dialog.h"

namespace vantry {
namespace {

std::vector<std::string> Texts(const ListEntries& entries) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < entries.size(); ++i) out.emplace_back(entries[i]);
  return out;
}

// Entries put in and taken out at random places hold what a vector of
// strings would, also after the buffer drops the texts of erased ones.
TEST(ListEntries, HoldWhatWasPutInPlace) {
  std::mt19937 rng(5);
  ListEntries entries;
  std::vector<std::string> model;
  for (int step = 0; step < 3000; ++step) {
    if (model.empty() || rng() % 3 != 0) {
      const std::string text = std::to_string(step) + std::string(rng() % 60, static_cast<char>('a' + step % 26));
      const std::size_t at = rng() % (model.size() + 1);
      if (at == model.size()) entries.Append(text);
      else entries.Insert(at, text);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), text);
    } else {
      const std::size_t at = rng() % model.size();
      entries.Erase(at);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (step % 500 == 0) {
      ASSERT_EQ(Texts(entries), model) << step;
    }
  }
  while (!model.empty()) {  // emptied from the front, the buffer shrinking on the way
    entries.Erase(0);
    model.erase(model.begin());
  }
  EXPECT_TRUE(entries.empty());
  entries.Append("again");
  entries.Insert(0, "");
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{"", "again"}));
  EXPECT_EQ(entries.back(), "again");
  entries.Clear();
  EXPECT_EQ(entries.size(), 0u);
}

// The key made into a buffer that goes from entry to entry is the key made
// afresh: the upper case of the entry.
TEST(ListEntries, KeysInAReusedBuffer) {
  const std::vector<std::string> texts = {
      "a rather long entry, Anna-Lena", "", "o'neil", "Straße", "Jürgen", "Ольга", "x",
      std::string("nul\0byte", 8), "\xff\xfe broken", "ıb", "smith, john"};
  std::string key = "left over from before, and longer than any of them";
  for (const std::string& text : texts) {
    ListEntryKey(text, key);
    EXPECT_EQ(key, ListEntryKey(text)) << text;
    EXPECT_EQ(key, ToUpper(text)) << text;
  }
}

// A dialog without an AddStrings of its own adds the entries one by one.
TEST(ListEntries, AddedAtOnceToADialogThatAddsOneByOne) {
  constexpr int kList = 10;
  const DialogTemplate tmpl = {"T", "T", "MS Sans Serif", 8, 0, 0, 100, 100,
                               {{kList, ControlKind::kListBox, "", 0, 0, 50, 50, kSorted}}};
  DialogProc proc;
  testing::MemoryDialog one_by_one(tmpl, proc), at_once(tmpl, proc);
  ListEntries batch;
  for (const char* name : {"Smith, John", "Smith Hardware", "adams", "Baker"}) {
    one_by_one.AddString(kList, name);
    batch.Append(name);
  }
  at_once.AddStrings(kList, std::move(batch));
  EXPECT_EQ(at_once.Items(kList), one_by_one.Items(kList));
  EXPECT_EQ(at_once.Items(kList), (std::vector<std::string>{"adams", "Baker", "Smith Hardware", "Smith, John"}));
}

}  // namespace
}  // namespace vantry
