/*
 * Tests the book loader by building file images in memory with the BookBytes helpers and passing
 * them to LoadBookFromBytes, or writing them to disk for LoadBook. A parameterised suite loads the
 * same two-card book in each version layout. Before the load, MarkSettings gives the settings
 * values that no file holds, so the suite can check exactly which header fields each version tag
 * replaces. Further tests cover appending and merging into an open book, opening over it, refused
 * tags and missing files, and damaged input: truncations, bad layouts, out-of-range lengths,
 * overlong header texts, every prefix and random byte corruption. A ScriptedHost records each
 * message the loader shows, so tests can check its text, caption and icon.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bookfile/book.h"
#include "support/book_bytes.h"

namespace vantry {
namespace {

using testing::AppendCard;
using testing::AppendHeader;
using testing::BookBytes;
using testing::HeaderValues;

// Lists cards as "Last,First" in the store's First-to-Next order, which puts Alpha before Zeta
// even though Zeta was read first.
std::vector<std::string> Names(const Book& book) {
  std::vector<std::string> out;
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
    out.push_back(std::string(book.store.Text(c, kLastName)) + "," + std::string(book.store.Text(c, kFirstName)));
  return out;
}

// Settings that no file in these tests holds, to see which fields a load replaced.
void MarkSettings(BookSettings& s) {
  s.carried10 = "Before";
  // Weight 7 is the marker the version suite expects back for display entries the file did not
  // replace.
  for (auto& d : s.display) d = {0, 7};
  s.carried12 = "b";
  s.import_config.columns[0] = 0;  // Last_Name
  s.import_config.pool[0] = 0;
  s.export_config.columns[0] = 0;
  s.entry_mode = 5;
  s.find_type = 5;
  SetFixedText(s.long_distance_prefix, "before");
  s.email_shown = 5;
  // Longer than the stored title, so the V001 check only passes if the whole string is replaced.
  s.row_title = "Before title that is longer than the stored one";
  // Older files keep this counter, so their generated keys start at 0100, e.g. zeta0100 then
  // alph0101 in a 22-slot file.
  s.card_key_counter = 100;
  // Switched on so the suite can check that every load turns dialing off.
  s.dialer.enable_dialing = 1;
}

// One file layout: the tag written into the header plus the card record geometry; 1.14 appears
// with two geometries.
struct VersionCase {
  std::string tag;
  int pool_count;      // 0 before the column configurations exist
  bool forced_usa;     // every card becomes a USA card
  int mode_offset;     // where this version keeps the address-mode word
  // Record image size in bytes and number of length slots per card; in the 22-slot layouts
  // kCardKey falls outside the slots.
  int record_size, slot_count;
};

// Shown in failure output, e.g. "1.14 with 152-byte records".
void PrintTo(const VersionCase& v, std::ostream* os) { *os << v.tag << " with " << v.record_size << "-byte records"; }

class LoaderVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LoaderVersions, ReadsCardsAndExactlyTheFieldsOfTheVersion) {
  const VersionCase& v = GetParam();
  const HeaderValues values;
  BookBytes b;
  AppendHeader(b, v.tag, values);
  // Record size and slot count follow the header and come before the first card.
  b.U16(v.record_size).U16(v.slot_count);
  // The Note's CR LF checks that line breaks are read back byte for byte.
  AppendCard(b, {{kLastName, "Zeta"}, {kFirstName, "Ann"}, {kCardKey, "zeta0007"}, {kNote, "two\r\nlines"}}, 0,
             v.record_size, v.slot_count, v.mode_offset);
  // A first name of a single space shows in Names as "Alpha, ".
  AppendCard(b, {{kLastName, "Alpha"}, {kFirstName, " "}, {kHomePhone, "555-0100"}}, 1, v.record_size,
             v.slot_count, v.mode_offset);

  ScriptedHost host;
  Book book(host);
  // Marked before the load so each expectation below can tell a field the file replaced from one
  // it left alone.
  MarkSettings(book.settings);
  // Both flags false opens the file as a new book; later tests pass true to append, and true, true
  // to merge.
  const LoadResult r = LoadBookFromBytes(book, b.str(), false, false);
  ASSERT_EQ(r.status, LoadStatus::kOk);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(r.tag, v.tag);
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Alpha, ", "Zeta,Ann"}));
  const CardRef alpha = book.store.First(), zeta = book.store.Next(alpha);
  EXPECT_EQ(book.store.root(), zeta);  // the first card read
  EXPECT_EQ(book.store.Text(alpha, kHomePhone), "555-0100");
  EXPECT_EQ(book.store.Text(zeta, kNote), "two\r\nlines");
  // With forced_usa both cards end with mode 1; otherwise Zeta keeps 0 and Alpha 1.
  EXPECT_EQ(book.store.Card(zeta).mode, v.forced_usa ? 1 : 0);
  EXPECT_EQ(book.store.Card(zeta).flags, 0);
  EXPECT_EQ(book.store.Card(alpha).mode, 1);
  // Slots the layout lacks are zero after the load, except Card Key, which receives an
  // eight-character generated key.
  for (int j = v.slot_count; j < kSlotCount; ++j)
    EXPECT_EQ(book.store.Card(zeta).len[j], j == kCardKey ? 8 : 0) << "slot " << j;

  const BookSettings& s = book.settings;
  // Only V001 files carry the key counter, row title and index file name; older tags keep the
  // marked counter and title and leave the index name empty.
  const bool own = v.tag == "V001";
  // Keys: a stored one is kept (the 22-slot layout has no key slot); a card
  // without one gets the next number, in file order.
  int counter = own ? values.card_key_counter : 100;
  char key[16];
  // 27-slot layouts carry Zeta's stored key; in 22-slot ones Zeta, read first, takes the counter's
  // value and Alpha the next, e.g. zeta0100 then alph0101.
  if (v.slot_count > kCardKey) {
    EXPECT_EQ(book.store.Text(zeta, kCardKey), "zeta0007");
  } else {
    std::snprintf(key, sizeof key, "zeta%04d", counter++);
    EXPECT_EQ(book.store.Text(zeta, kCardKey), key);
  }
  // Alpha has no stored key in any layout, so it takes the counter's current value.
  std::snprintf(key, sizeof key, "alph%04d", counter);
  EXPECT_EQ(book.store.Text(alpha, kCardKey), key);
  // The counter ends one past the last key handed out, e.g. 101 for a 27-slot older file, 102 for
  // a 22-slot one.
  EXPECT_EQ(s.card_key_counter, counter + 1);

  // Tags compare as strings: "V001" sorts after every "1.xx" tag and so passes each threshold, and
  // two-digit minors order correctly, e.g. "1.14" < "1.15".
  EXPECT_EQ(s.carried10, v.tag >= "1.01" ? values.carried10 : "Before");
  EXPECT_EQ(s.display[0].weight, v.tag >= "1.02" ? values.display_weight : 7);
  EXPECT_EQ(s.display[8].weight, v.tag >= "1.07" ? values.display_weight : 7);
  EXPECT_EQ(s.display[9].weight, v.tag >= "1.14" ? values.display_weight : 7);
  EXPECT_EQ(s.carried12, v.tag >= "1.04" ? values.carried12 : "b");
  // Tags from 1.12 on supply ATDP; earlier ones leave ATDT, a field MarkSettings does not touch.
  EXPECT_EQ(FixedText(s.dialer.dial_prefix), v.tag >= "1.12" ? "ATDP" : "ATDT");
  EXPECT_EQ(s.dialer.enable_dialing, 0);  // always switched off by a load
  // Only layouts with pool codes read the column configurations; earlier tags keep the marked
  // Last_Name column.
  if (v.pool_count) {
    EXPECT_EQ(LabelText(s.import_config.columns[0]), "Home_Adr3");
    EXPECT_EQ(LabelText(s.import_config.pool[0]), "<NOT_USED>");
    // E_Mail's code is only looked up when the version has 25 pool codes.
    EXPECT_EQ(LabelText(s.export_config.columns[0]), v.pool_count == 25 ? "E_Mail" : "Last_Name");
    EXPECT_EQ(s.import_config.comma, 1);
    EXPECT_EQ(s.import_config.usa, 0);
    EXPECT_EQ(std::string(s.import_config.separator.data()), ",");
    EXPECT_EQ(s.export_config.quoted, 1);
  } else {
    EXPECT_EQ(LabelText(s.import_config.columns[0]), "Last_Name");
  }
  EXPECT_EQ(s.entry_mode, v.tag >= "1.15" ? values.entry_mode : 5);
  // The templates are not marked, so these checks show which ones the loader picks: 1.15 and later
  // give HOT3 and FIND_STRING.
  EXPECT_EQ(s.AddTemplate(), v.tag >= "1.15" ? "HOT3" : "HOT2");
  EXPECT_EQ(s.FindTemplate(), v.tag >= "1.15" ? "FIND_STRING" : "FIND_STRING_SIMP");
  EXPECT_EQ(FixedText(s.long_distance_prefix), v.tag >= "1.17" ? values.long_distance : "before");
  EXPECT_EQ(s.email_shown, v.tag >= "1.19" ? values.email_shown : 5);
  EXPECT_EQ(s.row_title, own ? values.row_title : "Before title that is longer than the stored one");
  EXPECT_EQ(s.index_file_name, own ? "index.htm" : "");
}

// Ten cases; 1.14 appears with both 182- and 152-byte records, so each case name adds the record
// size to stay unique.
INSTANTIATE_TEST_SUITE_P(
    AllLayouts, LoaderVersions,
    ::testing::Values(VersionCase{"1.00", 0, true, 180, 182, 27}, VersionCase{"1.02", 0, true, 180, 182, 27},
                      VersionCase{"1.07", 0, true, 180, 182, 27}, VersionCase{"1.10", 0, true, 180, 182, 27},
                      VersionCase{"1.12", 0, false, 150, 152, 22}, VersionCase{"1.14", 22, false, 150, 182, 27},
                      VersionCase{"1.14", 22, false, 150, 152, 22}, VersionCase{"1.16", 25, false, 180, 182, 27},
                      VersionCase{"1.19", 25, false, 180, 182, 27}, VersionCase{"V001", 25, false, 180, 182, 27}),
    [](const auto& info) {
      std::string name = info.param.tag + "_" + std::to_string(info.param.record_size);
      // gtest parameter names take only letters, digits and underscores, so "1.14_152" becomes
      // "1_14_152".
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// A two-card book, Smith then Brown, each with a stored key; the tag can be changed to load the
// same bytes under an older version.
std::string SmallBook(const std::string& tag = "V001") {
  BookBytes b;
  AppendHeader(b, tag, HeaderValues{});
  // 182-byte records with 27 slots, the layout of the V001 case in the suite above.
  b.U16(182).U16(27);
  AppendCard(b, {{kLastName, "Smith"}, {kFirstName, "John"}, {kHomePhone, "555-1111"}, {kCardKey, "smit0001"}});
  AppendCard(b, {{kLastName, "Brown"}, {kFirstName, "Bo"}, {kCardKey, "brow0002"}});
  return b.str();
}

TEST(Loader, AppendingKeepsSettingsAndFirstCardBecomesRoot) {
  ScriptedHost host;
  Book book(host);
  book.settings.row_title = "Mine";
  const LoadResult r = LoadBookFromBytes(book, SmallBook(), true, false);
  EXPECT_EQ(r.status, LoadStatus::kOk);
  // The settings survive because the load appends; in the V001 case above, opening the file
  // replaced row_title.
  EXPECT_EQ(book.settings.row_title, "Mine");
  EXPECT_EQ(book.store.Text(book.store.root(), kLastName), "Smith");
  LoadBookFromBytes(book, SmallBook(), true, false);  // plain insertion: duplicates stay
  // Four cards, each name twice, in store order.
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Brown,Bo", "Brown,Bo", "Smith,John", "Smith,John"}));
}

TEST(Loader, MergingFoldsCardsOfTheSameName) {
  ScriptedHost host;
  Book book(host);
  LoadBookFromBytes(book, SmallBook(), false, false);
  BookBytes b;
  AppendHeader(b, "1.16", HeaderValues{});
  b.U16(182).U16(27);
  AppendCard(b, {{kLastName, "Smith"}, {kFirstName, "John"}, {kHomePhone, "555-2222"}, {kWorkPhone, "555-3333"}});
  AppendCard(b, {{kLastName, "Smith"}, {kFirstName, "Jane"}});
  // Saved before the merge to show that merging, like appending, leaves the settings alone.
  const std::string title = book.settings.row_title;
  EXPECT_EQ(LoadBookFromBytes(book, b.str(), true, true).status, LoadStatus::kOk);
  // Jane has a different first name and is added as a new card; John's card takes both phones from
  // the file and keeps its key smit0001.
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Brown,Bo", "Smith,Jane", "Smith,John"}));
  // John sorts last of the three, so Last() is the merged card.
  const CardRef john = book.store.Last();
  EXPECT_EQ(book.store.Text(john, kHomePhone), "555-2222");
  EXPECT_EQ(book.store.Text(john, kWorkPhone), "555-3333");
  EXPECT_EQ(book.store.Text(john, kCardKey), "smit0001");
  EXPECT_EQ(book.settings.row_title, title);
}

TEST(Loader, OpeningReplacesBookAndClearsFlagsSelection) {
  ScriptedHost host;
  Book book(host);
  LoadBookFromBytes(book, SmallBook(), false, false);
  book.flags_selection.text = "AB";
  book.flags_selection.method = FlagsMethod::kAll;
  // Gives the book a current card and a flags selection, both of which opening a new file must
  // reset.
  book.store.set_current(book.store.First());
  LoadBookFromBytes(book, SmallBook(), false, false);
  // Two cards, not four: opening discards the old cards before reading.
  EXPECT_EQ(book.store.CountAll(), 2);
  EXPECT_EQ(book.store.current(), kNoCard);
  EXPECT_EQ(book.flags_selection.text, "");
  EXPECT_EQ(book.flags_selection.method, FlagsMethod::kNone);
}

TEST(Loader, HeaderOnlyFileGivesEmptyBookWithItsSettings) {
  ScriptedHost host;
  Book book(host);
  LoadBookFromBytes(book, SmallBook(), false, false);
  BookBytes b;
  AppendHeader(b, "V001", HeaderValues{});
  b.U16(182).U16(27);
  const LoadResult r = LoadBookFromBytes(book, b.str(), false, false);
  EXPECT_EQ(r.status, LoadStatus::kOk);
  EXPECT_EQ(r.root, kNoCard);
  EXPECT_EQ(book.store.CountAll(), 0);
  // Even with no card, the settings come from the header that HeaderValues wrote.
  EXPECT_EQ(book.settings.row_title, "Our Row Title");
  EXPECT_TRUE(host.messages.empty());
}

TEST(Loader, UnknownTagOrMissingFileShowsMessage) {
  ScriptedHost host;
  Book book(host);
  LoadBookFromBytes(book, SmallBook(), false, false);
  book.store.set_current(book.store.First());
  std::string other = SmallBook();
  // Overwrites the four-byte tag with one the loader does not know.
  other.replace(0, 4, "2.00");
  const LoadResult r = LoadBookFromBytes(book, other, false, false);
  EXPECT_EQ(r.status, LoadStatus::kNotRecognized);
  EXPECT_EQ(book.store.CountAll(), 0);  // the open book was already released
  EXPECT_EQ(book.store.current(), kNoCard);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "File Format Not Recognized");
  EXPECT_EQ(host.messages[0].caption, "Vantry");
  EXPECT_EQ(host.messages[0].icon, MbIcon::Stop);

  LoadBookFromBytes(book, SmallBook(), false, false);
  // A missing file is refused before the open book is touched, unlike an unknown tag.
  EXPECT_EQ(LoadBook(book, "/nonexistent/book.vnt", false, false).status, LoadStatus::kCannotOpen);
  EXPECT_EQ(host.messages.back().text, "File Does Not Exist");
  EXPECT_EQ(book.store.CountAll(), 2);  // untouched
  // Near misses: a later minor, an unknown V tag, a three-character tag and lower-case tags are
  // all refused, even when appending.
  for (const char* tag : {"1.20", "V003", "1.0", "v001", "v002"}) {
    std::string bad = SmallBook();
    // Pads with spaces and cuts to four bytes, e.g. "1.0" becomes "1.0 ".
    bad.replace(0, 4, std::string(tag).append(4, ' ').substr(0, 4));
    EXPECT_EQ(LoadBookFromBytes(book, bad, true, false).status, LoadStatus::kNotRecognized) << tag;
  }
}

TEST(Loader, ReadsFromDisk) {
  const auto path = std::filesystem::temp_directory_path() / "vantry_loader_test.vnt";
  { std::ofstream(path, std::ios::binary) << SmallBook(); }
  ScriptedHost host;
  Book book(host);
  EXPECT_EQ(LoadBook(book, path.string(), false, false).cards_read, 2);
  std::filesystem::remove(path);
}

// Damaged files never crash the loader; a refused file shows the format
// message, a torn last card is dropped with a warning, sound cards are kept.
TEST(Loader, DamagedFiles) {
  const std::string good = SmallBook();
  BookBytes header;
  AppendHeader(header, "V001", HeaderValues{});
  // The V001 header alone; the first card image starts at head.size() + 4, after the record size
  // and slot count.
  const std::string head = header.str();

  struct Case {
    const char* name;
    std::string bytes;
    LoadStatus status;
    int cards;
    bool truncated;
  };
  // Builds a one-card file with the given record size and slot count, to probe the layout checks.
  auto with_layout = [&](int record_size, int slot_count) {
    BookBytes b;
    b.Raw(head).U16(record_size).U16(slot_count);
    AppendCard(b, {{kLastName, "Smith"}, {kFirstName, "J"}});
    return b.str();
  };
  BookBytes negative;
  negative.Raw(head).U16(182).U16(27);
  AppendCard(negative, {{kLastName, "Neg"}, {kFirstName, "X"}});
  std::string neg = negative.str();
  // Card lengths sit at the start of the record image, two bytes per slot, low byte first, so 0xF0
  // 0xFF reads as -16.
  neg[head.size() + 4 + 2 * kTitle] = '\xF0';  // Title length -16
  neg[head.size() + 4 + 2 * kTitle + 1] = '\xFF';
  BookBytes huge;
  huge.Raw(head).U16(182).U16(27);
  AppendCard(huge, {{kLastName, "Huge"}, {kFirstName, "X"}});
  std::string big = huge.str();
  big[head.size() + 4 + 2 * kNote] = '\xFF';  // Note length 32767, file holds none of it
  big[head.size() + 4 + 2 * kNote + 1] = '\x7F';
  BookBytes long_header;
  long_header.Raw("1.01");
  // Follows the layout of LongHeaderTextsAreCutToTheirCapacity, but where carried10's text belongs
  // it writes the length 0xFFFF followed by only five bytes.
  for (int i = 0; i < 14; ++i) long_header.Text(std::string(300, 'x'));  // beyond every capacity
  long_header.Text("c4").Text("c5").Zeros(260).U16(7).U16(8).U16(9).U16(0xFFFF).Raw("short");

  // Refused layouts and the empty file read nothing; cut files keep the cards finished before the
  // cut and report truncated, e.g. losing the last byte keeps only Smith.
  const Case cases[] = {
      {"empty file", "", LoadStatus::kNotRecognized, 0, false},
      // A file that ends inside its settings read no card: not complete.
      {"tag only", "V001", LoadStatus::kOk, 0, true},
      {"ends inside header", good.substr(0, 700), LoadStatus::kOk, 0, true},
      {"ends inside first card image", good.substr(0, head.size() + 4 + 100), LoadStatus::kOk, 0, true},
      {"ends inside last text", good.substr(0, good.size() - 1), LoadStatus::kOk, 1, true},
      {"record size 0", with_layout(0, 27), LoadStatus::kNotRecognized, 0, false},
      {"record size 183", with_layout(183, 27), LoadStatus::kNotRecognized, 0, false},
      {"slot count 28", with_layout(182, 28), LoadStatus::kNotRecognized, 0, false},
      {"slot count 0", with_layout(182, 0), LoadStatus::kOk, 1, true},  // its texts read as a torn image
      {"negative length", neg, LoadStatus::kOk, 1, false},
      {"length beyond file", big, LoadStatus::kOk, 0, true},
      {"header texts too long", long_header.str(), LoadStatus::kOk, 0, true},  // its last length runs past the end
  };
  // A fresh book and host for each case, so the counts and messages belong to that case alone.
  for (const Case& c : cases) {
    ScriptedHost host;
    Book book(host);
    const LoadResult r = LoadBookFromBytes(book, c.bytes, false, false);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(book.store.CountAll(), c.cards) << c.name;
    EXPECT_EQ(r.truncated, c.truncated) << c.name;
    // Header texts are cut to capacity whatever the input: carried10 to at most 31 bytes and each
    // carried1 entry to at most 49.
    EXPECT_EQ(book.settings.carried10.size() <= 31, true) << c.name;
    for (int i = 0; i < 6; ++i) EXPECT_LE(book.settings.carried1[static_cast<std::size_t>(i)].size(), 49u) << c.name;
    if (c.status == LoadStatus::kNotRecognized) {
      ASSERT_FALSE(host.messages.empty()) << c.name;
      EXPECT_EQ(host.messages.back().text, "File Format Not Recognized") << c.name;
      // "Row Name List" is the title a new Book starts with.
      EXPECT_EQ(book.settings.row_title, "Row Name List") << c.name;  // refused files change no setting
    }
  }
}

TEST(Loader, NegativeLengthReadsAsEmptySlot) {
  BookBytes header;
  AppendHeader(header, "V001", HeaderValues{});
  BookBytes b;
  b.Raw(header.str()).U16(182).U16(27);
  AppendCard(b, {{kLastName, "Neg"}, {kFirstName, "X"}, {kZip, "12345"}});
  std::string bytes = b.str();
  // The Zip text must still read back whole, so the negative length must not disturb where the
  // other texts are read from.
  bytes[header.size() + 4 + 2 * kTitle] = '\xF0';
  bytes[header.size() + 4 + 2 * kTitle + 1] = '\xFF';
  ScriptedHost host;
  Book book(host);
  LoadBookFromBytes(book, bytes, false, false);
  ASSERT_EQ(book.store.CountAll(), 1);
  EXPECT_EQ(book.store.Card(book.store.First()).len[kTitle], 0);
  EXPECT_EQ(book.store.Text(book.store.First(), kZip), "12345");
}

TEST(Loader, LongHeaderTextsAreCutToTheirCapacity) {
  BookBytes b;
  b.Raw("1.01");
  for (int i = 0; i < 14; ++i) b.Text(std::string(300, 'x'));
  // Each header text keeps a fixed number of bytes: 49 for carried1[0], 99 for carried3[1], 93 of
  // the 100 y's for carried4 and 31 of the 40 z's for carried10.
  b.Text(std::string(100, 'y')).Text("c5").Zeros(260).U16(7).U16(8).U16(9).Text(std::string(40, 'z'));
  b.U16(182).U16(27);
  AppendCard(b, {{kLastName, "Smith"}, {kFirstName, "J"}});
  ScriptedHost host;
  Book book(host);
  EXPECT_EQ(LoadBookFromBytes(book, b.str(), false, false).cards_read, 1);
  EXPECT_EQ(book.settings.carried1[0], std::string(49, 'x'));
  EXPECT_EQ(book.settings.carried3[1], std::string(99, 'x'));
  EXPECT_EQ(book.settings.carried4, std::string(93, 'y'));
  EXPECT_EQ(book.settings.carried10, std::string(31, 'z'));
}

// Every prefix and many single-byte corruptions of a valid book load without
// crashing, and never yield more cards than the intact file.
TEST(Loader, SurvivesEveryPrefixAndCorruption) {
  // Tag 1.14 with 182-byte records, one of the layouts the version suite covers.
  const std::string good = SmallBook("1.14");
  // Runs from n = 0 to the whole file, so the empty and the complete inputs are both tried.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    ScriptedHost host;
    Book book(host);
    LoadBookFromBytes(book, good.substr(0, n), false, false);
    ASSERT_LE(book.store.CountAll(), 2);
  }
  // The fixed seed gives the same 3000 corruptions on every run.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string bad = good;
    for (int k = 0; k < 3; ++k) {
      // A linear congruential step: the bits from 8 up pick the position and the top byte gives
      // the value, three changes per round.
      seed = seed * 1103515245 + 12345;
      bad[(seed >> 8) % bad.size()] = static_cast<char>(seed >> 24);
    }
    ScriptedHost host;
    Book book(host);
    LoadBookFromBytes(book, bad, false, false);
    // Corruption may lose cards but must never yield more than the intact file's two.
    ASSERT_LE(book.store.CountAll(), 2);
  }
}

}  // namespace
}  // namespace vantry
