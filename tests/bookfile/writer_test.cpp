#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bookfile/book.h"
#include "bookfile/byte_io.h"
#include "platform/files.h"
#include "support/book_bytes.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

CardRef AddCard(Book& book, const std::string& last, const std::string& first = " ") {
  const CardRef c = book.store.NewCard();
  book.store.SetText(c, kLastName, last);
  book.store.SetText(c, kFirstName, first);
  book.store.Card(c).mode = 1;
  MakeCardKey(book.store, c, book.settings.card_key_counter);
  book.store.InsertPlain(c);
  return c;
}

// The cards of a serialized book, in file order: (Last_Name, stored flag word).
std::vector<std::pair<std::string, int>> FileOrder(const std::string& bytes) {
  ScriptedHost host;
  Book probe(host);
  // Find where the cards start by writing an empty book with the same settings.
  const std::size_t header = SerializeBook(probe).size();
  std::vector<std::pair<std::string, int>> out;
  std::size_t pos = header;
  while (pos + kRecordImageSize <= bytes.size()) {
    const RecordImage image = UnpackRecord(reinterpret_cast<const unsigned char*>(bytes.data() + pos));
    pos += kRecordImageSize;
    std::string last;
    for (int j = 0; j < kSlotCount; ++j) {
      if (image.len[j] <= 0) continue;
      if (j == kLastName) last = bytes.substr(pos, static_cast<std::size_t>(image.len[j]));
      pos += static_cast<std::size_t>(image.len[j]);
    }
    out.push_back({last, image.flags});
  }
  EXPECT_EQ(pos, bytes.size());
  return out;
}

std::vector<std::string> Lasts(const std::vector<std::pair<std::string, int>>& order) {
  std::vector<std::string> out;
  for (const auto& [last, flags] : order) out.push_back(last);
  return out;
}

TEST(Writer, MidpointFirstOrderGivesShallowTree) {
  ScriptedHost host;
  Book book(host);
  for (int i = 9; i >= 0; --i) AddCard(book, "C" + std::to_string(i));
  const std::string bytes = SerializeBook(book);
  const auto order = FileOrder(bytes);
  EXPECT_EQ(Lasts(order), (std::vector<std::string>{"C5", "C2", "C4", "C6", "C8", "C1", "C3", "C7", "C9", "C0"}));
  for (std::size_t i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(order[i].second, kFlagWritten);
  EXPECT_EQ(order.back().second, 0);
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c)) EXPECT_EQ(book.store.Card(c).flags, 0);

  Book reloaded(host);
  LoadBookFromBytes(reloaded, bytes, false, false);
  EXPECT_EQ(reloaded.store.Depth(), 4);
  EXPECT_EQ(reloaded.store.Text(reloaded.store.root(), kLastName), "C5");
}

TEST(Writer, DeletedCardsAreLeftOutHiddenOnesAreWritten) {
  ScriptedHost host;
  Book book(host);
  std::vector<CardRef> cards;
  for (int i = 0; i < 10; ++i) cards.push_back(AddCard(book, "C" + std::to_string(i)));
  book.store.Card(cards[5]).flags = kFlagDeleted;
  book.store.Card(cards[3]).flags = kFlagHidden;
  book.store.Card(cards[7]).flags = kFlagDeleted | kFlagHidden;  // hidden by a find after deletion
  EXPECT_EQ(Lasts(FileOrder(SerializeBook(book))),
            (std::vector<std::string>{"C2", "C4", "C6", "C8", "C1", "C3", "C9", "C0"}));

  book.store.Card(cards[3]).flags = 0;
  book.store.Card(cards[7]).flags = 0;
  EXPECT_EQ(Lasts(FileOrder(SerializeBook(book))),
            (std::vector<std::string>{"C2", "C4", "C6", "C8", "C1", "C3", "C7", "C9", "C0"}));

  Book one(host);
  AddCard(one, "Only");
  EXPECT_EQ(Lasts(FileOrder(SerializeBook(one))), (std::vector<std::string>{"Only"}));
  one.store.Card(one.store.First()).flags = kFlagDeleted;
  Book reopened(host);
  EXPECT_EQ(LoadBookFromBytes(reopened, SerializeBook(one), false, false).root, kNoCard);
}

TEST(Writer, RoundTripKeepsSettingsCardsAndBytes) {
  ScriptedHost host;
  Book book(host);
  book.settings.row_title = "Family";
  book.settings.col_header_text = "";
  book.settings.display[kShowNote].shown = 1;
  book.settings.import_config.columns[3] = LabelByText("Home_Adr4");
  book.settings.export_config.pool[2] = kNoLabel;
  book.settings.find_type = 0;
  book.settings.carried19[100] = 0x42;
  book.settings.dialer.enable_dialing = 1;
  const CardRef c = AddCard(book, "Émile", "Zoë");
  book.store.SetText(c, kNote, std::string("note\0", 5));
  book.store.SetText(c, kAddress2, "Apt 4");
  book.store.Card(c).mode = 0;
  AddCard(book, "Ames");

  const std::string first = SerializeBook(book);
  Book again(host);
  ASSERT_EQ(LoadBookFromBytes(again, first, false, false).status, LoadStatus::kOk);
  again.settings.dialer.enable_dialing = 1;  // the load switched it off; compare the rest
  EXPECT_EQ(SerializeBook(again), first);
  EXPECT_EQ(again.settings.row_title, "Family");
  EXPECT_EQ(LabelText(again.settings.import_config.columns[3]), "Home_Adr4");
  const CardRef e = again.store.Last();
  EXPECT_EQ(again.store.Card(e).len[kNote], 5);
  EXPECT_EQ(again.store.Card(e).mode, 0);
  EXPECT_EQ(again.store.Text(e, kFirstName), "Zoë");
}

