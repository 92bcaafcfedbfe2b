// Books in every script through vantry-cli, and the promise that books of
// Western names keep every byte they had before cards held Unicode: the
// files under tests/data/legacy were written by the program as it was then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/book_json.h"
#include "cli/cli.h"
#include "cli_fixture.h"
#include "support/scripts.h"
#include "platform/files.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

const fs::path kLegacy = fs::path(VANTRY_SOURCE_DIR) / "tests/data/legacy";

class UnicodeCliTest : public testing::CliFixture {
 protected:
  static std::string Read(const fs::path& path) { return ReadWholeFile(path.string()).value_or("<missing>"); }
  nlohmann::json Dump(const std::string& book) {
    EXPECT_EQ(Run({"dump", book}), 0) << err.str();
    return nlohmann::json::parse(out.str());
  }
};

TEST_F(UnicodeCliTest, BooksOfWesternNamesKeepEveryByte) {
  // Saved book, dump, text export, vCards and pages, as before.
  ASSERT_EQ(Run({"build", (kLegacy / "western.json").string(), Path("western.vnt")}), 0) << err.str();
  EXPECT_EQ(Read(Path("western.vnt")), Read(kLegacy / "western.vnt"));
  ASSERT_EQ(Run({"build", (fs::path(VANTRY_SOURCE_DIR) / "demo/demo.json").string(), Path("demo.vnt")}), 0);
  EXPECT_EQ(Read(Path("demo.vnt")), Read(kLegacy / "demo.vnt"));
  ASSERT_EQ(Run({"convert", (kLegacy / "western.vnt").string(), Path("again.vnt")}), 0) << err.str();
  EXPECT_EQ(Read(Path("again.vnt")), Read(kLegacy / "western.vnt"));

  const std::string book = (kLegacy / "western.vnt").string();
  ASSERT_EQ(Run({"dump", book}), 0);
  EXPECT_EQ(out.str(), Read(kLegacy / "western.dump.json"));
  ASSERT_EQ(Run({"export", book, Path("western.txt")}), 0);
  EXPECT_EQ(Read(Path("western.txt")), Read(kLegacy / "western.txt"));
  ASSERT_EQ(Run({"vcard-export", book, Path("western.vcf")}), 0);
  EXPECT_EQ(Read(Path("western.vcf")), Read(kLegacy / "western.vcf"));
  for (const char* style : {"simple", "row"}) {
    const fs::path site = dir / style;
    ASSERT_EQ(Run({"html", book, "--style", style, "--out", site.string()}), 0) << err.str();
    const fs::path golden = kLegacy / (std::string(style) == "row" ? "rowsite" : "site");
    for (const auto& entry : fs::directory_iterator(golden)) {
      EXPECT_EQ(Read(site / entry.path().filename()), Read(entry.path())) << entry.path().filename();
    }
    // The card pages are the same in every style; the row site's hold them.
    for (const auto& entry : fs::directory_iterator(kLegacy / "rowsite")) {
      if (fs::exists(site / entry.path().filename()) || style == std::string("row")) {
        EXPECT_EQ(Read(site / entry.path().filename()), Read(entry.path())) << entry.path().filename();
      }
    }
    // The row site: its frame, title strip and name list and 8 cards; the simple one: its index and 8 cards.
    EXPECT_EQ(std::distance(fs::directory_iterator(site), fs::directory_iterator()), style == std::string("row") ? 11 : 9);
  }
}

const auto& kScripts = testing::kNamesInScripts;

std::string ScriptsJson() {
  nlohmann::json j;
  j["settings"] = {{"RowTitle", "Книга адресов — 住所録"}};
  for (const auto& s : kScripts)
    j["cards"].push_back({{"fields", {{"Last_Name", s[0]}, {"First_Name", s[1]}, {"Note", s[2]},
                                      {"City", s[2]}}}});
  return j.dump();
}

// Every card's fields as a dump shows them, by name.
std::map<std::string, nlohmann::json> Cards(const nlohmann::json& dump) {
  std::map<std::string, nlohmann::json> cards;
  for (const auto& c : dump["cards"]) {
    nlohmann::json fields = c["fields"];
    fields.erase("Dummy2");  // the card key is made anew by every import
    cards[fields["Last_Name"].get<std::string>()] = fields;
  }
  return cards;
}

