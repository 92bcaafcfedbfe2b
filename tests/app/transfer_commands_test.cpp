/*
 * These tests drive the import and export commands: the column-mapping dialog for delimited text,
 * text import and export, merging another book, vCard import and export, and CSV import with a
 * preview. Dialogs are answered by scripts in host.dialog_scripts, which are matched by dialog
 * name, and file dialogs by host.file_answers, which are used in order. Both must be queued before
 * the command that opens them. Results are checked through the panel entries, the title, the
 * store, the settings, and the messages and file requests the host recorded.
 */
#include "app_fixture.h"
#include "resources/resources.h"
#include "transfer/csv_dialog.h"
#include "transfer/mapping_dialogs.h"

namespace vantry::testing {
namespace {

// StartWithBook opens a two-card book, with Adams, Ann holding a home phone.
class TransferCommandsTest : public AppTest {
 protected:
  void StartWithBook() {
    book = WriteBook("book.vnt", {{"Adams", "Ann", "555-1"}, {"Smith", "John"}});
    RememberBook(book);
    Start();
  }
  std::string book;
};

TEST_F(TransferCommandsTest, MappingDialogEvents) {
  StartWithBook();
  // A reference into the book's settings, so the values the dialog stored can be checked after the
  // command.
  ColumnConfig& config = app->book().settings.import_config;
  // Set Up opens the configuration dialog; Cancel then ends the import before any file is asked
  // for, so file_requests stays empty.
  host.dialog_scripts.push_back({"IMPORT_PHASE1", [](Dialog& d) {
                                   d.Command(kPhaseSetUp, Notify::kClicked);
                                   d.Command(kPhaseCancel, Notify::kClicked);
                                 }});
  host.dialog_scripts.push_back({"IMPORT_CFG1", [](Dialog& d) {
                                   // Column labels are one-based, so column index 2 shows <03> and
                                   // index 5 shows <06>.
                                   EXPECT_EQ(d.GetCurSel(kCfgFields), 0);  // the first field with a label
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 0), "<01>  Skip");
                                   EXPECT_EQ(d.ItemCount(kCfgFields), 20);
                                   EXPECT_EQ(d.GetItemText(kCfgFields, 13), "Birth_Day");
                                   // Cancel does not end this dialog; only OK leaves it.
                                   d.Command(kIdCancel, Notify::kClicked);  // no way out but OK
                                   EXPECT_FALSE(d.Ended());
                                   // Assigning Birth_Day to a column marks the field as used;
                                   // choosing another column moves it there, and choosing the
                                   // field again returns it and clears its column to Skip.
                                   d.SetCurSel(kCfgFields, 13);  // Birth_Day
                                   d.Command(kCfgFields, Notify::kSelChange);
                                   d.SetCurSel(kCfgColumns, 2);
                                   d.Command(kCfgColumns, Notify::kSelChange);
                                   EXPECT_EQ(d.GetItemText(kCfgFields, 13), "< Used >");
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 2), "<03> Birth_Day");
                                   d.SetCurSel(kCfgColumns, 5);  // move it to column 6
                                   d.Command(kCfgColumns, Notify::kSelChange);
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 2), "<03>  Skip");
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 5), "<06> Birth_Day");
                                   d.SetCurSel(kCfgFields, 13);  // give it back to the pool
                                   d.Command(kCfgFields, Notify::kSelChange);
                                   EXPECT_EQ(d.GetItemText(kCfgFields, 13), "Birth_Day");
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 5), "<06>  Skip");
                                   // Set All followed by International fills the columns so that
                                   // column 11 holds Home_Adr3 and column 13 is unused, and usa
                                   // ends up 0.
                                   d.Command(kCfgSetAll, Notify::kClicked);
                                   d.Command(kCfgInternational, Notify::kClicked);
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 10), "<11> Home_Adr3");
                                   EXPECT_EQ(d.GetItemText(kCfgColumns, 12), "<13> <NOT_USED>");
                                   // The dialog is given three characters, but only ";;" is
                                   // stored, as the check on config.separator below shows.
                                   d.SetText(kCfgSeparator, ";;;");
                                   d.Command(kCfgSeparator, Notify::kEditChange);
                                   EXPECT_FALSE(d.IsChecked(kCfgTab));
                                   d.Command(kCfgOk, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdImportText);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(config.usa, 0);
  EXPECT_EQ(FixedText(config.separator), ";;");
  EXPECT_EQ(config.tab, 0);
  // slot_map is zero-based: entries 10 and 12 are columns 11 and 13, and -1 is stored where the
  // column shows <NOT_USED>.
  EXPECT_EQ(config.slot_map[10], 2);
  EXPECT_EQ(config.slot_map[12], -1);
  EXPECT_TRUE(host.file_requests.empty());  // cancelled before the file
}

