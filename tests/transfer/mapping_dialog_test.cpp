// The column mapping dialogs driven in memory: the mapping, separator,
// addressing mode and encoding that a session with the dialog produces.
#include <gtest/gtest.h>

#include <memory>

#include "support/memory_dialog.h"
#include "transfer/mapping_dialogs.h"

namespace vantry::testing {
namespace {

using Entries = std::vector<std::string>;

// The field-table row of a label text ("City" is row 10).
int Row(std::string_view label) { return LabelByText(label); }

// Each test drives one dialog session. The OK button writes the mapping into the fixture's
// `config` and `pick`, so a second `Open` starts from what the first session left there.
class MappingDialogTest : public ::testing::Test {
 protected:
  // Builds a new proc over the fixture's `config` and `pick`, and a dialog from the import or
  // export template. `Initialize` fills the lists, so it must run before any `Choose`, `Click` or
  // `Type`.
  MemoryDialog& Open(bool import = true) {
    proc = std::make_unique<MappingDialogProc>(config, pick, import);
    dialog = std::make_unique<MemoryDialog>(import ? ImportConfigTemplate() : ExportConfigTemplate(), *proc);
    dialog->Initialize();
    return *dialog;
  }
  // A field is chosen by its text and a column by its index; the tests pick a field first, then
  // the column that takes it.
  void PickField(std::string_view label) { dialog->Choose(kCfgFields, std::string(label)); }
  void PickColumn(int column) { dialog->Choose(kCfgColumns, column); }
  // The tests read `config` only after this call, because OK is what stores the mapping there, and
  // it must end the dialog with result 1.
  void Ok() {
    dialog->Click(kCfgOk);
    EXPECT_TRUE(dialog->Ended());
    EXPECT_EQ(dialog->result(), 1);
  }
  // The slot each of the first columns fills, as OK leaves it (-1 skipped).
  std::vector<int> Slots(int columns) const {
    // Copies the first `columns` entries of `slot_map`. `columns` must not exceed the map's
    // length.
    return std::vector<int>(config.slot_map.begin(), config.slot_map.begin() + columns);
  }
  // The separator is a fixed char array, read up to its first NUL.
  std::string Separator() const { return std::string(config.separator.data()); }