TEST_F(UnicodeCliTest, EveryScriptSurvivesEveryRoundTrip) {
  Write("scripts.json", ScriptsJson());
  ASSERT_EQ(Run({"build", Path("scripts.json"), Path("book.vnt")}), 0) << err.str();
  EXPECT_EQ(Read(Path("book.vnt")).substr(0, 4), "V002");
  const nlohmann::json dump = Dump(Path("book.vnt"));
  EXPECT_EQ(dump["tag"], "V002");
  EXPECT_EQ(dump["settings"]["RowTitle"], "Книга адресов — 住所録");
  const auto cards = Cards(dump);
  ASSERT_EQ(cards.size(), std::size(kScripts));
  for (const auto& s : kScripts) {
    ASSERT_TRUE(cards.count(s[0])) << s[0];
    EXPECT_EQ(cards.at(s[0])["First_Name"], s[1]);
    EXPECT_EQ(cards.at(s[0])["Note"], s[2]);
  }
  // A saved V002 book saves to the same bytes again.
  ASSERT_EQ(Run({"convert", Path("book.vnt"), Path("again.vnt")}), 0);
  EXPECT_EQ(Read(Path("again.vnt")), Read(Path("book.vnt")));

  // vCard export, then import into an empty book.
  Write("empty.json", "{}");
  ASSERT_EQ(Run({"build", Path("empty.json"), Path("empty.vnt")}), 0);
  ASSERT_EQ(Run({"vcard-export", Path("book.vnt"), Path("all.vcf")}), 0);
  ASSERT_EQ(Run({"vcard-import", Path("empty.vnt"), Path("all.vcf"), "--out", Path("from_vcf.vnt")}), 0)
      << err.str();
  EXPECT_EQ(Cards(Dump(Path("from_vcf.vnt"))), cards);

  // Text export in UTF-8, then import (the encoding guessed, and named).
  ASSERT_EQ(Run({"mapping", Path("book.vnt"), "--export", "--set", "Last_Name,First_Name,City,Note",
                 "--tab"}), 0) << err.str();
  ASSERT_EQ(Run({"mapping", Path("empty.vnt"), "--set", "Last_Name,First_Name,City,Note", "--tab"}), 0);
  ASSERT_EQ(Run({"export", Path("book.vnt"), Path("all.txt"), "--encoding", "utf-8"}), 0) << err.str();
  EXPECT_EQ(err.str().find("?"), std::string::npos) << err.str();
  for (const char* encoding : {"", "utf-8"}) {
    std::vector<std::string> args = {"import", Path("empty.vnt"), Path("all.txt"), "--out", Path("from_txt.vnt")};
    if (*encoding) args.insert(args.end(), {"--encoding", encoding});
    ASSERT_EQ(Run(args), 0) << err.str();
    EXPECT_EQ(Cards(Dump(Path("from_txt.vnt"))), cards) << encoding;
  }
}

TEST_F(UnicodeCliTest, TheOldFormatAndTheOldEncodingSayWhatTheyLose) {
  Write("scripts.json", ScriptsJson());
  ASSERT_EQ(Run({"build", Path("scripts.json"), Path("book.vnt")}), 0);

  // convert --format V001 writes nothing without --allow-loss.
  EXPECT_EQ(Run({"convert", Path("book.vnt"), Path("old.vnt"), "--format", "V001"}), 1);
  EXPECT_NE(err.str().find("would be written as \"?\""), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(Path("old.vnt")));
  EXPECT_EQ(Run({"convert", Path("book.vnt"), Path("old.vnt"), "--format", "V001", "--allow-loss"}), 0);
  EXPECT_NE(err.str().find("were written as \"?\""), std::string::npos) << err.str();
  const nlohmann::json old = Dump(Path("old.vnt"));
  EXPECT_EQ(old["tag"], "V001");
  EXPECT_EQ(Cards(old).count("Wa??sa"), 1u);
  EXPECT_EQ(Cards(old).count("Dvo?\xC3\xA1k"), 1u);  // á is Windows-1252, ř is not
  EXPECT_EQ(Run({"convert", Path("book.vnt"), Path("x.vnt"), "--format", "V009"}), 2);

  // The export in Windows-1252 counts what it cannot hold.
  ASSERT_EQ(Run({"mapping", Path("book.vnt"), "--export", "--set", "Last_Name", "--tab"}), 0);
  ASSERT_EQ(Run({"export", Path("book.vnt"), Path("old.txt")}), 0);
  EXPECT_NE(err.str().find("characters that Windows-1252 cannot hold became \"?\""), std::string::npos)
      << err.str();
  EXPECT_NE(Read(Path("old.txt")).find("Wa??sa"), std::string::npos);
  EXPECT_EQ(Run({"export", Path("book.vnt"), Path("x.txt"), "--encoding", "latin-9"}), 2);
}

