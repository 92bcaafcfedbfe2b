/*
 * Drives the plain-text import and export through a `ColumnConfig`: how it maps columns to card
 * slots and relabels them, how a line splits in each separator mode, how lines become cards and
 * where import stops, how cards become lines, whole round trips, the blockwise Windows-1252
 * conversion, the write messages, and merging a serialized book. `ImportText` and `ExportText`
 * read `book.settings.import_config` and `export_config`, so each test sets these through `Use`,
 * `Export` or `Config` before it calls them. `ScriptedHost` collects the message boxes that the
 * tests check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "bookfile/book.h"
#include "model/column_config.h"
#include "platform/files.h"
#include "platform/ansi.h"
#include "transfer/text_transfer.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

// Clearing `tab` makes the typed separator the one in force, as a typed separator does in the
// dialog.
ColumnConfig Config(std::string_view separator, bool quoted = false) {
  ColumnConfig c;
  c.tab = 0;
  SetFixedText(c.separator, separator);
  c.quoted = quoted;
  return c;
}

// The 25 expected entries are the field-table rows. Rows 13 to 17 are the hidden work address, so
// their columns map to -1 and their pool entries keep their labels. A placed visible row, such as
// row 0, leaves `kNoLabel` in the pool.
TEST(ColumnConfig, SetAllClearAllAndSlotMap) {
  ColumnConfig c;
  SetAllFields(c);
  BuildSlotMap(c);
  const std::vector<int> expected = {6, 7, 18, 19, 8, 9, 10, 11, 0, 1, 2, 12, 13, -1, -1, -1, -1, -1, 20, 21, 16, 17, 24, 22, 23};
  for (std::size_t i = 0; i < kColumnCount; ++i)
    EXPECT_EQ(c.slot_map[i], i < expected.size() ? expected[i] : -1) << i;
  EXPECT_EQ(c.pool[0], kNoLabel);
  EXPECT_EQ(LabelText(c.pool[13]), "Work_Adr1");  // hidden rows stay
  ClearAllFields(c);
  BuildSlotMap(c);
  for (auto slot : c.slot_map) EXPECT_EQ(slot, -1);
  EXPECT_EQ(LabelText(c.pool[0]), "Last_Name");
}

// Relabelling to International changes the columns and the visible pool entries. Home_Adr3 fills
// City's slot 2, Home_Adr4 fills State's slot 12, and `<NOT_USED>` maps to -1. A second `false`
// changes nothing, and `true` restores the USA labels.
TEST(ColumnConfig, RelabellingAndCodes) {
  ColumnConfig c;
  c.columns[0] = LabelByText("City");
  c.columns[1] = LabelByText("State");
  c.columns[2] = LabelByText("Zip");
  c.pool[10] = kNoLabel;  // City placed
  Relabel(c, false);
  EXPECT_EQ(c.usa, 0);
  EXPECT_EQ(LabelText(c.columns[0]), "Home_Adr3");
  EXPECT_EQ(LabelText(c.columns[1]), "Home_Adr4");
  EXPECT_EQ(LabelText(c.columns[2]), "<NOT_USED>");
  EXPECT_EQ(LabelText(c.pool[15]), "Work_City");  // hidden pool rows are not relabelled
  EXPECT_EQ(LabelText(c.pool[11]), "Home_Adr4");  // a visible pool entry is
  BuildSlotMap(c);
  EXPECT_EQ(c.slot_map[0], 2);
  EXPECT_EQ(c.slot_map[1], 12);
  EXPECT_EQ(c.slot_map[2], -1);
  Relabel(c, false);  // already International: nothing
  EXPECT_EQ(LabelText(c.columns[0]), "Home_Adr3");
  Relabel(c, true);
  EXPECT_EQ(LabelText(c.columns[0]), "City");
  EXPECT_EQ(LabelText(c.columns[2]), "Zip");
  // These pin the stored codes: a few fixed codes and their labels, two codes that fail to decode,
  // and `EncodeLabel` then `DecodeLabel` giving back every label.
  EXPECT_EQ(*DecodeLabel(102, 25), LabelByText("Home_Adr3"));
  EXPECT_EQ(*DecodeLabel(99, 25), LabelByText("<NOT_USED>"));
  EXPECT_EQ(*DecodeLabel(100, 25), LabelByText("<NOT_USED >"));
  EXPECT_FALSE(DecodeLabel(24, 22).has_value());
  EXPECT_FALSE(DecodeLabel(77, 25).has_value());
  for (Label l = 0; l < kLabelCount; ++l) EXPECT_EQ(*DecodeLabel(EncodeLabel(l), 25), l);
}

// An empty field in the middle is kept, but a trailing separator adds no last field. ";;" splits
// only on the pair. In tab mode quotes stay literal. An empty separator yields 50 empty fields. In
// quoted mode a doubled quote becomes one quote, and an unclosed quote takes the rest of the line.
// Past 50 fields the rest are dropped.
TEST(ImportSplit, Modes) {
  const struct {
    const char* separator;
    bool quoted;
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {",", false, "Smith,,John", {"Smith", "", "John"}},
      {",", false, "Smith,John,", {"Smith", "John"}},
      {";;", false, "a;b;;c", {"a;b", "c"}},
      {"\t", false, "\"q\"\tx", {"\"q\"", "x"}},
      {"", false, "Smith,John", std::vector<std::string>(50)},
      {"\"\"", true, "\"Smith\",\"\",\"John\"", {"Smith", "", "John"}},
      {"\"\"", true, "\"a,b\",\"c\"", {"a,b", "c"}},
      {"\"\"", true, "\"say \"\"hi\"\"\",\"x\"", {"say \"hi\"", "x"}},
      {"\"\"", true, "\"open", {"open"}},
      {"\"\"", true, "\"a\"\"b\",\"c\"\"d\",\"e", {"a\"b", "c\"d", "e"}},
      {"\"\"", true, "\"x\"\"", {"x\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitImportLine(c.line, Config(c.separator, c.quoted)), c.fields) << c.line;
  std::string many;
  for (int i = 0; i < 60; ++i) many += "f" + std::to_string(i) + ",";
  EXPECT_EQ(SplitImportLine(many, Config(",")).size(), 50u);
}

class ImportTest : public ::testing::Test {
 protected:
  // Places every visible field in its table-row column: column 0 Last_Name, 1 First_Name, 2 Title,
  // and so on.
  void Use(std::string_view separator, bool quoted = false) {
    book.settings.import_config = Config(separator, quoted);
    SetAllFields(book.settings.import_config);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c)) out.push_back(EntryText(book.store, c));
    return out;
  }
  // Returns the first card whose last name matches, or `kNoCard`.
  CardRef Named(std::string_view last) {
    for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
      if (book.store.Text(c, kLastName) == last) return c;
    return kNoCard;
  }
  ScriptedHost host;
  Book book{host};
};

TEST_F(ImportTest, CardsFromLines) {
  Use(",");
  const std::string long_title(60, 't');
  // Five lines give four cards, because the empty line between the CRLFs is skipped. The 22nd
  // column is Note, where an escaped "\r" becomes CRLF and 60 characters are kept whole.
  const ImportResult r = ImportText(book, "Smith,John," + long_title + "\r\n\r\nadams,,,,,\nNote,,,,,,,,,,,,,,,,,,,,,one\\rtwo " + std::string(60, 'n') + "\nLast");
  EXPECT_EQ(r.stop, ImportStop::kEnd);
  EXPECT_EQ(r.cards, 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"adams", "Last", "Note", "Smith, John"}));  // stored as they stand
  // In unquoted mode the 60-character title is cut to 49. An empty first name is stored as one
  // space, and USA addressing gives mode 1.
  EXPECT_EQ(book.store.Text(Named("Smith"), kTitle), std::string(49, 't'));
  EXPECT_EQ(book.store.Text(Named("Note"), kNote), "one\r\ntwo " + std::string(60, 'n'));
  EXPECT_EQ(book.store.Text(Named("adams"), kFirstName), " ");
  EXPECT_EQ(book.store.Card(Named("Smith")).mode, 1);
  EXPECT_FALSE(book.store.Text(Named("Last"), kCardKey).empty());
  EXPECT_TRUE(host.messages.empty());

  Use("\"\"", true);
  book.settings.import_config.usa = 0;
  // In quoted mode the whole 60-character title survives, and `usa == 0` gives mode 0.
  ImportText(book, "\"Quoted\",\"\",\"" + long_title + "\"\n");
  EXPECT_EQ(book.store.Text(Named("Quoted"), kTitle), long_title);
  EXPECT_EQ(book.store.Card(Named("Quoted")).mode, 0);
}

TEST_F(ImportTest, StopsKeepEarlierCards) {
  Use(",");
  ImportResult r = ImportText(book, "One,1\nTwo,2\n,nameless\nFour,4\n");
  // The nameless third line stops the import, and the two cards before it stay. A single IMPORT
  // message begins with the abort banner.
  EXPECT_EQ(r.stop, ImportStop::kLastNameMissing);
  EXPECT_EQ(Names(), (std::vector<std::string>{"One, 1", "Two, 2"}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "IMPORT");
  EXPECT_EQ(host.messages[0].text.rfind("          Aborting Import !!\n\n", 0), 0u);

  // A 3071-character line stops the import after Five's card, while a 3070-character line passes.
  r = ImportText(book, "Five,5\n" + std::string(3071, 'x') + "\nSix,6\n");
  EXPECT_EQ(r.stop, ImportStop::kLineTooLong);
  EXPECT_EQ(r.cards, 1);
  EXPECT_NE(host.messages.back().text.find("exceeded 3072 characters"), std::string::npos);
  r = ImportText(book, std::string(3070, 'y') + "\n");
  EXPECT_EQ(r.stop, ImportStop::kEnd);

  // A never-configured import has no separator: every field is empty.
  book.settings.import_config = ColumnConfig{};
  // A default config has no separator, so every field, Last_Name included, comes out empty.
  r = ImportText(book, "Smith\tJohn\n");
  EXPECT_EQ(r.stop, ImportStop::kLastNameMissing);
}

TEST_F(ImportTest, BookExtensionsAndMissingFile) {
  const fs::path dir = fs::temp_directory_path() / ("vantry_import_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ScriptedHost quiet;
  Book other(quiet);
  const CardRef c = other.store.NewCard();
  other.store.SetText(c, kLastName, "Fromabook");
  other.store.SetText(c, kFirstName, " ");
  other.store.InsertPlain(c);
  const std::string bytes = SerializeBook(other);
  // The same book bytes are written under three spellings of the extension. The checks expect
  // ".VNT" and ".vnt" to be read as books and ".Vnt" not to be.
  for (const char* name : {"a.VNT", "b.vnt", "c.Vnt"}) WriteFileAtomically((dir / name).string(), bytes);
  Use(",");
  EXPECT_TRUE(ImportTextFile(book, (dir / "a.VNT").string()).was_book);
  EXPECT_TRUE(ImportTextFile(book, (dir / "b.vnt").string()).was_book);
  // Importing the same book twice keeps both copies of its card, where the merge below keeps one.
  EXPECT_EQ(book.store.CountAll(), 2);  // appended, not merged
  const ImportResult text = ImportTextFile(book, (dir / "c.Vnt").string());
  EXPECT_FALSE(text.was_book);
  EXPECT_EQ(ImportTextFile(book, (dir / "none.dmp").string()).stop, ImportStop::kCannotOpen);
  fs::remove_all(dir);
}

class ExportTest : public ImportTest {
 protected:
  void Export(std::string_view separator, bool quoted, std::vector<std::string> labels) {
    ColumnConfig& c = book.settings.export_config;
    c = Config(separator, quoted);
    // An empty label leaves that column unmapped, so it is exported empty.
    for (std::size_t i = 0; i < labels.size(); ++i) c.columns[i] = labels[i].empty() ? kNoLabel : LabelByText(labels[i]);
  }
  CardRef Add(std::map<int, std::string> fields, std::uint16_t flags = 0) {
    const CardRef c = book.store.NewCard();
    for (const auto& [slot, text] : fields) book.store.SetText(c, slot, text);
    // Flags are set before `InsertPlain`, so a hidden card is inserted already hidden.
    book.store.Card(c).flags = flags;
    book.store.InsertPlain(c);
    return c;
  }
};

TEST_F(ExportTest, Lines) {
  Add({{kLastName, "Smith"}, {kFirstName, "John"}, {kNote, std::string("a\r\nb\0", 5)}});
  Add({{kLastName, "Hidden"}, {kFirstName, "H"}}, kFlagHidden);
  Add({{kLastName, "Say \"hi\""}, {kFirstName, " "}});
  Export(",", false, {"Last_Name", "", "First_Name"});
  // Unquoted, every field is followed by the separator, the hidden card is skipped, and a blank
  // first name goes out as its single space.
  EXPECT_EQ(ExportText(book), "Say \"hi\",, ,\nSmith,,John,\n");
  Export("\"\"", true, {"", "Last_Name", "Note"});
  // Quoted, each field sits in quotes with commas between and none after, and inner quotes are
  // doubled. The note's CRLF is written as the two characters backslash and r, and its trailing
  // NUL is not written.
  EXPECT_EQ(ExportText(book), "\"\",\"Say \"\"hi\"\"\",\"\"\n\"\",\"Smith\",\"a\\rb\"\n");
  Export(";;", false, {"Last_Name", "First_Name"});
  EXPECT_EQ(ExportText(book), "Say \"hi\";; ;;\nSmith;;John;;\n");
  Export(",", false, {});
  // With no mapped columns, each visible card still yields an empty line.
  EXPECT_EQ(ExportText(book), "\n\n");
}

TEST_F(ExportTest, RoundTripThroughExportAndImport) {
  Add({{kLastName, "Smith"}, {kFirstName, "John"}, {kEmail, "js@x.org"}, {kNote, std::string("line 1\r\nline, 2\0", 16)},
       {kAddress1, "1 Main St"}, {kCity, "Springfield"}, {kState, "IL"}, {kZip, "62701"}, {kBirthDay, "1/2"},
       {kFlags, "AB"}, {kUrl, "http://x.org"}, {kCardKey, "smit0001"}, {kHomePhone, "555"}});
  Add({{kLastName, "O'Neil \"Ace\""}, {kFirstName, " "}, {kTitle, "Dr., PhD"}, {kCardKey, "o'ne0002"}});
  for (bool quoted : {true, false}) {
    book.settings.export_config = Config(quoted ? "\"\"" : "\t", quoted);
    SetAllFields(book.settings.export_config);
    const std::string text = ExportText(book);
    ScriptedHost h;
    Book again(h);
    again.settings.import_config = book.settings.export_config;
    // The import reuses the export's config, so every column lands back in the slot it came from.
    ASSERT_EQ(ImportText(again, text).cards, 2) << text;
    for (CardRef a = book.store.First(), b = again.store.First(); a != kNoCard; a = book.store.Next(a), b = again.store.Next(b)) {
      ASSERT_NE(b, kNoCard);
      for (int slot = 0; slot < kLabelledSlots; ++slot) {
        // Work-address slots are skipped because no column carries them.
        const bool work_address = (slot >= kWorkAdr1 && slot <= kWorkCity) || slot == kWorkState || slot == kWorkZip;
        if (work_address) continue;  // never exported
        EXPECT_EQ(again.store.Text(b, slot), book.store.Text(a, slot)) << SlotLabel(slot) << (quoted ? " quoted" : " tab");
      }
    }
  }
}

// The Windows-1252 export is converted a block of rows at a time: across
// many blocks it is the whole text converted at once, with the same count
// of characters the encoding lacks.
TEST_F(ExportTest, Windows1252ExportIsTheWholeTextConverted) {
  // 3000 cards give more than 200000 bytes, which spans many conversion blocks. Each card has two
  // characters that Windows-1252 lacks, Ł and 東, so `replaced` must be 6000 whichever way the text
  // is converted.
  for (int i = 0; i < 3000; ++i)
    Add({{kLastName, "Łukasz " + std::to_string(i)}, {kFirstName, "Zoë"}, {kNote, std::string(i % 97, 'n') + " € 東"},
         {kCity, i % 2 ? "Kraków" : "Paris"}});
  for (bool quoted : {true, false}) {
    book.settings.export_config = Config(quoted ? "\"\"" : "\t", quoted);
    SetAllFields(book.settings.export_config);
    std::size_t replaced = 0, whole_replaced = 0;
    const std::string bytes = ExportBytes(book, TextEncoding::kCp1252, &replaced);
    const std::string whole = Utf8ToCp1252(ExportText(book), '?', &whole_replaced);
    ASSERT_GT(bytes.size(), 200000u);
    EXPECT_EQ(bytes, whole);
    EXPECT_EQ(replaced, whole_replaced);
    EXPECT_EQ(replaced, 3000u * 2);  // Ł and 東 (ë, € and ó are Windows-1252)
  }
}

TEST_F(ExportTest, WriteReportsSuccessAndFailure) {
  Add({{kLastName, "A"}, {kFirstName, " "}});
  const std::string path = (fs::temp_directory_path() / ("vantry_export_" + std::to_string(::getpid()) + ".dmp")).string();
  // A written export shows "Export File Written" under the Save_Export caption. A path whose
  // directory does not exist returns false and shows a "could not be written" message.
  EXPECT_TRUE(WriteTextExport(book, path));
  EXPECT_EQ(host.messages.back().text, "Export File Written");
  EXPECT_EQ(host.messages.back().caption, "Save_Export");
  fs::remove(path);
  EXPECT_FALSE(WriteTextExport(book, "/nonexistent-dir/x.dmp"));
  EXPECT_NE(host.messages.back().text.find("could not be written"), std::string::npos);
}

TEST(Merge, IntoEmptyAndExistingBook) {
  ScriptedHost host;
  Book sibling(host);
  for (auto [last, first, phone] : {std::tuple{"Smith", "John", "555-2"}, std::tuple{"Li", "Mei", "555-3"}}) {
    const CardRef c = sibling.store.NewCard();
    sibling.store.SetText(c, kLastName, last);
    sibling.store.SetText(c, kFirstName, first);
    sibling.store.SetText(c, kHomePhone, phone);
    sibling.store.InsertPlain(c);
  }
  const std::string bytes = SerializeBook(sibling);
  Book book(host);
  book.settings.row_title = "Mine";
  // Loading into an empty book adds both cards and sets the store's root, and the book's own
  // `row_title` is kept.
  LoadBookFromBytes(book, bytes, true, true);
  EXPECT_EQ(book.store.CountAll(), 2);
  EXPECT_NE(book.store.root(), kNoCard);
  EXPECT_EQ(book.settings.row_title, "Mine");
  const CardRef smith = book.store.Last();
  book.store.SetText(smith, kWorkPhone, "keep");
  // Loading the same bytes again leaves two cards. The existing card keeps the work phone set on
  // it in between and still has the matching home phone.
  LoadBookFromBytes(book, bytes, true, true);
  EXPECT_EQ(book.store.CountAll(), 2);
  EXPECT_EQ(book.store.Text(smith, kWorkPhone), "keep");
  EXPECT_EQ(book.store.Text(smith, kHomePhone), "555-2");
}

}  // namespace
}  // namespace vantry