  ColumnConfig config;
  MappingPick pick;
  std::unique_ptr<MappingDialogProc> proc;
  std::unique_ptr<MemoryDialog> dialog;
};

// List indices follow the field table only above the hidden rows. Index 13 of the list is
// `Birth_Day`, while row 13 of the field table is a hidden work-address row, so later tests
// convert a row with `FieldListRow`.
TEST_F(MappingDialogTest, ListsShowTheFieldsAndTheColumns) {
  MemoryDialog& d = Open();
  const Entries fields = d.Items(kCfgFields);
  ASSERT_EQ(fields.size(), 20u);  // the work address is never offered
  EXPECT_EQ(fields.front(), "Last_Name");
  EXPECT_EQ(fields[12], "Zip");
  EXPECT_EQ(fields[13], "Birth_Day");
  EXPECT_EQ(fields.back(), "Dummy2");
  // An empty column shows its number and two spaces before Skip. A placed column shows one space
  // before the field name.
  EXPECT_EQ(d.ItemCount(kCfgColumns), kColumnCount);
  EXPECT_EQ(d.GetItemText(kCfgColumns, 0), "<01>  Skip");
  EXPECT_EQ(d.GetItemText(kCfgColumns, 49), "<50>  Skip");
  EXPECT_EQ(d.SelectedItem(kCfgFields), "Last_Name");
  EXPECT_TRUE(d.IsChecked(kCfgTab));
  EXPECT_TRUE(d.IsChecked(kCfgUsa));
  EXPECT_FALSE(d.IsChecked(kCfgInternational));
}

// Each field-then-column pair fills that column. The field's own row turns into "< Used >" and
// stays in place, so the row numbers of the other fields do not shift.
TEST_F(MappingDialogTest, AFieldPickedThenAColumnPlacesIt) {
  MemoryDialog& d = Open();
  PickColumn(0);  // Last_Name is picked when the dialog opens
  PickField("First_Name");
  PickColumn(2);
  PickField("Home_Phone");
  PickColumn(1);
  PickField("E_Mail");
  PickColumn(3);
  EXPECT_EQ(d.GetItemText(kCfgColumns, 0), "<01> Last_Name");
  EXPECT_EQ(d.GetItemText(kCfgColumns, 1), "<02> Home_Phone");
  EXPECT_EQ(d.GetItemText(kCfgFields, Row("First_Name")), "< Used >");
  EXPECT_EQ(d.GetItemText(kCfgFields, FieldListRow(Row("E_Mail"))), "< Used >");
  Ok();
  // Column 5 was never given a field, so its slot is -1.
  EXPECT_EQ(Slots(5), (std::vector<int>{kLastName, kHomePhone, kFirstName, kEmail, -1}));
  // After OK, the pool entry of a placed field holds `kNoLabel`.
  EXPECT_EQ(config.pool[static_cast<std::size_t>(Row("First_Name"))], kNoLabel);
}

// Selecting a placed column and then a skipped one moves the field across and leaves the first
// column Skip.
TEST_F(MappingDialogTest, APlacedColumnMovesToASkippedOneOrBackToItsField) {
  MemoryDialog& d = Open();
  PickColumn(0);
  PickField("City");
  PickColumn(1);
  PickField("Zip");
  PickColumn(2);
  // Last_Name moves from column 1 to column 6.
  PickColumn(0);
  PickColumn(5);
  EXPECT_EQ(d.GetItemText(kCfgColumns, 0), "<01>  Skip");
  EXPECT_EQ(d.GetItemText(kCfgColumns, 5), "<06> Last_Name");
  EXPECT_EQ(d.SelectedItem(kCfgColumns), "<06> Last_Name");
  // City goes back to the field list through its own "< Used >" row.
  PickColumn(1);
  // With City's column selected, choosing City's "< Used >" row returns City to the list and frees
  // the column.
  d.Choose(kCfgFields, FieldListRow(Row("City")));
  EXPECT_EQ(d.GetItemText(kCfgFields, Row("City")), "City");
  EXPECT_EQ(d.GetItemText(kCfgColumns, 1), "<02>  Skip");
  Ok();
  EXPECT_EQ(Slots(6), (std::vector<int>{-1, -1, kZip, -1, -1, kLastName}));
  // A returned field's pool entry holds its own label again.
  EXPECT_EQ(config.pool[static_cast<std::size_t>(Row("City"))], Row("City"));
}

TEST_F(MappingDialogTest, AUsedFieldCannotBePicked) {
  MemoryDialog& d = Open();
  PickColumn(0);
  PickField("Title");
  d.Choose(kCfgFields, Row("Last_Name"));  // "< Used >" now: the pick stays on Title
  EXPECT_EQ(d.SelectedItem(kCfgFields), "Title");
  PickColumn(1);
  Ok();
  EXPECT_EQ(Slots(3), (std::vector<int>{kLastName, kTitle, -1}));
}

// A typed separator clears all three radio buttons and wins over a button clicked before it. Only
// two characters are kept, so "::x" stores "::". A typed "§" is stored as a single Windows-1252
// byte. Quoted mode stores two quote characters as its separator.
TEST_F(MappingDialogTest, SeparatorFromTheButtonsOrTyped) {
  struct Case {
    const char* name;
    int button;         // radio button clicked, 0 for none
    std::string typed;  // typed into the separator field afterwards
    std::int16_t tab, comma, quoted;
    std::string separator;
  };
  const Case cases[] = {
      {"tab", 0, "", 1, 0, 0, "\t"},
      {"comma", kCfgComma, "", 0, 1, 0, ","},
      {"quoted", kCfgQuoted, "", 0, 0, 1, "\"\""},
      {"typed", 0, ";", 0, 0, 0, ";"},
      {"typed over comma", kCfgComma, "|", 0, 0, 0, "|"},
      {"two kept of three", 0, "::x", 0, 0, 0, "::"},
      {"Windows-1252 character", 0, "§", 0, 0, 0, "\xA7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `config` is reset for each case because the OK of the case before it wrote into the same
    // object.
    config = ColumnConfig{};
    MemoryDialog& d = Open();
    if (c.button) d.Click(c.button);
    if (!c.typed.empty()) {
      d.Type(kCfgSeparator, c.typed);
      EXPECT_FALSE(d.IsChecked(kCfgTab) || d.IsChecked(kCfgComma) || d.IsChecked(kCfgQuoted));
    }
    Ok();
    EXPECT_EQ(config.tab, c.tab);
    EXPECT_EQ(config.comma, c.comma);
    EXPECT_EQ(config.quoted, c.quoted);
    EXPECT_EQ(Separator(), c.separator);
  }
}

// International relabels City as Home_Adr3, both in its column and in the list. State in the list
// becomes Home_Adr4 and Zip becomes `<NOT_USED>`. The slot map stays the same.
TEST_F(MappingDialogTest, InternationalAddressingRelabelsPlacedAndFreeFields) {
  MemoryDialog& d = Open();
  PickColumn(0);
  PickField("City");
  PickColumn(1);
  d.Click(kCfgInternational);
  EXPECT_EQ(d.GetItemText(kCfgColumns, 1), "<02> Home_Adr3");
  EXPECT_EQ(d.GetItemText(kCfgFields, Row("State")), "Home_Adr4");
  EXPECT_EQ(d.GetItemText(kCfgFields, Row("Zip")), "<NOT_USED>");
  PickField("Home_Adr4");
  PickColumn(2);
  Ok();
  EXPECT_EQ(config.usa, 0);
  // The International lines fill the same slots as City and State.
  EXPECT_EQ(Slots(3), (std::vector<int>{kLastName, kCity, kState}));

  // The second session reads `usa == 0` back from `config`, so International opens checked;
  // clicking USA turns Home_Adr3 back into City.
  MemoryDialog& again = Open();
  EXPECT_TRUE(again.IsChecked(kCfgInternational));
  again.Click(kCfgUsa);
  EXPECT_EQ(again.GetItemText(kCfgColumns, 1), "<02> City");
  Ok();
  EXPECT_EQ(config.usa, 1);
  EXPECT_EQ(Slots(3), (std::vector<int>{kLastName, kCity, kState}));
}

// Set All places table row i in column i. The checks expect each visible row's slot in its own
// column and -1 for hidden rows and for every column past the table.
TEST_F(MappingDialogTest, SetAllAndClearAll) {
  MemoryDialog& d = Open(false);
  d.Click(kCfgSetAll);
  EXPECT_EQ(d.Items(kCfgFields), Entries(20, "< Used >"));
  Ok();
  for (int column = 0; column < kColumnCount; ++column) {
    const bool placed = column < kFieldTableRows && !IsHiddenFieldRow(column);
    EXPECT_EQ(config.slot_map[static_cast<std::size_t>(column)], placed ? kFieldTable[column].slot : -1) << column;
  }

  // Clear All returns every field to the list, so Note can be placed on its own in column 0.
  MemoryDialog& again = Open(false);
  again.Click(kCfgClearAll);
  EXPECT_EQ(again.GetItemText(kCfgFields, 0), "Last_Name");
  EXPECT_EQ(again.GetItemText(kCfgColumns, 0), "<01>  Skip");
  PickField("Note");
  PickColumn(0);
  Ok();
  EXPECT_EQ(Slots(2), (std::vector<int>{kNote, -1}));
}

// The import list begins with a guess entry and the export list has none. An export that comes in
// with `kGuess` shows the first entry, Windows-1252, and OK stores `kCp1252`.
TEST_F(MappingDialogTest, EncodingChoiceIsRemembered) {
  struct Case {
    bool import;
    TextEncoding before;
    Entries offered;
    int chosen;  // -1: left as shown
    TextEncoding after;
  };
  const Entries import_list = {"Recognise UTF-8 or Windows-1252", "UTF-8 (every script)", "Windows-1252 (Western)"};
  const Entries export_list = {"Windows-1252 (Western)", "UTF-8 (every script)"};
  const Case cases[] = {
      {true, TextEncoding::kGuess, import_list, -1, TextEncoding::kGuess},
      {true, TextEncoding::kGuess, import_list, 1, TextEncoding::kUtf8},
      {true, TextEncoding::kUtf8, import_list, 2, TextEncoding::kCp1252},
      {false, TextEncoding::kCp1252, export_list, 1, TextEncoding::kUtf8},
      {false, TextEncoding::kUtf8, export_list, -1, TextEncoding::kUtf8},
      {false, TextEncoding::kGuess, export_list, -1, TextEncoding::kCp1252},  // an export cannot guess
  };
  for (const Case& c : cases) {
    // `pick` is reset for each case, since OK writes the chosen encoding into it.
    pick = MappingPick{};
    pick.encoding = c.before;
    MemoryDialog& d = Open(c.import);
    EXPECT_EQ(d.Items(kCfgEncoding), c.offered);
    if (c.chosen >= 0) d.Choose(kCfgEncoding, c.chosen);
    Ok();
    EXPECT_EQ(pick.encoding, c.after);
  }
}

// Escape leaves the mapping dialog open, so OK must still end it.
TEST_F(MappingDialogTest, OnlyOkClosesIt) {
  MemoryDialog& d = Open();
  d.Escape();
  EXPECT_FALSE(d.Ended());
  Ok();
}

// Escape stands for the system cancel id. Set Up runs the callback and keeps the phase dialog
// open; Open ends it with 1; Cancel and Escape end it with 0. Every case is run on both templates.
TEST(PhaseDialogs, SetUpStaysOpenOpenAndCancelEnd) {
  struct Case {
    int button;
    bool ends;
    int result;
  };
  for (const Case& c : {Case{kPhaseSetUp, false, 0}, Case{kPhaseOpen, true, 1}, Case{kPhaseCancel, true, 0},
                        Case{kIdCancel, true, 0}}) {
    for (const DialogTemplate* t : {&ImportPhaseTemplate(), &ExportPhaseTemplate()}) {
      int set_ups = 0;
      PhaseDialogProc proc([&set_ups] { ++set_ups; });
      MemoryDialog d(*t, proc);
      d.Initialize();
      if (c.button == kIdCancel) d.Escape();
      else d.Click(c.button);
      EXPECT_EQ(d.Ended(), c.ends) << t->name << " " << c.button;
      EXPECT_EQ(d.result(), c.result);
      EXPECT_EQ(set_ups, c.button == kPhaseSetUp ? 1 : 0);
    }
  }
}

// The callback reports whether a file was merged, and `opened` counts how often it ran. The dialog
// ends with 1 only on the click whose callback returns true.
TEST(SiblingImport, EndsOnlyWhenAFileWasMerged) {
  std::vector<bool> merges = {false, true};
  int opened = 0;
  SiblingImportProc proc([&] { return merges[static_cast<std::size_t>(opened++)]; });
  MemoryDialog d(SiblingImportTemplate(), proc);
  d.Initialize();
  d.Click(kPhaseOpen);  // nothing merged (cancelled or refused): the dialog stays
  EXPECT_FALSE(d.Ended());
  d.Click(kPhaseOpen);
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace vantry::testing
