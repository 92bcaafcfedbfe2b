#include "transfer/vcard.h"

#include "platform/ansi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace vantry {
namespace {

class VCardTest : public ::testing::Test {
 protected:
  CardRef Named(std::string_view last) {
    for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
      if (book.store.Text(c, kLastName) == last) return c;
    return kNoCard;
  }
  std::map<std::string, std::string> Fields(CardRef c) {
    std::map<std::string, std::string> out;
    for (int slot = 0; slot < kLabelledSlots; ++slot)
      if (!book.store.Text(c, slot).empty() && slot != kCardKey)
        out[std::string(SlotLabel(slot))] = std::string(book.store.Text(c, slot));
    return out;
  }
  ScriptedHost host;
  Book book{host};
};

using F = std::map<std::string, std::string>;

TEST_F(VCardTest, PhoneExportVersion21) {
  const VCardResult r = ImportVCards(book,
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
      "TEL;CELL:+49 170 5550123\r\nTEL;HOME;VOICE:+49 30 5550100\r\nTEL;CELL:+49 171 5550999\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\r\nLine two\r\n"
      "END:VCARD\r\n", false);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.cards, 1);
  EXPECT_EQ(Fields(Named("Müller")),
            (F{{"Last_Name", "Müller"}, {"First_Name", "Jürgen"}, {"Cell_Phone", "+49 170 5550123"},
               {"Home_Phone", "+49 30 5550100"}, {"Note", "Line one\r\nLine two\r\nCell: +49 171 5550999"}}));
  EXPECT_EQ(book.store.Card(Named("Müller")).mode, 1);
}

TEST_F(VCardTest, MailProgramVersion30WithGroups) {
  ImportVCards(book,
      "BEGIN:VCARD\nVERSION:3.0\nN:Smith;John;;Dr.;\nFN:Dr. John Smith\nORG:Acme Inc.\nTITLE:Engineer\n"
      "item1.EMAIL;type=INTERNET;type=pref:john@acme.example\nitem1.X-ABLabel:_$!<Other>!$_\n"
      "item2.ADR;type=WORK:;;1 Factory Rd\\nGate 4;Springfield;IL;62701;USA\n"
      "TEL;type=WORK;type=VOICE:555-0101\nTEL;type=HOME;type=FAX:555-0102\nEND:VCARD\n", false);
  EXPECT_EQ(Fields(Named("Smith")),
            (F{{"Last_Name", "Smith"}, {"First_Name", "John"}, {"Title", "Engineer"}, {"E_Mail", "john@acme.example"},
               {"Work_Adr1", "1 Factory Rd"}, {"Work_Adr2", "Gate 4"}, {"Work_City", "Springfield"},
               {"Work_State", "IL"}, {"Work_Zip", "62701"}, {"Work_Phone", "555-0101"}, {"FAX", "555-0102"},
               {"Note", "Work country: USA\r\nOrganization: Acme Inc."}}));
}


TEST_F(VCardTest, Version40TypeListsBomFoldingAndOrganisations) {
  const VCardResult r = ImportVCards(book,
      "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
      "TEL;TYPE=\"work,voice\";VALUE=uri:tel:+44-20-5550-1815\r\nTEL;TYPE=\"cell\":+44 7700 900123\r\n"
      "EMAIL;TYPE=home:ada@example.org\r\nBDAY:1815-12-10\r\nURL:https://example.org/ada\r\n"
      "NOTE:This is a long note that goes on and on beyond seventy-five octets so it\r\n  is folded\\nsecond\\, line\r\n"
      "END:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme\r\nORG:Acme Hardware;Sales\r\nTEL:555\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Tanaka;\xE5\xA4\xAA\xE9\x83\x8E;;;\r\nEND:VCARD\r\n", false);
  EXPECT_EQ(r.cards, 3);
  EXPECT_EQ(Fields(Named("Lovelace")),
            (F{{"Last_Name", "Lovelace"}, {"First_Name", "Ada"}, {"Work_Phone", "+44-20-5550-1815"},
               {"Cell_Phone", "+44 7700 900123"}, {"E_Mail", "ada@example.org"}, {"Birth_Day", "1815-12-10"},
               {"URL", "https://example.org/ada"},
               {"Note", "This is a long note that goes on and on beyond seventy-five octets so it is folded\r\nsecond, line"}}));
  EXPECT_EQ(Fields(Named("Acme Hardware")), (F{{"Last_Name", "Acme Hardware"}, {"First_Name", " "}, {"Home_Phone", "555"}}));
  EXPECT_EQ(book.store.Text(Named("Tanaka"), kFirstName), "\xE5\xA4\xAA\xE9\x83\x8E");
}