TEST_F(TransferCommandsTest, ImportExportAndMerge) {
  StartWithBook();
  // The full row makes Zed, Zoe with the home phone from the fifth column, the blank line makes no
  // card, and a row with only a last name still makes the card Young.
  std::ofstream(dir / "cards.dmp") << "Zed,Zoe,,,555-9\n\nYoung,,,,\n";
  host.dialog_scripts.push_back({"IMPORT_PHASE1", [](Dialog& d) {
                                   d.Command(kPhaseSetUp, Notify::kClicked);
                                   d.Command(kPhaseOpen, Notify::kClicked);
                                 }});
  host.dialog_scripts.push_back({"IMPORT_CFG1", [](Dialog& d) {
                                   d.Command(kCfgSetAll, Notify::kClicked);
                                   d.SetChecked(kCfgComma, true);
                                   d.Command(kCfgOk, Notify::kClicked);
                                 }});
  host.file_answers = {(dir / "cards.dmp").string()};
  app->OnCommand(kCmdImportText);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(host.file_requests.back().patterns, (std::vector<std::string>{"*.DMP", "*.VNT", "*.txt *.csv", "*"}));
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Smith, John", "Young", "Zed, Zoe"}));
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 4 )");
  EXPECT_EQ(std::string(app->book().store.Text(CardNamed("Zed", "Zoe"), kHomePhone)), "555-9");

  // Export with the same layout.
  app->book().settings.export_config = app->book().settings.import_config;
  host.dialog_scripts.push_back({"EXPORT_PHASE1", [](Dialog& d) { d.Command(kPhaseOpen, Notify::kClicked); }});
  // The answer has no extension, so DMP is added and the file lands at out.DMP; afterwards the
  // default extension goes back to VNT.
  host.file_answers = {(dir / "out").string()};
  app->OnCommand(kCmdExport);
  EXPECT_EQ(host.file_requests.back().default_extension, "DMP");
  EXPECT_EQ(host.messages.back().text, "Export File Written");
  const std::string exported = *ReadWholeFile((dir / "out.DMP").string());
  // Unused columns come out empty, and the card's key field is followed by a trailing separator.
  EXPECT_EQ(exported.substr(0, exported.find('\n')), "Adams,Ann,,,555-1,,,,,,,,,,,,,,,,,,,," +
                                                          std::string(app->book().store.Text(CardNamed("Adams", "Ann"), kCardKey)) + ",");
  EXPECT_EQ(app->files.default_extension, "VNT");

  // Merge an older book: cancel once, then a file.
  ScriptedHost quiet;
  Book sibling(quiet);
  const CardRef c = sibling.store.NewCard();
  sibling.store.SetText(c, kLastName, "Smith");
  sibling.store.SetText(c, kFirstName, "John");
  sibling.store.SetText(c, kWorkPhone, "555-7");
  sibling.store.InsertPlain(c);
  ASSERT_TRUE(SaveBook(sibling, (dir / "old.lrb").string()));
  // The first Open gets a cancelled file request and the dialog stays up; the second Open reads
  // old.lrb and ends the dialog.
  host.file_answers = {std::nullopt, (dir / "old.lrb").string()};
  host.dialog_scripts.push_back({"IMPORT_LRB", [](Dialog& d) {
                                   d.Command(kPhaseOpen, Notify::kClicked);
                                   EXPECT_FALSE(d.Ended());
                                   d.Command(kPhaseOpen, Notify::kClicked);
                                   EXPECT_TRUE(d.Ended());
                                 }});
  app->OnCommand(kCmdImportLorbin);
  EXPECT_TRUE(host.problems.empty());
  // The merge keeps four entries: the incoming Smith, John fills the existing card's work phone
  // instead of adding a second card.
  EXPECT_EQ(PanelEntries().size(), 4u);
  EXPECT_EQ(std::string(app->book().store.Text(CardNamed("Smith", "John"), kWorkPhone)), "555-7");
  EXPECT_EQ(host.file_requests.back().patterns, (std::vector<std::string>{"*.LRB", "*"}));
}

// With no settings, Start opens demo.vnt; New then empties the session and greys out Save.
TEST_F(TransferCommandsTest, MergeIntoEmptyBook) {
  WriteBook("demo.vnt", {{"Demo", "D"}});
  Start();
  app->OnCommand(kCmdNew);
  ASSERT_FALSE(Enabled(kCmdSave));
  host.file_answers = {(dir / "demo.vnt").string()};
  host.dialog_scripts.push_back({"IMPORT_LRB", [](Dialog& d) { d.Command(kPhaseOpen, Notify::kClicked); }});
  app->OnCommand(kCmdImportLorbin);
  EXPECT_TRUE(Enabled(kCmdSave));
  EXPECT_TRUE(app->session().dirty());
  // Merging into the emptied book gives no path in the title, a count of 1, and a current card.
  EXPECT_EQ(Title(), "Address File -   ( 1 )");
  EXPECT_NE(app->book().store.current(), kNoCard);
}

