#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// The save streams the image to the file: a book of several megabytes whose
// last card in file order needs UTF-8 is written over in the other
// encoding, and the file holds exactly the image, with the stamp that tells
// a later save that nobody else wrote it.
TEST_F(SaveBookTest, StreamedSaveWritesTheImageAndItsStamp) {
  ScriptedHost host;
  Book book(host);
  for (int i = 0; i < 6000; ++i) {
    const CardRef c = AddCard(book, "Name" + std::to_string(100000 + i), "Émile");
    book.store.SetText(c, kNote, std::string(900, 'n'));
  }
  const std::string path = (dir / "big.vnt").string();
  ASSERT_TRUE(SaveBook(book, path));
  EXPECT_EQ(book.tag, "V001");
  EXPECT_EQ(*ReadWholeFile(path), SerializeBook(book));
  EXPECT_FALSE(ChangedOnDisk(book, path));

  AddCard(book, "Aaa", "Łukasz");  // first in the list: the last card the image holds
  ASSERT_TRUE(SaveBook(book, path));
  EXPECT_EQ(book.tag, "V002");
  const std::string bytes = *ReadWholeFile(path);
  EXPECT_GT(bytes.size(), 5u << 20);
  EXPECT_EQ(bytes, SerializeBook(book));
  EXPECT_FALSE(ChangedOnDisk(book, path));

  // Read back a piece at a time (cards and texts straddle the pieces), it
  // is the same book, and its stamp is that of the file.
  Book again(host);
  const LoadResult loaded = LoadBook(again, path, false, false);
  EXPECT_TRUE(loaded.Complete());
  EXPECT_EQ(loaded.cards_read, 6001);
  EXPECT_EQ(SerializeBook(again), bytes);
  EXPECT_FALSE(ChangedOnDisk(again, path));

  // Another writer's bytes of the same size are told apart.
  std::string other = bytes;
  other[bytes.size() / 2] ^= 1;
  ASSERT_TRUE(WriteFileAtomically(path, other));
  EXPECT_TRUE(ChangedOnDisk(book, path));
  EXPECT_TRUE(ChangedOnDisk(again, path));

  // A file cut inside a card far from its start: the cards before it are read.
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view(bytes).substr(0, bytes.size() - 50)));
  Book cut(host);
  const LoadResult partial = LoadBook(cut, path, false, false);
  EXPECT_TRUE(partial.truncated);
  EXPECT_EQ(partial.cards_read, 6000);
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