// Names in every script arrive whole: UTF-8, the charsets 2.1 vCards name,
// and files in UTF-16 with or without a byte-order mark.
TEST_F(VCardTest, EveryCharsetAndUtf16) {
  const struct {
    std::string file;
    std::string last, first;
  } cases[] = {
      {"BEGIN:VCARD\r\nN:Wa\xC5\x82\xC4\x99sa;\xC5\x81ucja\r\nEND:VCARD\r\n", "Wałęsa", "Łucja"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-2:Wa\xB3\xEAsa;\xA3ucja\r\nEND:VCARD\r\n", "Wałęsa", "Łucja"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=WINDOWS-1250;ENCODING=QUOTED-PRINTABLE:Dvo=F8=E1k;Anton=EDn\r\n"
       "END:VCARD\r\n", "Dvořák", "Antonín"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=SHIFT_JIS:\x8E\x52\x93\x63;\x91\xBE\x98\x59\r\nEND:VCARD\r\n",
       "山田", "太郎"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=KOI8-R:\xE9\xD7\xC1\xCE\xCF\xD7;\xF0\xC5\xD4\xD2\r\nEND:VCARD\r\n",
       "Иванов", "Петр"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-7:\xD3\xEF\xF6\xDF\xE1;\r\nEND:VCARD\r\n", "Σοφία", " "},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=GB18030:\xCD\xF5;\xD0\xA1\xC3\xF7\r\nEND:VCARD\r\n", "王", "小明"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=BIG5:\xA4\xFD;\xA4\x70\xA9\xFA\r\nEND:VCARD\r\n", "王", "小明"},
  };
  for (const auto& c : cases) {
    ScriptedHost h;
    Book b(h);
    const VCardResult r = ImportVCards(b, c.file, false);
    ASSERT_EQ(r.cards, 1) << c.file << r.error;
    EXPECT_EQ(b.store.Text(b.store.First(), kLastName), c.last) << c.file;
    EXPECT_EQ(b.store.Text(b.store.First(), kFirstName), c.first) << c.file;
  }
  // The same card in UTF-16, little- and big-endian, with and without the mark.
  const std::u16string text = u"BEGIN:VCARD\r\nVERSION:3.0\r\nN:כהן;דוד\r\nNOTE:😀\r\nEND:VCARD\r\n";
  for (const bool big_endian : {false, true})
    for (const bool mark : {false, true}) {
      std::string bytes;
      auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += big_endian ? hi : lo;
        bytes += big_endian ? lo : hi;
      };
      if (mark) put(0xFEFF);
      for (const char16_t u : text) put(u);
      ScriptedHost h;
      Book b(h);
      const VCardResult r = ImportVCards(b, bytes, false);
      ASSERT_EQ(r.cards, 1) << big_endian << mark << r.error;
      EXPECT_EQ(b.store.Text(b.store.First(), kLastName), "כהן");
      EXPECT_EQ(b.store.Text(b.store.First(), kFirstName), "דוד");
      EXPECT_EQ(b.store.Text(b.store.First(), kNote), "😀");
    }
}

// A UTF-16 file is decoded once: a charset its properties name is no longer
// theirs. Bytes that are no UTF-8 become U+FFFD; a decomposed accent stays
// as it came.
TEST_F(VCardTest, TextArrivesWellFormed) {
  const std::u16string text = u"BEGIN:VCARD\r\nN;CHARSET=ISO-8859-1:Müller;Jürgen\r\nEND:VCARD\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char16_t u : text) bytes += static_cast<char>(u & 0xFF), bytes += static_cast<char>(u >> 8);
  ASSERT_EQ(ImportVCards(book, bytes, false).cards, 1);
  EXPECT_NE(Named("Müller"), kNoCard);
  ImportVCards(book, "BEGIN:VCARD\r\nN;CHARSET=UTF-8:Jose\xCC\x81;x\xC0\xBCy\r\nEND:VCARD\r\n", false);
  EXPECT_EQ(book.store.Text(Named("Jose\u0301"), kFirstName), "x\uFFFD\uFFFDy");
}