TEST_F(UnicodeCliTest, TextImportGuessesTheEncoding) {
  Write("empty.json", "{}");
  ASSERT_EQ(Run({"build", Path("empty.json"), Path("book.vnt")}), 0);
  ASSERT_EQ(Run({"mapping", Path("book.vnt"), "--set", "Last_Name,First_Name", "--tab"}), 0);
  const struct {
    std::string bytes;
    const char* encoding;
    std::string last;
  } cases[] = {
      {"\xC3\x85" "berg\tS\xC3\xB6ren\n", "", "Åberg"},                 // UTF-8 without a mark
      {"\xEF\xBB\xBF" "Berg\tSören\n", "", "Berg"},                      // the mark is not a letter
      {"\xC5" "berg\tS\xF6ren\n", "", "Åberg"},                         // not UTF-8: Windows-1252
      {"\xC3\x85" "berg\tS\xC3\xB6ren\n", "cp1252", "\xC3\x83\xE2\x80\xA6" "berg"},  // as the user says
      {"Plain\tAscii\n", "", "Plain"},
  };
  for (const auto& c : cases) {
    Write("in.txt", c.bytes);
    std::vector<std::string> args = {"import", Path("book.vnt"), Path("in.txt"), "--out", Path("out.vnt")};
    if (*c.encoding) args.insert(args.end(), {"--encoding", c.encoding});
    ASSERT_EQ(Run(args), 0) << err.str();
    const auto cards = Cards(Dump(Path("out.vnt")));
    ASSERT_EQ(cards.size(), 1u) << c.bytes;
    EXPECT_EQ(cards.begin()->first, c.last) << c.bytes;
  }
}

// Bytes that are no UTF-8 in a file read as UTF-8 show as U+FFFD, and the
// user is told how many.
TEST_F(UnicodeCliTest, BytesThatAreNoUtf8AreCounted) {
  Write("empty.json", "{}");
  ASSERT_EQ(Run({"build", Path("empty.json"), Path("book.vnt")}), 0);
  ASSERT_EQ(Run({"mapping", Path("book.vnt"), "--set", "Last_Name", "--tab"}), 0);
  Write("in.txt", "M\xFCller\nSm\xEFth\n");
  ASSERT_EQ(Run({"import", Path("book.vnt"), Path("in.txt"), "--out", Path("out.vnt"), "--encoding", "utf-8"}), 0);
  EXPECT_NE(err.str().find("2 byte sequences of"), std::string::npos) << err.str();
  EXPECT_EQ(Cards(Dump(Path("out.vnt"))).count("M\uFFFDller"), 1u);
  Write("in.vcf", "BEGIN:VCARD\r\nN;CHARSET=UTF-8:Bad\xC0\xBC;x\r\nEND:VCARD\r\n");
  ASSERT_EQ(Run({"vcard-import", Path("book.vnt"), Path("in.vcf"), "--out", Path("out.vnt")}), 0);
  EXPECT_NE(err.str().find("2 byte sequences said to be UTF-8 are none"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// dump writes its JSON a card at a time; the document must be the very one
// a JSON library prints, for no cards, a few, and texts that are no UTF-8.
TEST(StreamedDump, PrintsTheLibrarysDocument) {
  ScriptedHost host;
  Book book(host);
  auto same = [&] {
    std::ostringstream streamed;
    WriteBookJson(book, "V002", streamed);
    EXPECT_EQ(streamed.str(), BookToJson(book, "V002").dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  };
  same();
  for (const auto& n : testing::kNamesInScripts) {
    const CardRef c = book.store.NewCard();
    book.store.SetText(c, kLastName, n[0]);
    book.store.SetText(c, kFirstName, n[1]);
    book.store.SetText(c, kNote, std::string(n[2]) + "\r\n\"quoted\" \\ \t\x01 tab");
    book.store.InsertPlain(c);
    same();
  }
  const CardRef bad = book.store.NewCard();
  book.store.SetText(bad, kLastName, "Bad \xC0\xBC\xFF bytes");
  book.store.InsertPlain(bad);
  same();
  // A card of no texts at all, and one with a UID and the rarer escapes.
  book.store.InsertPlain(book.store.NewCard());
  const CardRef odd = book.store.NewCard();
  book.store.SetText(odd, kLastName, "Odd\b\f\x7f\x1f/");
  book.store.SetText(odd, kUidSlot, "1b4e28ba-2fa1-4d2e-883f-0016d3cca427");
  book.store.Card(odd).mode = -3;
  book.store.Card(odd).flags = kFlagHidden;
  book.store.InsertPlain(odd);
  same();
}

}  // namespace
}  // namespace vantry