TEST_F(TransferCommandsTest, VCardCommands) {
  StartWithBook();
  EXPECT_EQ(app->window().Action(kCmdImportVCard)->text(), QStringLiteral("Import &vCard..."));
  // The name "all" gets .vcf added.
  host.file_answers = {(dir / "all").string()};
  app->OnCommand(kCmdExportVCard);
  EXPECT_EQ(host.messages.back().text, "2 cards were written.");
  EXPECT_EQ(host.file_requests.back().patterns, (std::vector<std::string>{"*.vcf", "*"}));
  ASSERT_TRUE(fs::exists(dir / "all.vcf"));

  // The second card has no VERSION line and is still read, and its non-ASCII given name reaches
  // the panel byte for byte.
  std::ofstream(dir / "new.vcf") << "BEGIN:VCARD\nVERSION:3.0\nN:Zed;Zoe\nEND:VCARD\nBEGIN:VCARD\nN:Tr;\xE6\x97\xA5\nEND:VCARD\n";
  host.file_answers = {(dir / "new.vcf").string()};
  app->OnCommand(kCmdImportVCard);
  EXPECT_EQ(host.messages.back().text, "2 cards were read.");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Smith, John", "Tr, \xE6\x97\xA5", "Zed, Zoe"}));
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 4 )");
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

// Import CSV: the preview shows each column's field and the first cards;
// a field changed there is what comes in, and is offered again for the
// next file with the same header.
TEST_F(TransferCommandsTest, CsvImportWithPreview) {
  StartWithBook();
  std::ofstream(dir / "people.csv") << "First Name,Last Name,Code,E-mail 1 - Value\n"
                                       "Zoe,Zed,Z-1,zoe@z.example\n"
                                       ",,,\n"
                                       ",,Q-7,\n";
  // With change, the Code column starts mapped to the note line and is switched to I. D.; without
  // change, I. D. must already be offered for the same header.
  auto script = [](bool change) {
    return [change](Dialog& d) {
      EXPECT_EQ(d.ItemCount(kCsvColumns), 4);
      EXPECT_EQ(d.GetItemText(kCsvColumns, 2), change ? "Code  \u2192  Line of the note" : "Code  \u2192  I. D.");
      EXPECT_NE(d.GetText(kCsvSummary).find("2 rows make 1 card; 1 row has no name"), std::string::npos)
          << d.GetText(kCsvSummary);
      EXPECT_TRUE(d.IsChecked(kCsvHeader));
      EXPECT_EQ(d.ItemCount(kCsvCards), 1);
      if (change) {
        d.SetCurSel(kCsvColumns, 2);
        d.Command(kCsvColumns, Notify::kSelChange);
        EXPECT_EQ(d.GetItemText(kCsvField, d.GetCurSel(kCsvField)), "Line of the note");
        d.SetCurSel(kCsvField, d.FindStringExact(kCsvField, "I. D."));
        d.Command(kCsvField, Notify::kSelChange);
        EXPECT_EQ(d.GetItemText(kCsvColumns, 2), "Code  \u2192  I. D.");
      }
      d.Command(kIdOk, Notify::kClicked);
    };
  };
  host.dialog_scripts.push_back({"CSV_PREVIEW", script(true)});
  host.file_answers = {(dir / "people.csv").string()};
  app->OnCommand(kCmdImportCsv);
  EXPECT_EQ(host.file_requests.back().patterns, (std::vector<std::string>{"*.csv", "*.txt *.csv", "*"}));
  EXPECT_EQ(host.messages.back().text,
            "1 card was read.\n1 row has no name, organisation or e-mail address and made no card: line 4.");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Smith, John", "Zed, Zoe"}));
  // The panel order is not used here: the loop walks the store from First through Next until it
  // finds last name Zed.
  CardRef zed = app->book().store.First();
  while (zed != kNoCard && app->book().store.Text(zed, kLastName) != "Zed") zed = app->book().store.Next(zed);
  ASSERT_NE(zed, kNoCard);
  EXPECT_EQ(app->book().store.Text(zed, kIdNumber), "Z-1");
  EXPECT_EQ(app->book().store.Text(zed, kEmail), "zoe@z.example");
  EXPECT_TRUE(app->session().dirty());

  // The same header again: the mapping chosen before is offered.
  host.dialog_scripts.push_back({"CSV_PREVIEW", script(false)});
  host.file_answers = {(dir / "people.csv").string()};
  app->OnCommand(kCmdImportCsv);
  // An empty queue shows that the preview opened again and its script ran.
  EXPECT_TRUE(host.dialog_scripts.empty());
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace vantry::testing