// Folding at 75 octets always moves on, whatever the bytes of a text.
TEST_F(VCardTest, ExportFoldsEveryText) {
  const CardRef c = book.store.NewCard();
  book.store.SetText(c, kLastName, "Dash");
  book.store.SetText(c, kNote, std::string(200, '\x96'));  // from a damaged book: no UTF-8 at all
  book.store.InsertPlain(c);
  const std::string out = ExportVCards(book);
  EXPECT_LT(out.size(), 1000u);
  EXPECT_NE(out.find("END:VCARD"), std::string::npos);
}

TEST_F(VCardTest, BadInputKeepsEarlierCards) {
  VCardResult r = ImportVCards(book, "BEGIN:VCARD\nN:One;A\nEND:VCARD\nBEGIN:VCARD\nN:Two;B\n", false);
  EXPECT_EQ(r.cards, 1);
  EXPECT_NE(r.error.find("ends inside a vCard"), std::string::npos);
  r = ImportVCards(book, "BEGIN:VCARD\nN:Three;C\nBEGIN:VCARD\nN:Four;D\nEND:VCARD\n", false);
  EXPECT_EQ(r.cards, 1);
  EXPECT_NE(r.error.find("no END:VCARD"), std::string::npos);
  EXPECT_NE(Named("Four"), kNoCard);
  EXPECT_EQ(Named("Three"), kNoCard);
  r = ImportVCards(book, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false);
  EXPECT_EQ(r.cards, 0);
  EXPECT_NE(r.error.find("not a vCard"), std::string::npos);
  r = ImportVCards(book, "BEGIN:VCARD\nTEL:1\nEND:VCARD\n", false);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(book.store.CountAll(), 2);
}