TEST(Writer, OlderFilesComeBackAsCurrentBooks) {
  testing::BookBytes b;
  testing::AppendHeader(b, "1.14", testing::HeaderValues{});
  b.U16(152).U16(22);
  testing::AppendCard(b, {{kLastName, "Old"}, {kFirstName, "Card"}}, 0, 152, 22, 150);
  ScriptedHost host;
  Book book(host);
  LoadBookFromBytes(book, b.str(), false, false);
  const std::string bytes = SerializeBook(book);
  Book again(host);
  const LoadResult r = LoadBookFromBytes(again, bytes, false, false);
  EXPECT_EQ(r.tag, "V001");
  EXPECT_EQ(again.settings.dialer.enable_dialing, 0);
  EXPECT_EQ(LabelText(again.settings.import_config.columns[0]), "Home_Adr3");
  EXPECT_EQ(LabelText(again.settings.import_config.pool[24]), "Dummy2");  // 22 codes came back as 25
  EXPECT_EQ(again.store.Card(again.store.First()).mode, 0);
  EXPECT_EQ(again.store.Text(again.store.First(), kCardKey), "old0000");
}

class SaveBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantry_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SaveBookTest, SavingShowsHiddenCardsAgain) {
  ScriptedHost host;
  Book book(host);
  const CardRef a = AddCard(book, "A");
  const CardRef b = AddCard(book, "B");
  book.store.Card(a).flags = kFlagHidden;
  book.flags_selection.text = "X";
  const std::string path = (dir / "book.vnt").string();
  ASSERT_TRUE(SaveBook(book, path));
  EXPECT_EQ(book.store.CountVisible(), 2);
  EXPECT_EQ(book.store.current(), a);
  EXPECT_EQ(book.flags_selection.text, "");
  EXPECT_EQ(host.wait_count, 1);
  EXPECT_EQ(host.wait_depth, 0);
  Book again(host);
  EXPECT_EQ(LoadBook(again, path, false, false).cards_read, 2);
  (void)b;
}

TEST_F(SaveBookTest, FailedSaveKeepsOldFileAndReports) {
  ScriptedHost host;
  Book book(host);
  AddCard(book, "A");
  const std::string blocker = (dir / "not-a-dir").string();
  { std::ofstream(blocker) << "x"; }
  EXPECT_FALSE(SaveBook(book, blocker + "/book.vnt"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "Vantry");
  EXPECT_NE(host.messages[0].text.find("not-a-dir/book.vnt"), std::string::npos);

  // A folder in the way of the rename: nothing of the old entry changes and no temporary file stays.
  const fs::path target = dir / "taken.vnt";
  fs::create_directories(target / "inside");
  EXPECT_FALSE(SaveBook(book, target.string()));
  EXPECT_TRUE(fs::exists(target / "inside"));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
  EXPECT_EQ(entries, 2);

  // Hidden marks stay as they were when nothing was written.
  book.store.Card(book.store.First()).flags = kFlagHidden;
  EXPECT_FALSE(SaveBook(book, blocker + "/book.vnt"));
  EXPECT_EQ(book.store.CountVisible(), 0);
}

// Books filled to the end of the card memory: whatever the writer writes,
// the loader reads back whole; what it could not, the writer refuses and the
// old file stays.
TEST_F(SaveBookTest, BooksAtTheArenaLimitSaveOnlyWhenTheyReopenWhole) {
  constexpr int kBlocks = 6;
  std::mt19937 random(12);
  int saved = 0, refused = 0;
  for (int round = 0; round < 120; ++round) {
    ScriptedHost host;
    Book book(host, kBlocks);
    int cards = 0;
    for (;;) {  // add cards until the arena gives out; the last one is not kept
      const CardRef c = book.store.NewCard();
      if (c == kNoCard) break;
      bool ok = book.store.SetText(c, kLastName, "N" + std::to_string(random() % 100000));
      ok = ok && book.store.SetText(c, kFirstName, " ");
      ok = ok && book.store.SetText(c, kNote, std::string(random() % 3000, 'n'));
      ok = ok && book.store.SetText(c, kAddress1, std::string(random() % 200, 'a'));
      ok = ok && MakeCardKey(book.store, c, book.settings.card_key_counter);
      if (!ok) break;
      book.store.InsertPlain(c);
      ++cards;
    }
    const std::string path = (dir / "full.vnt").string();
    WriteFileAtomically(path, "old");
    if (!SaveBook(book, path)) {
      ++refused;
      EXPECT_EQ(*ReadWholeFile(path), "old");
      EXPECT_NE(host.messages.back().text.find("too large to be opened again"), std::string::npos);
      continue;
    }
    ++saved;
    Book again(host, kBlocks);
    const LoadResult r = LoadBook(again, path, false, false);
    EXPECT_TRUE(r.Complete()) << "round " << round;
    EXPECT_EQ(again.store.CountAll(), cards) << "round " << round;
  }
  EXPECT_GT(saved, 0);
  EXPECT_GT(refused, 0);  // the check is reached, not only passed
}

}  // namespace
}  // namespace vantry
