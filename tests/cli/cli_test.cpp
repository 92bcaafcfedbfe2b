/*
 * Tests vantry-cli through CliFixture::Run, which calls RunCli in this process and returns its
 * exit code with fresh out and err streams. Most tests build a .vnt book from JSON with build,
 * then chain dump, find, html, mapping, import, export, merge, convert and the vCard and CSV
 * commands on it, checking output, messages and files. Exit codes follow one pattern: 0 on
 * success; 1 when a file cannot be read or written, a card or column is not found, find matches
 * nothing or an import stops; 2 for bad arguments. A few books are made with Book and SaveBook or
 * from raw bytes instead.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bookfile/book.h"
#include "platform/files.h"
#include "cli_fixture.h"
#include "support/book_bytes.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

using CliTest = testing::CliFixture;

// Three cards, one already keyed "mine0001", with CardKeyCounter 12; BuildThenDump shows that the
// other two take 12 and 13 in file order and that the counter ends at 14. The null in
// ImportColumns shows as "skip" in mapping, and the Note holds a \r\n.
const char* kBookJson = R"({
  "settings": {"RowTitle": "Für uns", "FindType": 0, "CardKeyCounter": 12,
               "display": [[1, 2]], "ImportColumns": ["Last_Name", null, "Home_Adr3"],
               "CarriedField6": "ff01", "ModemInit": "ATZ5"},
  "cards": [
    {"mode": 1, "flags": 0, "fields": {"Last_Name": "Smith", "First_Name": "John", "E_Mail": "js@example.com"}},
    {"mode": 0, "fields": {"Last_Name": "Émile", "City": "Zürich 8001", "Note": "line 1\r\nline 2"}},
    {"fields": {"Last_Name": "de Vries", "First_Name": "Anna", "Dummy2": "mine0001"}}
  ]
})";

TEST_F(CliTest, HelpVersionAndWrongArguments) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("dump BOOK"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), 0);
  // rfind at position 0 only checks whether the output starts with "vantry-cli ".
  EXPECT_EQ(out.str().rfind("vantry-cli ", 0), 0u);
  // No command at all is a usage error, like an unknown one.
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"frobnicate"}), 2);
  EXPECT_NE(err.str().find("unknown command"), std::string::npos);
  EXPECT_EQ(Run({"dump"}), 2);
  EXPECT_EQ(Run({"convert", "a"}), 2);
  // A command's own usage, whatever else is on the line.
  EXPECT_EQ(Run({"mapping", "--help"}), 0);
  // After a command name, --help prints only that command's usage, so the general "dump BOOK" line
  // is absent.
  EXPECT_NE(out.str().find("  mapping BOOK [--import|--export]"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("dump BOOK"), std::string::npos) << out.str();
  // -h still counts when it comes after a book argument.
  EXPECT_EQ(Run({"find", "book.vnt", "-h"}), 0);
  EXPECT_NE(out.str().find("--flags CHARS"), std::string::npos);
  EXPECT_NE(out.str().find("--text TEXT"), std::string::npos);
  EXPECT_EQ(Run({"help", "import-csv"}), 0);
  EXPECT_NE(out.str().find("--dry-run"), std::string::npos);
  // Help for an unknown command is still exit 2.
  EXPECT_EQ(Run({"frobnicate", "--help"}), 2);
}

TEST_F(CliTest, BuildThenDump) {
  Write("book.json", kBookJson);
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  ASSERT_EQ(Run({"dump", Path("book.vnt")}), 0) << err.str();
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["tag"], "V001");
  const auto& s = j["settings"];
  // These settings appear in the dump even when the JSON leaves them out, filled with defaults
  // such as EntryMode 1, LongDistancePrefix "1" and ColTitle "Column Name List".
  for (const char* key : {"CardKeyCounter", "FindType", "EntryMode", "EnableDialing", "LongDistancePrefix",
                          "InternationalPrefix", "RowTitle", "ColTitle", "SimpleTitle", "ColHeaderText",
                          "RowHeaderBody", "RowAllRecords", "IndexFileName", "CarriedField10", "display",
                          "EmailShown"})
    EXPECT_TRUE(s.contains(key)) << key;
  EXPECT_EQ(s["RowTitle"], "Für uns");
  EXPECT_EQ(s["FindType"], 0);
  EXPECT_EQ(s["EntryMode"], 1);
  EXPECT_EQ(s["CardKeyCounter"], 14);  // two cards needed a key
  EXPECT_EQ(s["LongDistancePrefix"], "1");
  EXPECT_EQ(s["InternationalPrefix"], "011");
  EXPECT_EQ(s["ColTitle"], "Column Name List");
  // The JSON gave one display pair, but the dump holds ten: the first as given and the rest
  // defaulted, for example [1, 4] at index 2.
  EXPECT_EQ(s["display"].size(), 10u);
  EXPECT_EQ(s["display"][0], nlohmann::json::array({1, 2}));
  EXPECT_EQ(s["display"][2], nlohmann::json::array({1, 4}));
  EXPECT_EQ(s["ImportColumns"][2], "Home_Adr3");
  EXPECT_EQ(s["CarriedField6"], "ff01");
  EXPECT_EQ(s["ModemInit"], "ATZ5");

  const auto& cards = j["cards"];
  ASSERT_EQ(cards.size(), 3u);
  // The dump order is de Vries, Émile, Smith, not the file order, and the indexes below follow it.
  EXPECT_EQ(cards[0]["fields"]["Last_Name"], "de Vries");
  EXPECT_EQ(cards[0]["fields"]["Dummy2"], "mine0001");
  EXPECT_EQ(cards[1]["fields"]["Last_Name"], "Émile");
  // Émile had no First_Name, and the dump shows a single space.
  EXPECT_EQ(cards[1]["fields"]["First_Name"], " ");
  EXPECT_EQ(cards[1]["fields"]["City"], "Zürich 8001");
  // A missing key takes the last name's first four letters in lowercase plus the counter in four
  // digits. Smith got 12 first, giving "smit0012", and then "Émile" gave "émil" plus 0013, written
  // here as its UTF-8 bytes.
  EXPECT_EQ(cards[1]["fields"]["Dummy2"], "\xC3\xA9mil0013");
  EXPECT_EQ(cards[1]["mode"], 0);
  EXPECT_EQ(cards[2]["fields"]["Dummy2"], "smit0012");
  EXPECT_EQ(cards[2]["mode"], 1);
  EXPECT_EQ(cards[2]["flags"], 0);
  // A field never given is left out of the dump instead of being shown empty.
  EXPECT_FALSE(cards[2]["fields"].contains("Title"));

  // The dump builds back into the same book.
  Write("again.json", out.str());
  ASSERT_EQ(Run({"build", Path("again.json"), Path("again.vnt")}), 0) << err.str();
  // The two books are compared byte for byte, so the JSON round trip loses nothing, the counter
  // included.
  EXPECT_EQ(*ReadWholeFile(Path("again.vnt")), *ReadWholeFile(Path("book.vnt")));
}

// The UID is the card's identity for other programs: the dump shows it (as
// "UID") and build reads it back, and the vCard export carries it; the text
// export, the web pages and the find never see it.
TEST_F(CliTest, TheUidGoesOnlyWhereItBelongs) {
  const std::string uid = "uid-7f3a9c0e";
  Write("book.json", R"({"cards": [
    {"fields": {"Last_Name": "Smith", "First_Name": "John", "Dummy2": "smit0001", "UID": ")" + uid + R"("}},
    {"fields": {"Last_Name": "Jones", "First_Name": "Jo"}}
  ]})");
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  ASSERT_EQ(Run({"dump", Path("book.vnt")}), 0) << err.str();
  const auto cards = nlohmann::json::parse(out.str())["cards"];
  // In the dump, Smith's card, the one that has the UID, comes second.
  EXPECT_EQ(cards[1]["fields"]["UID"], uid);
  // The card built without a UID gets none.
  EXPECT_FALSE(cards[0]["fields"].contains("UID"));
  Write("again.json", out.str());
  ASSERT_EQ(Run({"build", Path("again.json"), Path("again.vnt")}), 0) << err.str();
  EXPECT_EQ(*ReadWholeFile(Path("again.vnt")), *ReadWholeFile(Path("book.vnt")));

  EXPECT_EQ(Run({"vcard-export", Path("book.vnt"), Path("all.vcf")}), 0);
  // The UID stands on a line of its own, with CRLF on both sides.
  EXPECT_NE(ReadWholeFile(Path("all.vcf"))->find("\r\nUID:" + uid + "\r\n"), std::string::npos);

  // Every field a text file can hold, in its columns.
  ASSERT_EQ(Run({"mapping", Path("book.vnt"), "--export", "--set",
                 "Last_Name,First_Name,Title,I. D.,Home_Phone,Work_Phone,FAX,Cell_Phone,Address1,Address2,City,"
                 "State,Zip,Birth_Day,Entry_Date,Flags,Note,E_Mail,URL,Dummy2"}),
            0)
      << err.str();
  ASSERT_EQ(Run({"export", Path("book.vnt"), Path("out.dmp")}), 0) << err.str();
  EXPECT_NE(ReadWholeFile(Path("out.dmp"))->find("Smith"), std::string::npos);
  // A fragment of the UID is searched for, so a part of the value in any field also counts as a
  // leak.
  EXPECT_EQ(ReadWholeFile(Path("out.dmp"))->find("7f3a9c"), std::string::npos);

  // Every file of every site style is searched, folder by folder.
  for (const char* style : {"row", "col", "simple"}) {
    const std::string site = Path(std::string("site-") + style);
    ASSERT_EQ(Run({"html", Path("book.vnt"), "--style", style, "--out", site}), 0) << err.str();
    for (const auto& file : fs::recursive_directory_iterator(site)) {
      if (!file.is_regular_file()) continue;
      EXPECT_EQ(ReadWholeFile(file.path().string())->find("7f3a9c"), std::string::npos) << file.path();
    }
  }
  ASSERT_EQ(Run({"html", Path("book.vnt"), "--style", "card", "--out", Path("one"), "--card", "smit0001"}), 0)
      << err.str();
  EXPECT_EQ(ReadWholeFile(Path("one/smit0001.htm"))->find("7f3a9c"), std::string::npos);

  // Contains with a fragment and equals with the whole UID, over all fields, both find nothing and
  // give exit 1.
  for (const char* mode : {"contains", "equals"})
    EXPECT_EQ(Run({"find", Path("book.vnt"), "--text", mode[0] == 'c' ? "7f3a9c" : uid, "--fields", "all", "--mode", mode}), 1)
        << out.str();
}

// Builds the book directly because the Note must end in a NUL byte: the string of length 6 keeps
// "\0" after "hello", and the dump must show "hello" without it.
TEST_F(CliTest, DumpLeavesOutTheCountedTerminatorOfANote) {
  ScriptedHost host;
  Book book(host);
  const CardRef c = book.store.NewCard();
  book.store.SetText(c, kLastName, "Note");
  book.store.SetText(c, kFirstName, " ");
  book.store.SetText(c, kNote, std::string("hello\0", 6));
  book.store.InsertPlain(c);
  ASSERT_TRUE(SaveBook(book, Path("note.vnt")));
  ASSERT_EQ(Run({"dump", Path("note.vnt")}), 0);
  EXPECT_EQ(nlohmann::json::parse(out.str())["cards"][0]["fields"]["Note"], "hello");
}

// Writes an older .lrb book from raw bytes, with header version "1.05" and one card, and converts
// it; the result must be a V001 book.
TEST_F(CliTest, ConvertOlderBook) {
  testing::BookBytes b;
  testing::AppendHeader(b, "1.05", testing::HeaderValues{});
  b.U16(182).U16(27);
  testing::AppendCard(b, {{kLastName, "Old"}, {kFirstName, "Timer"}}, 0);
  Write("old.lrb", b.str());
  ASSERT_EQ(Run({"convert", Path("old.lrb"), Path("new.vnt")}), 0) << err.str();
  ASSERT_EQ(Run({"dump", Path("new.vnt")}), 0);
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["tag"], "V001");
  EXPECT_EQ(j["cards"][0]["mode"], 1);  // files before 1.11 hold USA cards
  // Convert fills CarriedField10 with "Tahoma".
  EXPECT_EQ(j["settings"]["CarriedField10"], "Tahoma");

  // An output folder that does not exist gives exit 1, and the message names the output path.
  EXPECT_EQ(Run({"convert", Path("old.lrb"), Path("missing-dir/new.vnt")}), 1);
  EXPECT_NE(err.str().find("missing-dir/new.vnt"), std::string::npos);
}

TEST_F(CliTest, Find) {
  Write("book.json", kBookJson);
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  // Field names accept spaces for underscores and any case, and "zürich" finds "Zürich", so case
  // is ignored for non-ASCII letters too. The line is "Émile" alone because that card's first name
  // is a single space.
  EXPECT_EQ(Run({"find", Path("book.vnt"), "--text", "zürich", "--fields", "address,Last Name"}), 0) << err.str();
  EXPECT_EQ(out.str(), "Émile\n");
  EXPECT_EQ(Run({"find", Path("book.vnt"), "--text", "s", "--fields", "all", "--mode", "starts"}), 0);
  EXPECT_EQ(out.str(), "Smith, John\n");
  // --match-case makes "smith" miss "Smith", giving exit 1 and no output.
  EXPECT_EQ(Run({"find", Path("book.vnt"), "--text", "smith", "--fields", "last name", "--match-case"}), 1);
  EXPECT_EQ(out.str(), "");
  // With --not, the flag search for "x" matches the cards that lack that flag, and all three come
  // back.
  EXPECT_EQ(Run({"find", Path("book.vnt"), "--flags", "x", "--method", "or", "--not"}), 0);
  EXPECT_EQ(out.str(), "de Vries, Anna\nÉmile\nSmith, John\n");
  // Each of these is a usage error: no criteria, an unknown field, an unknown mode, an unknown
  // method, and --text without --fields.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"find", Path("book.vnt")},
           {"find", Path("book.vnt"), "--text", "a", "--fields", "shoe size"},
           {"find", Path("book.vnt"), "--text", "a", "--fields", "all", "--mode", "fuzzy"},
           {"find", Path("book.vnt"), "--flags", "a", "--method", "xor"},
           {"find", Path("book.vnt"), "--text", "a"}})
    EXPECT_EQ(Run(bad), 2) << bad.back();
}

TEST_F(CliTest, Html) {
  Write("book.json", kBookJson);
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "row", "--out", Path("site")}), 0) << err.str();
  // html prints the main page's path on stdout, which is what BrowserTest's Site reads back.
  EXPECT_EQ(out.str(), Path("site") + "/framerow.htm\n");
  // Card pages are named by card key plus .htm.
  for (const char* f : {"framerow.htm", "ttitle.htm", "namelist.htm", "smit0012.htm", "mine0001.htm"})
    EXPECT_TRUE(fs::exists(dir / "site" / f)) << f;
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "card", "--out", Path("one"), "--card", "smit0012"}), 0);
  EXPECT_EQ(out.str(), Path("one") + "/smit0012.htm\n");
  // The card style's page carries the record body colour.
  EXPECT_NE(ReadWholeFile(Path("one/smit0012.htm"))->find("<body bgcolor=#FFFFCC>\n"), std::string::npos);
  // Without --card, the first card in book order is written, de Vries's mine0001.
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "card", "--out", Path("one")}), 0);
  EXPECT_EQ(out.str(), Path("one") + "/mine0001.htm\n");  // the first card
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "card", "--out", Path("one"), "--card", "nope"}), 1);
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "fancy", "--out", Path("one")}), 2);
  // --out is required.
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "simple"}), 2);
  // An --out that names an existing regular file cannot hold a site: exit 1 with "cannot write".
  Write("blocker", "x");
  EXPECT_EQ(Run({"html", Path("book.vnt"), "--style", "col", "--out", Path("blocker")}), 1);
  EXPECT_NE(err.str().find("cannot write"), std::string::npos);
}

TEST_F(CliTest, ImportExportMergeAndMapping) {
  Write("book.json", kBookJson);
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  EXPECT_EQ(Run({"mapping", Path("book.vnt")}), 0);
  // The default delimiter is tab and the default addressing is USA.
  EXPECT_EQ(out.str(), "delimiter: tab\naddressing: USA\ncolumns: Last_Name,skip,Home_Adr3\n");
  // The same settings without --international are refused with 2. With it they are accepted, and
  // the stored column list loses the space before First_Name.
  EXPECT_EQ(Run({"mapping", Path("book.vnt"), "--set", "Last_Name, First_Name,skip,Home_Adr3", "--separator", ";"}), 2);
  EXPECT_EQ(Run({"mapping", Path("book.vnt"), "--international", "--set", "Last_Name, First_Name,skip,Home_Adr3",
                 "--separator", ";"}), 0) << err.str();
  EXPECT_EQ(out.str(), "delimiter: separator \";\"\naddressing: International\ncolumns: Last_Name,First_Name,skip,Home_Adr3\n");

  // With Last_Name, First_Name, skip, Home_Adr3 and ";", the first line fills all three kept
  // columns and "Broken" makes a card with only a last name. ";nameless" has no last name, so the
  // import stops there with exit 1, and "Later" never becomes a card.
  Write("in.dmp", "New;Nina;x;Line three\nBroken\n;nameless\nLater;L\n");
  EXPECT_EQ(Run({"import", Path("book.vnt"), Path("in.dmp"), "--out", Path("new.vnt")}), 1);  // stopped at line 3
  EXPECT_NE(err.str().find("IMPORT:"), std::string::npos);
  // Home_Adr3 is searched as part of "address".
  EXPECT_EQ(Run({"find", Path("new.vnt"), "--text", "three", "--fields", "address"}), 0);
  EXPECT_EQ(out.str(), "New, Nina\n");
  EXPECT_EQ(Run({"find", Path("new.vnt"), "--text", "later", "--fields", "last name"}), 1);
  EXPECT_EQ(Run({"find", Path("book.vnt"), "--text", "new", "--fields", "last name"}), 1);  // BOOK itself untouched

  EXPECT_EQ(Run({"mapping", Path("new.vnt"), "--export", "--set", "Last_Name,E_Mail", "--quoted"}), 0);
  EXPECT_EQ(Run({"export", Path("new.vnt"), Path("out.dmp")}), 0);
  // Empty fields are written as "" too. The 26 characters are 12 for the Broken line and 14 for
  // the de Vries line, with Broken first.
  EXPECT_EQ(ReadWholeFile(Path("out.dmp"))->substr(0, 26), "\"Broken\",\"\"\n\"de Vries\",\"\"\n");
  EXPECT_EQ(Run({"export", Path("new.vnt"), Path("missing/out.dmp")}), 1);

  // A second book, whose Smith, John card has a home phone, is saved as old.lrb and merged into
  // new.vnt; find then reaches Smith by that phone.
  ScriptedHost quiet;
  Book sibling(quiet);
  const CardRef c = sibling.store.NewCard();
  sibling.store.SetText(c, kLastName, "Smith");
  sibling.store.SetText(c, kFirstName, "John");
  sibling.store.SetText(c, kHomePhone, "555-0000");
  sibling.store.InsertPlain(c);
  ASSERT_TRUE(SaveBook(sibling, Path("old.lrb")));
  EXPECT_EQ(Run({"merge", Path("new.vnt"), Path("old.lrb")}), 0) << err.str();
  EXPECT_EQ(Run({"find", Path("new.vnt"), "--text", "555-0000", "--fields", "home phone"}), 0);
  EXPECT_EQ(out.str(), "Smith, John\n");
  // A source book that does not exist gives exit 1.
  EXPECT_EQ(Run({"merge", Path("new.vnt"), Path("absent.lrb")}), 1);
}

TEST_F(CliTest, VCards) {
  Write("book.json", kBookJson);
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  EXPECT_EQ(Run({"vcard-export", Path("book.vnt"), Path("all.vcf")}), 0);
  // The count goes to stderr, not stdout.
  EXPECT_EQ(err.str(), "3 cards written\n");
  // With --merge, the three exported cards leave the count at 3; without it they are added again,
  // giving 6.
  EXPECT_EQ(Run({"vcard-import", Path("book.vnt"), Path("all.vcf"), "--merge", "--out", Path("merged.vnt")}), 0);
  EXPECT_EQ(Run({"dump", Path("merged.vnt")}), 0);
  EXPECT_EQ(nlohmann::json::parse(out.str())["cards"].size(), 3u);
  EXPECT_EQ(Run({"vcard-import", Path("book.vnt"), Path("all.vcf"), "--out", Path("twice.vnt")}), 0);
  EXPECT_EQ(Run({"dump", Path("twice.vnt")}), 0);
  EXPECT_EQ(nlohmann::json::parse(out.str())["cards"].size(), 6u);
  Write("junk.vcf", "hello");
  // "hello" is not a vCard, so the import fails with exit 1.
  EXPECT_EQ(Run({"vcard-import", Path("book.vnt"), Path("junk.vcf")}), 1);
  EXPECT_NE(err.str().find("not a vCard file"), std::string::npos);
}

TEST_F(CliTest, ImportCsv) {
  Write("book.json", kBookJson);
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  const std::string before = *ReadWholeFile(Path("book.vnt"));
  // A ";"-separated file with a header line, one person, and a row that holds only a number.
  Write("people.csv", "Given Name;Family Name;Kind;Number\nAda;Byron;Mobile;0700\n;;;12\n");
  // A dry run describes and writes nothing.
  ASSERT_EQ(Run({"import-csv", Path("book.vnt"), Path("people.csv"), "--dry-run", "--map", "Kind=Type,4=Phone"}), 0)
      << err.str();
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["delimiter"], ";");
  EXPECT_EQ(j["header"], true);
  // "Family Name" is mapped to Last_Name without any --map.
  EXPECT_EQ(j["columns"][1], (nlohmann::json{{"name", "Family Name"}, {"field", "Last_Name"}}));
  EXPECT_EQ(j["columns"][3]["field"], "Phone");
  EXPECT_EQ(j["rows"], 2);
  EXPECT_EQ(j["cards"], 1);
  EXPECT_EQ(j["skipped_lines"], nlohmann::json::array({3}));
  // The Phone value, with Kind "Mobile" mapped to Type, lands in Cell_Phone.
  EXPECT_EQ(j["preview"][0], (nlohmann::json{{"Last_Name", "Byron"}, {"First_Name", "Ada"}, {"Cell_Phone", "0700"}}));
  EXPECT_EQ(*ReadWholeFile(Path("book.vnt")), before);
  EXPECT_FALSE(fs::exists(Path("out.vnt")));

  ASSERT_EQ(Run({"import-csv", Path("book.vnt"), Path("people.csv"), "--out", Path("out.vnt")}), 0) << err.str();
  EXPECT_EQ(err.str(),
            "1 card imported from 2 rows\n"
            "1 row with no name, organisation or e-mail address made no card; line 3\n"
            "2 values with no field of their own went into notes as labelled lines\n");  // Kind, Number
  EXPECT_EQ(Run({"dump", Path("out.vnt")}), 0);
  // The three cards of kBookJson plus Ada Byron make 4.
  EXPECT_EQ(nlohmann::json::parse(out.str())["cards"].size(), 4u);

  // An unknown map target, a map without "=", an unknown delimiter and an unknown encoding are all
  // usage errors.
  const std::vector<std::vector<std::string>> wrong = {
      {"--map", "Kind=Nothing"}, {"--map", "Kind"}, {"--delimiter", "x"}, {"--encoding", "latin9"}};
  for (const auto& extra : wrong) {
    std::vector<std::string> args = {"import-csv", Path("book.vnt"), Path("people.csv")};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args), 2) << extra[1];
  }
  // A well-formed map that names a header the file lacks is an input failure, exit 1, and the book
  // stays unchanged.
  EXPECT_EQ(Run({"import-csv", Path("book.vnt"), Path("people.csv"), "--map", "Nobody=Last_Name"}), 1);
  EXPECT_NE(err.str().find("no column \"Nobody\""), std::string::npos) << err.str();
  EXPECT_EQ(*ReadWholeFile(Path("book.vnt")), before);
}

TEST_F(CliTest, UnreadableInputs) {
  EXPECT_EQ(Run({"dump", Path("absent.vnt")}), 1);
  // Two lines on stderr: a "Vantry:" line, then a "vantry-cli:" line with the path and the
  // system's reason.
  EXPECT_EQ(err.str(), "Vantry: File Does Not Exist\nvantry-cli: cannot read " + Path("absent.vnt") +
                          ": No such file or directory\n");
  EXPECT_EQ(out.str(), "");
  // A text file with the .vnt extension is still rejected by its content.
  Write("text.vnt", "hello world");
  EXPECT_EQ(Run({"dump", Path("text.vnt")}), 1);
  EXPECT_EQ(err.str(), "Vantry: File Format Not Recognized\nvantry-cli: " + Path("text.vnt") +
                          ": not a Vantry book (.VNT) or an older .LRB book\n");
  EXPECT_EQ(Run({"convert", Path("text.vnt"), Path("out.vnt")}), 1);
  // A failed convert leaves no output file.
  EXPECT_FALSE(fs::exists(dir / "out.vnt"));

  // Each invalid JSON must make build fail with exit 1 and a message containing the given text,
  // and must leave no bad.vnt. CardKeyCounter 70000 is a whole number yet fails with the same
  // message, so the check also covers its range.
  const struct { const char* json; const char* message; } bad[] = {
      {"{not json", "not valid JSON"},
      {"[1, 2]", "must be an object"},
      {R"({"cards": [{"fields": {"Nickname": "x"}}]})", "unknown field \"Nickname\""},
      {R"({"cards": [{"fields": {"Last_Name": 5}}]})", "must be a text"},
      {R"({"settings": {"FindType": "yes"}})", "FindType must be a whole number"},
      {R"({"settings": {"CardKeyCounter": 70000}})", "CardKeyCounter must be a whole number"},
      {R"({"settings": {"ImportPool": ["Nope"]}})", "ImportPool must be a list"},
      {R"({"settings": {"CarriedField20": "0102030405"}})", "CarriedField20 must be hexadecimal"},
      {R"({"cards": {"a": 1}})", "\"cards\" must be a list"},
  };
  for (const auto& c : bad) {
    Write("bad.json", c.json);
    EXPECT_EQ(Run({"build", Path("bad.json"), Path("bad.vnt")}), 1) << c.json;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.json << " -> " << err.str();
    EXPECT_FALSE(fs::exists(dir / "bad.vnt")) << c.json;
  }
}

}  // namespace
}  // namespace vantry