// A file is read a window at a time. However small the windows, and
// wherever they end (inside a folded line, a quoted-printable soft break,
// a CR CR LF, an agent's card, a card longer than a window), the cards are
// those of the whole text; so is a file in UTF-16.
TEST_F(VCardTest, AFileReadInWindowsGivesTheCardsOfTheWholeText) {
  const std::string text =
      "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\r\nLine two=\r\n=0D=0Athree\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\nVERSION:3.0\nN:Smith;John;;;\nitem1.EMAIL:john@acme.example\nitem1.X-ABLabel:_$!<Other>!$_\n"
      "NOTE:a note folded\n  over\n\tthree lines\nEND:VCARD\n"
      "BEGIN:VCARD\rVERSION:3.0\rN:Carriage;Returns\r\rTEL;TYPE=CELL:555\r\r\nEND:VCARD\r\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Boss;Bea\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Anna\r\nEND:VCARD\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\nN:Long;Note\nNOTE:" + std::string(300, 'x') + "\n " + std::string(200, 'y') + "\nEND:VCARD\n"
      "BEGIN:VCARD\nN:Unfinished;Card\nBEGIN:VCARD\nN:Last;Card\nEND:VCARD";  // no line end at the end
  auto cards = [](Book& b) {
    std::vector<std::map<std::string, std::string>> out;
    for (CardRef c = b.store.First(); c != kNoCard; c = b.store.Next(c)) {
      std::map<std::string, std::string> fields;
      for (int slot = 0; slot < kLabelledSlots; ++slot)
        if (slot != kCardKey) fields[std::string(SlotLabel(slot))] = b.store.Text(c, slot);
      out.push_back(fields);
    }
    return out;
  };
  const VCardResult whole = ImportVCards(book, text, false);
  ASSERT_EQ(whole.cards, 6);
  ASSERT_NE(whole.error.find("no END:VCARD"), std::string::npos);
  const auto expected = cards(book);

  const std::string path = ::testing::TempDir() + "vantry_windows.vcf";
  auto write = [&](const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write(text);
  for (std::size_t window = 1; window <= text.size() + 1; window += window < 80 ? 1 : 97) {
    ScriptedHost h;
    Book b(h);
    const VCardResult r = ImportVCardFile(b, path, false, {}, window);
    EXPECT_EQ(r.cards, whole.cards) << window;
    EXPECT_EQ(r.error, whole.error) << window;
    EXPECT_EQ(cards(b), expected) << window;
  }

  // UTF-16 with a byte-order mark, and without one after a first line of
  // one character (a window may end after its line feed).
  for (const std::string start : {"\xFF\xFE", "\n\0"}) {
    std::string utf16(start.data(), 2);
    for (const char c : std::string("BEGIN:VCARD\r\nN:Wide;Card\r\nEND:VCARD\r\n")) utf16 += std::string{c, '\0'};
    write(utf16);
    for (const std::size_t window : {1, 2, 3, 4, 5, 1 << 20}) {
      ScriptedHost h;
      Book b(h);
      EXPECT_EQ(ImportVCardFile(b, path, false, {}, window).cards, 1) << window;
      EXPECT_EQ(b.store.Text(b.store.First(), kFirstName), "Card") << window;
    }
  }
  std::remove(path.c_str());
}

// An agent's card that is never ended goes with the card it was in; the
// cards after it are read as cards of their own.
TEST_F(VCardTest, AnAgentLeftOpenEndsWithItsCard) {
  const std::string start = "BEGIN:VCARD\nN:Boss;Bea\nAGENT:\nBEGIN:VCARD\nFN:Ann Agent\n";
  const struct {
    std::string rest;
    int cards;
  } cases[] = {
      {"BEGIN:VCARD\nFN:Next Card\nEND:VCARD\n", 1},
      {"BEGIN:VCARD\nEND:VCARD\nBEGIN:VCARD\nN:Doe;Jane\nEND:VCARD\n", 1},
      {"BEGIN:VCARD\nN:Doe;Jane\nAGENT:\nBEGIN:VCARD\nN:Roe;Rob\nEND:VCARD\nEND:VCARD\n", 1},
  };
  for (const auto& c : cases) {
    ScriptedHost h;
    Book b(h);
    const VCardResult r = ImportVCards(b, start + c.rest, false);
    EXPECT_EQ(r.cards, c.cards) << c.rest;
    EXPECT_NE(r.error.find("no END:VCARD"), std::string::npos) << c.rest;
    EXPECT_EQ(b.store.CountAll(), c.cards) << c.rest;
  }
}

// Whom a card names when N is missing or partial, and bytes a 2.1 card sent
// without a charset.
TEST_F(VCardTest, NamesFromFullNameOrganisationAndUnsaidCharsets) {
  const VCardResult r = ImportVCards(book,
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jane Doe\r\nORG:Acme Corp;R&D\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;;;;\r\nFN:Bob Roe\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=de:M\xfcller;J\xfcrgen\r\nEND:VCARD\r\n", false);
  EXPECT_EQ(r.cards, 3);
  EXPECT_EQ(r.named_from_other, 0);
  EXPECT_EQ(Fields(Named("Doe")), (F{{"Last_Name", "Doe"}, {"First_Name", "Jane"},
                                     {"Note", "Organization: Acme Corp\r\nDepartment: R&D"}}));
  EXPECT_EQ(book.store.Text(Named("Roe"), kFirstName), "Bob");
  EXPECT_EQ(book.store.Text(Named("Müller"), kFirstName), "Jürgen");
  EXPECT_EQ(r.not_utf8, 0u);
}

// Second address lines alone come back as second lines.
TEST_F(VCardTest, RoundTripKeepsSecondLinesAlone) {
  const CardRef c = book.store.NewCard();
  for (const auto& [slot, text] : std::map<int, std::string>{
           {kLastName, "Second"}, {kFirstName, "Lines"}, {kAddress2, "Apt 2"}, {kWorkAdr2, "Gate 4"}, {kWorkState, "Lazio"}})
    book.store.SetText(c, slot, text);
  book.store.Card(c).mode = 0;
  book.store.InsertPlain(c);
  ScriptedHost h;
  Book again(h);
  ASSERT_EQ(ImportVCards(again, ExportVCards(book), false).cards, 1);
  for (const int slot : {kAddress1, kAddress2, kWorkAdr1, kWorkAdr2, kWorkCity, kWorkState})
    EXPECT_EQ(again.store.Text(again.store.First(), slot), book.store.Text(c, slot)) << SlotLabel(slot);
}

// Labels beside TYPE, agents in their own charset, a name that only looks
// like the start of its organisation's.
TEST_F(VCardTest, LabelsAgentsAndNamesBesideOrganisations) {
  const VCardResult r = ImportVCards(book,
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Poe;Amy;;;\r\nitem1.TEL;TYPE=WORK,FAX:333\r\nitem1.X-ABLabel:Work Fax\r\n"
      "item2.TEL:444\r\nitem2.X-ABLabel:_$!<HomeFAX>!$_\r\nitem3.TEL;TYPE=CELL:555\r\nitem3.X-ABLabel:mobile\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Boss;Bea\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Anna\r\nEND:VCARD\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nORG:Annex Ltd\r\nEND:VCARD\r\n", false);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.cards, 3);
  EXPECT_EQ(Fields(Named("Poe")), (F{{"Last_Name", "Poe"}, {"First_Name", "Amy"}, {"FAX", "333"}, {"Cell_Phone", "555"},
                                     {"Note", "Fax: 444"}}));
  EXPECT_EQ(book.store.Text(Named("Boss"), kNote), "Agent: Anna Müller");
  EXPECT_EQ(book.store.Text(Named("Ann"), kNote), "Organization: Annex Ltd");
}

// A note line naming the card's own name as its organisation survives the
// round trip (it travels as ORG).
TEST_F(VCardTest, OrganisationOfTheCardsOwnNameSurvivesTheRoundTrip) {
  const CardRef c = book.store.NewCard();
  book.store.SetText(c, kLastName, "Acme");
  book.store.SetText(c, kNote, "Open 9-5\r\nOrganization: Acme");
  book.store.InsertPlain(c);
  ScriptedHost h;
  Book again(h);
  ASSERT_EQ(ImportVCards(again, ExportVCards(book), false).cards, 1);
  EXPECT_EQ(again.store.Text(again.store.First(), kNote), "Open 9-5\r\nOrganization: Acme");
}

// A second name in another script, a second full name: kept in the note.
TEST_F(VCardTest, SecondNamesAreKept) {
  ImportVCards(book,
               "BEGIN:VCARD\r\nVERSION:4.0\r\nN;ALTID=1;LANGUAGE=ja:山田;太郎;;;\r\nN;ALTID=1;LANGUAGE=en:Yamada;Taro;;;\r\n"
               "FN;ALTID=2;LANGUAGE=ja:山田太郎\r\nFN;ALTID=2;LANGUAGE=en:Taro Yamada\r\nEND:VCARD\r\n",
               false);
  EXPECT_EQ(book.store.Text(Named("山田"), kNote),
            "Name: Taro Yamada\r\nFull name: Taro Yamada\r\nFull name: 山田太郎");  // no blank between the words
}

TEST_F(VCardTest, MergingByName) {
  ImportVCards(book, "BEGIN:VCARD\nN:Smith;John\nTEL;TYPE=home:1\nEND:VCARD\n", false);
  ImportVCards(book, "BEGIN:VCARD\nN:Smith;John\nTEL;TYPE=home:2\nEMAIL:j@x.org\nEND:VCARD\n", true);
  ASSERT_EQ(book.store.CountAll(), 1);
  EXPECT_EQ(book.store.Text(book.store.First(), kHomePhone), "2");
  EXPECT_EQ(book.store.Text(book.store.First(), kEmail), "j@x.org");
}

// The UID is read unescaped and unfolded; one that could be no identity is
// passed over, and the rest of the card is read all the same.
TEST_F(VCardTest, ImportReadsTheUid) {
  struct Case {
    std::string lines;  // the UID lines of the vCard
    std::string uid;    // as stored, or empty
  };
  const std::string longest(255, 'u');
  const Case cases[] = {
      {"UID:1b4e28ba-2fa1-4d2e-883f-0016d3cca427\r\n", "1b4e28ba-2fa1-4d2e-883f-0016d3cca427"},
      {"uid:urn:uuid:0e3f\r\n", "urn:uuid:0e3f"},
      {"UID:a\\,b\\;c\\\\d\r\n", "a,b;c\\d"},
      {"UID:folded-\r\n  across lines\r\n", "folded- across lines"},
      {"UID;ENCODING=QUOTED-PRINTABLE:qp=2Duid\r\n", "qp-uid"},
      {"UID:" + longest + "\r\n", longest},
      {"UID:" + longest + "u\r\n", ""},            // longer than 255 bytes
      {"UID:line\\nbreak\r\n", ""},                 // a control character, escaped
      {"UID:tab\there\r\n", ""},                    // or as it stands
      {"UID:del\x7F\r\n", ""},
      {"UID:\r\n", ""},
      {"UID:bad\\n\r\nUID:good\r\n", "good"},       // the first usable one
      {"UID:first\r\nUID:second\r\n", "first"},
      {"X-ABUID:5AD380FD:ABPerson\r\n", ""},        // another program's own identity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ScriptedHost h;
    Book fresh(h);
    const VCardResult r = ImportVCards(
        fresh, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John\r\n" + c.lines + "TEL;TYPE=home:555-1\r\nEND:VCARD\r\n", false);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.cards, 1);
    const CardRef card = fresh.store.First();
    EXPECT_EQ(fresh.store.Text(card, kUidSlot), c.uid);
    EXPECT_EQ(fresh.store.Text(card, kHomePhone), "555-1");
    EXPECT_EQ(fresh.store.Text(card, kNote), "");  // nothing of the UID lands elsewhere
  }
}

// Two cards of a book never share a UID: one that a card of the book (or
// an earlier card of the file) has already is replaced by a new one. A
// deleted card's UID is free again; a card a find hid still has its own.
TEST_F(VCardTest, ATakenUidGivesWayToANewOne) {
  auto add = [&](std::string_view last, std::string_view uid, std::uint16_t flags) {
    const CardRef c = book.store.NewCard();
    book.store.SetText(c, kLastName, last);
    book.store.SetText(c, kFirstName, " ");
    book.store.SetText(c, kUidSlot, uid);
    MakeCardKey(book.store, c, book.settings.card_key_counter);
    book.store.InsertPlain(c);
    book.store.Card(c).flags = flags;
  };
  add("Shown", "taken", 0);
  add("Hidden", "hidden-uid", kFlagHidden);
  add("Gone", "free-again", kFlagDeleted);
  auto vcard = [](std::string_view last, std::string_view uid) {
    return "BEGIN:VCARD\r\nN:" + std::string(last) + "\r\nUID:" + std::string(uid) + "\r\nEND:VCARD\r\n";
  };
  // Shown merges into the card of its name, which keeps its UID; the
  // newcomer's UID is then still free for the next card.
  const VCardResult r = ImportVCards(book,
                                     vcard("Alpha", "taken") + vcard("Beta", "hidden-uid") + vcard("Gamma", "free-again") +
                                         vcard("Delta", "twice") + vcard("Epsilon", "twice") + vcard("Shown", "merged") +
                                         vcard("Zeta", "merged"),
                                     true);
  EXPECT_EQ(r.cards, 7);
  std::map<std::string, std::string> uids;
  std::set<std::string> distinct;
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c)) {
    if (book.store.Card(c).flags & kFlagDeleted) continue;
    const std::string uid(book.store.Text(c, kUidSlot));
    uids[std::string(book.store.Text(c, kLastName))] = uid;
    EXPECT_TRUE(distinct.insert(uid).second) << uid;
  }
  EXPECT_EQ(uids["Shown"], "taken");
  EXPECT_EQ(uids["Hidden"], "hidden-uid");
  EXPECT_EQ(uids["Gamma"], "free-again");
  EXPECT_EQ(uids["Delta"], "twice");
  EXPECT_EQ(uids["Zeta"], "merged");
  for (const char* renewed : {"Alpha", "Beta", "Epsilon"}) {
    SCOPED_TRACE(renewed);
    ASSERT_EQ(uids[renewed].size(), 36u);  // a new UID of the store's own making
    EXPECT_EQ(uids[renewed][14], '4');
  }
}

