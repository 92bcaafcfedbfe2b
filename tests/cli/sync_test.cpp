// vantry-cli sync: its command line, and two books syncing through radicale
// started for the test. The sync's cases are tested against a collection in
// memory (tests/sync).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "platform/files.h"
#include "support/radicale.h"

namespace vantry {
namespace {

using SyncCliTest = testing::CliFixture;

// One sync command line that must be refused: args follow "sync" on the command line, and says is
// text that must appear in the error output.
struct WrongLine {
  std::vector<std::string> args;  // after "sync"; "BOOK" stands for the book
  const char* says;
};

// Each wrong line must end with status 2, name its fault on standard error, print nothing on
// standard output and never repeat the password "hunter2", even when the option carrying it is
// itself refused.
TEST_F(SyncCliTest, WrongCommandLinesAreRefusedWithStatus2) {
  const WrongLine lines[] = {
      {{}, "sync takes a book"},
      {{"BOOK"}, "sync needs --url URL"},
      {{"BOOK", "--url"}, "unexpected '--url'"},
      {{"BOOK", "--url", "ftp://dav.example/c/"}, "http:// or https://"},
      {{"BOOK", "--url", "https://dav.example/c/", "--user"}, "unexpected '--user'"},
      {{"BOOK", "--url", "https://dav.example/c/", "--frobnicate"}, "unexpected '--frobnicate'"},
      {{"BOOK", "--url", "https://dav.example/c/", "--password", "hunter2"}, "never given on the command line"},
      {{"BOOK", "--url", "https://dav.example/c/", "--password=hunter2"}, "never given on the command line"},
  };
  for (const WrongLine& line : lines) {
    std::vector<std::string> args = {"sync"};
    // No book.vnt is written in this test, so every refusal here comes from the command line
    // alone.
    for (const std::string& a : line.args) args.push_back(a == "BOOK" ? Path("book.vnt") : a);
    // Tags each failure with the expected message, so the failing entry in the table can be told
    // apart.
    SCOPED_TRACE(line.says);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err.str().find(line.says), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("hunter2"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

// sync --help must list its own options, the VANTRY_PASSWORD variable and its "Before sync:" part,
// but not another command's usage such as "dump BOOK"; the general --help must list sync among its
// commands.
TEST_F(SyncCliTest, HelpDescribesTheCommand) {
  ASSERT_EQ(Run({"sync", "--help"}), 0);
  for (const char* part : {"sync BOOK --url URL", "--password-file F", "--ca-file F", "--dry-run", "--json",
                           "VANTRY_PASSWORD", "Before sync:"})
    EXPECT_NE(out.str().find(part), std::string::npos) << part << "\n" << out.str();
  EXPECT_EQ(out.str().find("dump BOOK"), std::string::npos);
  ASSERT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("  sync BOOK --url URL"), std::string::npos);
}

TEST_F(SyncCliTest, AFailedSyncWritesNeitherBookNorState) {
  Write("book.json", R"({"cards": [{"fields": {"Last_Name": "Smith", "First_Name": "John"}}]})");
  ASSERT_EQ(Run({"build", Path("book.json"), Path("book.vnt")}), 0) << err.str();
  const std::string book = ReadWholeFile(Path("book.vnt")).value();
  // The data folder is named but never made, so the check at the end proves that neither failed
  // sync created any sync state there.
  ASSERT_EQ(::setenv("VANTRY_DATA_DIR", Path("data").c_str(), 1), 0);

  // A password file that is not there.
  EXPECT_EQ(Run({"sync", Path("book.vnt"), "--url", "https://dav.invalid/c/", "--password-file", Path("none")}), 1);
  EXPECT_NE(err.str().find("cannot read"), std::string::npos) << err.str();
  // A server that cannot be reached.
  Write("password", "s3cret-pass\nsecond line\n");
  EXPECT_EQ(Run({"sync", Path("book.vnt"), "--url", "https://dav.invalid/c/", "--password-file", Path("password")}), 1);
  // Names under the reserved .invalid domain never resolve, so this sync fails on the lookup
  // without reaching any server.
  EXPECT_NE(err.str().find("dav.invalid could not be found"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("; the book and its sync state were not changed"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("s3cret"), std::string::npos) << err.str();
  ::unsetenv("VANTRY_DATA_DIR");
  // The book keeps every byte it had before either failed sync.
  EXPECT_EQ(ReadWholeFile(Path("book.vnt")).value(), book);
  EXPECT_FALSE(std::filesystem::exists(Path("data")));
}

// From the server's address: the address book is found, the first book's
// cards go up, the second book receives them, a dry run changes nothing.
TEST_F(SyncCliTest, TwoBooksSyncThroughAServer) {
  // Starts a Radicale server for this test; if it is not running, its log is printed with the
  // failure.
  testing::Radicale radicale;
  ASSERT_TRUE(radicale.running()) << radicale.log();
  ASSERT_FALSE(radicale.MakeAddressBook("contacts").empty());
  ASSERT_EQ(::setenv("VANTRY_DATA_DIR", Path("data").c_str(), 1), 0);
  Write("password", std::string(testing::Radicale::kPassword) + "\n");
  Write("one.json", R"({"cards": [{"fields": {"Last_Name": "Smith", "First_Name": "John", "Home_Phone": "555-0100"}}]})");
  Write("two.json", R"({"cards": []})");
  ASSERT_EQ(Run({"build", Path("one.json"), Path("one.vnt")}), 0) << err.str();
  ASSERT_EQ(Run({"build", Path("two.json"), Path("two.vnt")}), 0) << err.str();
  // Runs sync on one book against the server's root address rather than the address book's, so the
  // sync must find "contacts" itself; more adds options after the fixed ones.
  auto sync = [&](const std::string& book, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"sync", Path(book), "--url", radicale.root(), "--user",
                                     testing::Radicale::kUser, "--password-file", Path("password")};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  };
  // one.vnt holds a single card, so the first sync sends exactly one.
  EXPECT_EQ(sync("one.vnt"), 0) << err.str();
  EXPECT_NE(out.str().find("1 sent"), std::string::npos) << out.str();
  const std::string before = ReadWholeFile(Path("two.vnt")).value();
  // A dry run reports in JSON the one card it would receive, yet two.vnt keeps every byte.
  EXPECT_EQ(sync("two.vnt", {"--dry-run", "--json"}), 0) << err.str();
  EXPECT_NE(out.str().find("\"received\": 1"), std::string::npos) << out.str();
  EXPECT_EQ(ReadWholeFile(Path("two.vnt")).value(), before);
  EXPECT_EQ(sync("two.vnt"), 0) << err.str();
  EXPECT_NE(out.str().find("1 received"), std::string::npos) << out.str();
  // Finding the card by its phone number shows that its fields came across, not only its name.
  EXPECT_EQ(Run({"find", Path("two.vnt"), "--text", "555-0100", "--fields", "home phone"}), 0);
  EXPECT_NE(out.str().find("Smith, John"), std::string::npos) << out.str();
  ::unsetenv("VANTRY_DATA_DIR");
}

}  // namespace
}  // namespace vantry
