#include "transfer/csv_import.h"

#include <gtest/gtest.h>

#include "transfer/vcard.h"

namespace vantry {
namespace {

using Records = std::vector<std::vector<std::string>>;

Records ReadAll(std::string_view text, char delimiter = ',') {
  CsvReader reader(text, delimiter);
  Records out;
  std::vector<std::string> fields;
  while (reader.Next(fields)) out.push_back(fields);
  return out;
}

TEST(CsvReaderTest, RecordsAsTheStandardReadsThem) {
  const struct {
    std::string text;
    Records records;
  } cases[] = {
      {"a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},                                 // LF, no final line end
      {"a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},                               // CR alone
      {"\"x, y\",z\n", {{"x, y", "z"}}},                                      // the delimiter quoted
      {"\"say \"\"hi\"\"\",2\n", {{"say \"hi\"", "2"}}},                      // doubled quotes
      {"\"one\r\ntwo\",3\r\nnext,4\r\n", {{"one\r\ntwo", "3"}, {"next", "4"}}},  // a line break quoted
      {"a,,c,\n", {{"a", "", "c", ""}}},                                      // empty fields, a last one too
      {"a\n\n\nb\n", {{"a"}, {"b"}}},                                         // blank lines
      {"\"\",x\n", {{"", "x"}}},
      {"ab\"c,d\n", {{"ab\"c", "d"}}},                                        // a quote inside plain text
      // A "closing" quote with text after it was a stray opening one.
      {"\"ab\"c,d\n", {{"\"ab\"c", "d"}}},
      {"\"Jane,Doe\nJohn,Roe\nMax,\"said \"\"hi\"\"\"\n", {{"\"Jane", "Doe"}, {"John", "Roe"}, {"Max", "said \"hi\""}}},
      // A quote never closed is a character: the rows after it stay rows.
      {"\"never closed, at all\r\n", {{"\"never closed", " at all"}}},
      {"a,\"b\nc,d\n", {{"a", "\"b"}, {"c", "d"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.text), c.records) << c.text;
  EXPECT_EQ(ReadAll("a;\"b;c\";d\n", ';'), (Records{{"a", "b;c", "d"}}));
}

TEST(CsvReaderTest, LinesCountQuotedBreaks) {
  CsvReader reader("h\n\"a\nb\"\nc\r\n\r\nd\n", ',');
  std::vector<std::string> f;
  std::vector<std::size_t> lines;
  while (reader.Next(f)) lines.push_back(reader.line());
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4, 6}));
}

TEST(CsvReaderTest, DelimiterSniffed) {
  EXPECT_EQ(SniffDelimiter("a,b,c\n1,2,3\n"), ',');
  EXPECT_EQ(SniffDelimiter("Name;Street, No;City\nA;B, 1;C\n"), ';');
  EXPECT_EQ(SniffDelimiter("a\tb\tc\n1\t2\t3\n"), '\t');
  EXPECT_EQ(SniffDelimiter("\"x;y\",b\n\"1;2\",3\n"), ',');  // what is quoted does not count
  EXPECT_EQ(SniffDelimiter("just one column\n"), ',');
}

TEST(CsvMappingTest, HeaderNamesOfTheCommonLayouts) {
  const std::vector<std::string> header = {
      "First Name", "Last Name", "E-mail 1 - Value", "Phone 2 - Type", "Phone 2 - Value", "Address 1 - PO Box",
      "Business Postal Code", "Home ZipCode", "Mobile Number", "Assistant's Phone", "Job Title", "Title",
      "Zip (work)", "Nickname", "Home_Adr3", "I. D."};
  const std::vector<std::string> expected = {
      "First_Name", "Last_Name", "E_Mail", "Type", "Phone", "Adr_PO_Box", "Work_Postal_Code", "Home_Postal_Code",
      "Cell_Phone", "Note_Line", "Title", "Note_Line", "Work_Postal_Code", "Note_Line", "Home_City", "ID_Number"};
  const std::vector<CsvColumn> columns = MapCsvHeader(header);
  ASSERT_EQ(columns.size(), expected.size());
  for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(CsvTargetName(columns[i]), expected[i]) << header[i];
  EXPECT_EQ(columns[3].group, columns[4].group);
  // Every target name reads back as itself.
  for (const auto& [field, place] : CsvTargets()) {
    CsvColumn c{"x", field, place, {}};
    CsvColumn back;
    ASSERT_TRUE(SetCsvTarget(back, CsvTargetName(c))) << CsvTargetName(c);
    EXPECT_EQ(CsvTargetName(back), CsvTargetName(c));
  }
  EXPECT_TRUE(LooksLikeCsvHeader({"Name", "Phone"}));
  EXPECT_FALSE(LooksLikeCsvHeader({"Name", "jo@x.org"}));
  EXPECT_FALSE(LooksLikeCsvHeader({"Smith", "John"}));
  EXPECT_NE(CsvHeaderSignature({"a", "b"}), CsvHeaderSignature({"ab"}));
}

TEST(CsvMappingTest, UnknownNamesGuessedFromWholeWords) {
  const struct {
    const char* name;
    const char* target;
  } cases[] = {
      {"Phone (work)", "Work_Phone"},       {"Telephone at home", "Home_Phone"},
      {"Network Phone", "Note_Line"},       // "work" only inside a word
      {"Cellar phone", "Note_Line"},        // so is "cell"
      {"Business-Town", "Work_City"},       {"Workshop Town", "Home_City"},
      {"City (other)", "Other_City"},       {"Homepage", "URL"},
      {"Street 2 (office)", "Work_Street2"}, {"Mail", "E_Mail"},
  };
  std::vector<std::string> header;
  for (const auto& c : cases) header.emplace_back(c.name);
  const std::vector<CsvColumn> columns = MapCsvHeader(header);
  ASSERT_EQ(columns.size(), header.size());
  for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(CsvTargetName(columns[i]), cases[i].target) << cases[i].name;
}

TEST(CardDraftTest, NoteLinesAreOneTrimmedLine) {
  const struct {
    const char* text;
    const char* line;  // nullptr: no line at all
  } cases[] = {
      {"Bo", "Nick: Bo"},
      {" \tpadded\t ", "Nick: padded"},
      {"one\r\ntwo\n three ", "Nick: one, two, three"},
      {"a\r\rb\r", "Nick: a, b"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    CardDraft d;
    d.NoteLine("Nick", c.text);
    if (c.line == nullptr) {
      EXPECT_TRUE(d.note_lines.empty()) << c.text;
    } else {
      EXPECT_EQ(d.note_lines, std::vector<std::string>{c.line}) << c.text;
    }
  }
}

// Every line break of a note's text (CR LF, CR, LF) becomes one CR LF; a
// second text follows the first on a line of its own.
TEST(CardDraftTest, NoteTextsKeepTheirLinesInCrLf) {
  const struct {
    std::vector<std::string> texts;
    const char* note;
  } cases[] = {
      {{"plain"}, "plain"},
      {{"a\nb\rc\r\nd"}, "a\r\nb\r\nc\r\nd"},
      {{"a\r\r\nb", "\n"}, "a\r\n\r\nb\r\n\r\n"},
      {{"ends\r", "", "next"}, "ends\r\n\r\nnext"},
  };
  for (const auto& c : cases) {
    CardDraft d;
    for (const std::string& text : c.texts) d.AppendNote(text);
    EXPECT_EQ(d.slots[kNote], c.note) << c.texts[0];
  }
}

class CsvImportTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  Book book{host};
};

TEST_F(CsvImportTest, MappingGivenByTheUser) {
  CsvOptions options;
  options.map = {{"Who", "Last_Name"}, {"2", "Work_City"}, {"Kind", "Type"}, {"Number", "Phone"}};
  const CsvResult r = ImportCsv(book, "Who,Town,Kind,Number\nSmith,Leeds,Mobile,0700\n", options);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.cards, 1);
  const CardRef c = book.store.First();
  EXPECT_EQ(book.store.Text(c, kLastName), "Smith");
  EXPECT_EQ(book.store.Text(c, kWorkCity), "Leeds");
  EXPECT_EQ(book.store.Text(c, kCellPhone), "0700");

  options.map = {{"Nobody", "Last_Name"}};
  EXPECT_NE(ImportCsv(book, "Who\nSmith\n", options).error.find("no column"), std::string::npos);
  EXPECT_EQ(book.store.CountAll(), 1);
}

TEST_F(CsvImportTest, HeaderlessFileWithoutAMappingReportsEveryRow) {
  CsvOptions options;
  options.header = false;
  const CsvResult r = ImportCsv(book, "Smith,John\nJones,Ann\n", options);
  EXPECT_EQ(r.rows, 2u);
  EXPECT_EQ(r.cards, 0);
  EXPECT_EQ(r.skipped_lines, (std::vector<std::size_t>{1, 2}));
}

// Who a row is, and what it says besides: each case a file and the cards
// it must give (last name, first name, a text the note must hold).
TEST_F(CsvImportTest, NamesAndWhatRowsSayBesides) {
  struct Card {
    std::string last, first, note_part;
  };
  const struct {
    std::string file;
    std::vector<Card> cards;
    std::size_t skipped = 0;
  } cases[] = {
      // A person's name before the organisation's; the organisation kept.
      {"Name,Company,Email\nJane Doe,Acme Corp,jane@acme.example\n", {{"Doe", "Jane", "Organization: Acme Corp"}}},
      // A full name completes a last name given alone.
      {"First Name,Last Name,Display Name,Primary Email\n,Doe,Jane Doe,jd@x.example\n", {{"Doe", "Jane", ""}}},
      {"Name,Phone\n\", Jane\",555\n", {{"Jane", " ", ""}}},
      // A full name with more than the name parts stays in the note.
      {"First Name,Last Name,Name\nJane,Doe,Janie D. (Work)\n", {{"Doe", "Jane", "Full name: Janie D. (Work)"}}},
      // A card named after its company keeps the department.
      {"Department,Company\nOps,Initech\n", {{"Initech", " ", "Department: Ops"}}},
      // A birthday in parts, as far as given.
      {"First Name,Last Name,Birth Year,Birth Month,Birth Day\nA,B,1980,,\nC,D,1975,3,\nE,F,,12,1\n", {}},
      // Rows of data are no header, even when a word of one is a column name.
      {"Jane Doe,555-1234,Mobile\nBob Roe,555-9999,Home\n", {}, 2},
      // abook's layout, whatever its first contact holds.
      {"\"Max Roth\",\"\",\"555-3000\",\"Handy\",\"Maxi\"\n\"Eve Stone\",\"eve@x.example\",\"\",\"\",\"\"\n",
       {{"Roth", "Max", "Handy"}, {"Stone", "Eve", ""}}},
      // Control characters are no text.
      {"Name,Notes\nAl\x01x Red,be\x1b[31mfore\n", {{"Red", "Alx", "be[31mfore"}}},
      // Headers in other languages, with a year in a name; one known name is enough.
      {"Nachname;Vorname;E-Mail;Telefon;Beitrag 2024\r\nMüller;Hans;hans@b.de;0221 1234;bezahlt\r\n",
       {{"Müller", "Hans", "Beitrag 2024: bezahlt"}}},
      {"Name,Club,Rank\nJo Smith,Chess,3\n", {{"Smith", "Jo", "Club: Chess"}}},
      // Explanation above the header, with a comma, or in a semicolon file.
      {"Contacts exported from Example CRM, 2024\r\nFirst Name,Last Name,Email,Phone\r\nJane,Doe,jane@x.org,555 0100\r\n",
       {{"Doe", "Jane", ""}}},
      {"Kontakte aus Beispiel-CRM\r\n\r\nVorname;Nachname;E-Mail;Telefon\r\nHans;Müller;hans@b.de;0221 1234\r\n",
       {{"Müller", "Hans", ""}}},
      // An Exchange contact's X.500 name is no address.
      {"First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name\n"
       "Jane,Doe,/o=ExchangeLabs/ou=X/cn=Recipients/cn=jd,EX,Jane Doe (jane@acme.example)\n",
       {{"Doe", "Jane", "E-mail (Exchange): /o=ExchangeLabs"}}},
      // A name is a company's only when it is the company name's first words.
      {"Name,Company\nAnn,Annex Ltd\n", {{"Ann", " ", "Organization: Annex Ltd"}}},
      // A first name alone, completed by the full name; a suffix is no family name.
      {"Name,Given Name\nJane Doe,Jane\n", {{"Doe", "Jane", ""}}},
      {"Name\nJane Doe Jr.\n", {{"Doe", "Jane", "Full name: Jane Doe Jr."}}},
      // Five columns with an empty second one are not abook's without an address in it.
      {"Smith,,John,12 Oak St,Springfield\nDoe,Ann,Jane,1 Elm St,Shelbyville\n", {}, 2},
      // A second column of a name part is a note line.
      {"First Name,Last Name,Middle Name,Middle Name\nAnn,Lee,Marie,Louise\n", {{"Lee", "Ann Marie", "Middle Name: Louise"}}},
      // A vertical tab is a line break some databases write.
      {"First Name\tLast Name\tNotes\r\nJane\tDoe\tline1\x0bline2\r\n", {{"Doe", "Jane", "line1\r\nline2"}}},
      // A few bytes that are not UTF-8 in a UTF-8 file are Windows-1252.
      {"First Name,Last Name\nJ\xc3\xbcrgen,M\xc3\xbcller\nRen\xe9,Roy\n", {{"Müller", "Jürgen", ""}, {"Roy", "René", ""}}},
  };
  for (const auto& c : cases) {
    ScriptedHost h;
    Book b(h);
    const CsvResult r = ImportCsv(b, c.file, {});
    EXPECT_EQ(r.error, "") << c.file;
    EXPECT_EQ(r.skipped_lines.size(), c.skipped) << c.file;
    std::size_t found = 0;
    for (const Card& want : c.cards) {
      CardRef card = b.store.First();
      while (card != kNoCard && b.store.Text(card, kLastName) != want.last) card = b.store.Next(card);
      ASSERT_NE(card, kNoCard) << c.file << " " << want.last;
      EXPECT_EQ(b.store.Text(card, kFirstName), want.first) << c.file;
      EXPECT_NE(b.store.Text(card, kNote).find(want.note_part), std::string::npos) << c.file << b.store.Text(card, kNote);
      ++found;
    }
    EXPECT_EQ(found, c.cards.size());
  }
  ScriptedHost h;
  Book b(h);
  ImportCsv(b, "First Name,Last Name,Birth Year,Birth Month,Birth Day\nA,B,1980,,\nC,D,1975,3,\nE,F,,12,1\n", {});
  std::vector<std::string> birthdays;
  for (CardRef card = b.store.First(); card != kNoCard; card = b.store.Next(card))
    birthdays.emplace_back(b.store.Text(card, kBirthDay));
  EXPECT_EQ(birthdays, (std::vector<std::string>{"1980", "1975-03", "--12-01"}));
}

TEST_F(CsvImportTest, Utf16WithoutAMarkAndBinaryFiles) {
  const std::u16string text = u"Last Name,First Name\r\nΣοφία,Άννα\r\n";
  std::string bytes;
  for (const char16_t u : text) bytes += static_cast<char>(u & 0xFF), bytes += static_cast<char>(u >> 8);
  CsvResult r = ImportCsv(book, bytes, {});
  EXPECT_EQ(r.cards, 1);
  EXPECT_EQ(book.store.Text(book.store.First(), kLastName), "Σοφία");
  r = ImportCsv(book, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {});
  EXPECT_EQ(r.error, "This is not a text file.");
  EXPECT_EQ(book.store.CountAll(), 1);
}

// Organisation, department and categories go into the note as lines and
// come back out of it as vCard properties of their own.
TEST_F(CsvImportTest, NotePropertiesTravelAsVCardProperties) {
  ImportVCards(book,
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brennan;Siobhan\r\nORG:Contoso;Research\r\nCATEGORIES:Work,Dublin\r\n"
               "NOTE:Own words\r\nEND:VCARD\r\n",
               false);
  const CardRef c = book.store.First();
  EXPECT_EQ(book.store.Text(c, kNote),
            "Own words\r\nCategories: Work, Dublin\r\nOrganization: Contoso\r\nDepartment: Research");
  const std::string out = ExportVCards(book);
  EXPECT_NE(out.find("ORG:Contoso;Research\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CATEGORIES:Work,Dublin\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("NOTE:Own words\r\n"), std::string::npos) << out;
  ScriptedHost h;
  Book again(h);
  ImportVCards(again, out, false);
  EXPECT_EQ(again.store.Text(again.store.First(), kNote), book.store.Text(c, kNote));
}

}  // namespace
}  // namespace vantry