// A card with a UID takes it out, escaped and folded like every text; a
// card without one gets no UID line.
TEST_F(VCardTest, ExportWritesTheUid) {
  const std::string uid = "urn:uuid:one,two;three\\" + std::string(80, 'x');
  for (const auto& [last, card_uid] : {std::pair<std::string, std::string>{"With", uid}, {"Without", ""}}) {
    const CardRef c = book.store.NewCard();
    book.store.SetText(c, kLastName, last);
    book.store.SetText(c, kFirstName, " ");
    book.store.SetText(c, kUidSlot, card_uid);
    book.store.Card(c).mode = 1;
    MakeCardKey(book.store, c, book.settings.card_key_counter);
    book.store.InsertPlain(c);
  }
  const std::string text = ExportVCards(book);
  const std::string escaped = "UID:urn:uuid:one\\,two\\;three\\\\" + std::string(80, 'x');
  std::string unfolded = text;
  for (std::size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(at, 3);
  EXPECT_NE(unfolded.find(escaped + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(escaped), std::string::npos);  // too long for one line: folded
  const std::size_t without = text.find("N:Without;");
  ASSERT_NE(without, std::string::npos);
  EXPECT_EQ(text.find("UID:", without), std::string::npos);

  ScriptedHost h;
  Book again(h);
  ASSERT_EQ(ImportVCards(again, text, false).cards, 2);
  ASSERT_EQ(again.store.Text(again.store.First(), kLastName), "With");
  EXPECT_EQ(again.store.Text(again.store.First(), kUidSlot), uid);
  EXPECT_EQ(again.store.Text(again.store.Last(), kUidSlot), "");
}

TEST_F(VCardTest, ExportFormAndRoundTrip) {
  auto add = [&](std::map<int, std::string> fields, int mode, std::uint16_t flags = 0) {
    const CardRef c = book.store.NewCard();
    for (const auto& [slot, text] : fields) book.store.SetText(c, slot, text);
    book.store.Card(c).mode = static_cast<std::int16_t>(mode);
    book.store.Card(c).flags = flags;
    MakeCardKey(book.store, c, book.settings.card_key_counter);
    book.store.InsertPlain(c);
  };
  add({{kLastName, "Smith, Jr; \\ Émile"}, {kFirstName, "John"}, {kTitle, "Dr"}, {kIdNumber, "42"},
       {kAddress1, "1 Main St"}, {kAddress2, "Apt 2"}, {kCity, "Springfield"}, {kState, "IL"}, {kZip, "62701"},
       {kWorkAdr1, "Works"}, {kWorkCity, "Shelbyville"}, {kWorkZip, "62565"}, {kHomePhone, "555-1"},
       {kWorkPhone, "555-2"}, {kFax, "555-3"}, {kCellPhone, "555-4"}, {kEmail, "js@x.org"}, {kUrl, "http://x.org"},
       {kBirthDay, "12/24"}, {kEntryDate, "1/02/24"}, {kFlags, "AB"},
       {kNote, "first line\r\n" + std::string(100, 'n') + "\r\n" + std::string(1, '\0')}},
      1);
  add({{kLastName, "Rossi"}, {kFirstName, " "}, {kAddress1, "Via Roma 1"}, {kCity, "00100 Roma"}, {kState, "Italia"},
       {kBirthDay, "1990-04-21"}},
      0);
  add({{kLastName, "Hidden"}, {kFirstName, "H"}}, 1, kFlagHidden);
  int cards = 0;
  const std::string text = ExportVCards(book, &cards);
  EXPECT_EQ(cards, 2);
  EXPECT_NE(text.find("N:Smith\\, Jr\\; \\\\ \xC3\x89mile;John;;;\r\n"), std::string::npos);
  EXPECT_NE(text.find("ADR;TYPE=home:;;1 Main St\\nApt 2;Springfield;IL;62701;\r\n"), std::string::npos);
  EXPECT_NE(text.find("BDAY:1990-04-21\r\n"), std::string::npos);
  EXPECT_NE(text.find("X-VANTRY-BIRTHDAY:12/24\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Hidden"), std::string::npos);
  for (std::size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    EXPECT_LE(end - pos, 75u) << text.substr(pos, end - pos);

  ScriptedHost h;
  Book again(h);
  const VCardResult r = ImportVCards(again, text, false);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.cards, 2);
  for (CardRef a = book.store.First(), b = again.store.First(); a != kNoCard; a = book.store.Next(a)) {
    if (!IsVisible(book.store.Card(a))) continue;
    ASSERT_NE(b, kNoCard);
    for (int slot = 0; slot < kSlotCount; ++slot)
      EXPECT_EQ(again.store.Text(b, slot), book.store.Text(a, slot)) << SlotLabel(slot);
    EXPECT_EQ(again.store.Card(b).mode, book.store.Card(a).mode);
    b = again.store.Next(b);
  }
}

}  // namespace
}  // namespace vantry