namespace vantry {
namespace {

// Where the texts of a book sit in its image, so that tests can read them
// as the file holds them.
bool Holds(const std::string& bytes, const std::string& piece) { return bytes.find(piece) != std::string::npos; }

TEST(BookFormat, WindowsTextsKeepTheOldTagAndOthersTakeTheNewOne) {
  ScriptedHost host;
  Book book(host);
  book.settings.row_title = "Café € Œuvre";
  ASSERT_TRUE(SetFixedValue(book.settings.export_config.separator, "¦"));
  AddCard(book, "Émile", "Zoë");
  std::string bytes = SerializeBook(book);
  EXPECT_EQ(bytes.substr(0, 4), "V001");
  EXPECT_TRUE(Holds(bytes, "\xC9mile"));               // Windows-1252, as every older book
  EXPECT_TRUE(Holds(bytes, "Caf\xE9 \x80 \x8Cuvre"));
  EXPECT_FALSE(Holds(bytes, "É"));

  // One character beyond Windows-1252, in a card or in the settings, makes it V002.
  const struct {
    const char* what;
    std::function<void(Book&)> change;
  } cases[] = {
      {"a card", [](Book& b) { AddCard(b, "Wałęsa", "Łucja"); }},
      {"a header text", [](Book& b) { b.settings.simple_title = "住所録"; }},
  };
  for (const auto& c : cases) {
    Book changed(host);
    ASSERT_EQ(LoadBookFromBytes(changed, bytes, false, false).status, LoadStatus::kOk);
    c.change(changed);
    const std::string unicode = SerializeBook(changed);
    EXPECT_EQ(unicode.substr(0, 4), "V002") << c.what;
    EXPECT_TRUE(Holds(unicode, "Émile")) << c.what;  // every text in UTF-8 now
    EXPECT_TRUE(Holds(unicode, "Café € Œuvre")) << c.what;
    Book again(host);
    ASSERT_EQ(LoadBookFromBytes(again, unicode, false, false).status, LoadStatus::kOk) << c.what;
    EXPECT_EQ(SerializeBook(again), unicode) << c.what;
    EXPECT_EQ(again.settings.row_title, "Café € Œuvre");
    EXPECT_EQ(FixedValue(again.settings.export_config.separator), "¦");
    EXPECT_TRUE(Holds(unicode, "\xA6"));  // fixed fields stay Windows-1252, in V002 too
  }
  // A fixed field takes only what Windows-1252 holds, and only what fits.
  EXPECT_FALSE(SetFixedValue(book.settings.long_distance_prefix, "+١"));
  EXPECT_FALSE(SetFixedValue(book.settings.export_config.separator, "¦¦¦"));
  EXPECT_TRUE(SetFixedValue(book.settings.export_config.separator, "»»"));
  EXPECT_EQ(FixedValue(book.settings.export_config.separator), "»»");

  // The old form on request: "?" for what it cannot hold, counted.
  Book polish(host);
  AddCard(polish, "Wałęsa", "Łucja");
  polish.settings.row_title = "Żółć";
  std::size_t replaced = 0;
  const std::string old = SerializeBook(polish, nullptr, BookFormat::kLegacy, &replaced);
  EXPECT_EQ(old.substr(0, 4), "V001");
  EXPECT_EQ(replaced, 8u);  // ł ę Ł, the card key's ł ę, Ż ł ć
  EXPECT_TRUE(Holds(old, "Wa??sa"));
  EXPECT_TRUE(Holds(old, "?\xF3?\?"));
}

TEST(BookFormat, DamagedUnicodeTextsAreKeptAsTheyAre) {
  ScriptedHost host;
  Book book(host);
  AddCard(book, "Wałęsa");
  std::string bytes = SerializeBook(book);
  const std::size_t at = bytes.find("ł");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = '\xFF';  // no longer UTF-8
  Book damaged(host);
  ASSERT_EQ(LoadBookFromBytes(damaged, bytes, false, false).status, LoadStatus::kOk);
  EXPECT_EQ(SerializeBook(damaged), bytes);  // nothing lost, nothing invented
}

TEST(BookFormat, LongWindowsTextsGrowInUtf8WithoutLoss) {
  ScriptedHost host;
  Book book(host);
  const CardRef c = AddCard(book, "Long");
  // 16,000 accented letters: 16,000 bytes in the file, 32,000 in UTF-8.
  std::string note;
  for (int i = 0; i < 16000; ++i) note += "é";
  ASSERT_TRUE(book.store.SetText(c, kNote, note));
  const std::string bytes = SerializeBook(book);
  EXPECT_EQ(bytes.substr(0, 4), "V001");
  Book again(host);
  EXPECT_TRUE(LoadBookFromBytes(again, bytes, false, false).Complete());
  EXPECT_EQ(again.store.Text(again.store.First(), kNote), note);

  // A Windows-1252 text too long for a card in UTF-8 is cut, said, and the
  // book is not taken as complete, so it is never saved over its file.
  Book empty(host);
  const std::size_t header = SerializeBook(empty).size();
  Book source(host);
  source.store.SetText(AddCard(source, "Big"), kNote, "QQQQ");
  std::string file = SerializeBook(source);
  file.replace(file.find("QQQQ"), 4, std::string(30000, '\xE9'));
  file[header + 2 * kNote] = static_cast<char>(30000 & 0xFF);
  file[header + 2 * kNote + 1] = static_cast<char>(30000 >> 8);
  Book big(host);
  const LoadResult read = LoadBookFromBytes(big, file, false, false);
  EXPECT_FALSE(read.Complete());
  EXPECT_FALSE(big.complete);
  EXPECT_NE(host.messages.back().text.find("too long to be held in Unicode"), std::string::npos);
  EXPECT_EQ(big.store.Text(big.store.First(), kNote).size(), CardStore::kMaxText - 1);  // whole characters
}

}  // namespace
}  // namespace vantry
