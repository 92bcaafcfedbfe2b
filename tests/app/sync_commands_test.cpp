// Options -> Sync Account and File -> Sync Now against radicale, started for
// these tests on a free port.
#include <cstdlib>
#include <fstream>

#include "app_fixture.h"
#include "resources/resources.h"
#include "support/radicale.h"
#include "sync/sync_dialogs.h"

namespace vantry::testing {
namespace {

// Helpers to read the last shown message and to pre-answer the password dialog that Sync Now
// opens.
class SyncCommandsTest : public AppTest {
 protected:
  // Returns an empty string when nothing was shown, so find() on the result fails instead of
  // indexing an empty vector.
  std::string Message() { return host.messages.empty() ? std::string() : host.messages.back().text; }
  // The password is captured by value because the script runs later, when the command opens
  // SYNC_PASSWORD, and it must be queued before that command.
  void AnswerPassword(const std::string& password) {
    host.dialog_scripts.push_back({"SYNC_PASSWORD", [password](Dialog& d) {
                                     d.SetText(kSyncPassword, password);
                                     d.Command(kIdOk, Notify::kClicked);
                                   }});
  }
};

TEST_F(SyncCommandsTest, AccountDialogKeepsOnlyAUsableAddress) {
  const std::string book = WriteBook("book.vnt", {{"Smith", "John"}});
  RememberBook(book);
  Start();
  // OK with an ftp address leaves the dialog open; the https address with surrounding spaces is
  // kept trimmed, as the url= check after closing shows.
  host.dialog_scripts.push_back({"SYNC_ACCOUNT", [](Dialog& d) {
                                   d.SetText(kSyncUrl, "ftp://example.org/");
                                   d.Command(kIdOk, Notify::kClicked);
                                   EXPECT_FALSE(d.Ended());  // not an address sync can use
                                   d.SetText(kSyncUrl, " https://dav.example.org/ ");
                                   d.SetText(kSyncUser, "ann");
                                   d.Command(kIdOk, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdSyncAccount);
  ASSERT_TRUE(host.problems.empty());
  // The account reaches the settings file only when the app closes, so it is read back after
  // OnClose.
  app->OnClose();
  const std::string ini = ReadSettings();
  EXPECT_NE(ini.find("url=https://dav.example.org/\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("user=ann\n"), std::string::npos) << ini;
}

TEST_F(SyncCommandsTest, SyncNowSendsTheBookAndTakesWhatAPhoneAdded) {
  Radicale radicale;
  ASSERT_TRUE(radicale.running()) << radicale.log();
  // An empty URL means the test server could not create the address book.
  const std::string url = radicale.MakeAddressBook("desk");
  ASSERT_FALSE(url.empty());
  const std::string book = WriteBook("book.vnt", {{"Smith", "John", "555-0100"}});
  RememberBook(book);
  // Only the server root and user name go into the settings; the password is always answered in
  // the dialog.
  WriteSettings(ReadSettings() + "[Sync]\nurl=" + radicale.root() + "\nuser=" + Radicale::kUser + "\n");
  Start();

  // A rejected password produces a message about the credentials that never contains the
  // password's text.
  AnswerPassword("wrong");
  app->OnCommand(kCmdSyncNow);
  EXPECT_NE(Message().find("did not accept the user name and password"), std::string::npos) << Message();
  EXPECT_EQ(Message().find("wrong"), std::string::npos) << Message();  // never the password

  AnswerPassword(Radicale::kPassword);
  app->OnCommand(kCmdSyncNow);
  ASSERT_TRUE(host.problems.empty());
  EXPECT_NE(Message().find("1 sent"), std::string::npos) << Message();

  const std::string file = (dir / "phone.vcf").string();
  // The card is uploaded straight into the collection with curl -T, standing in for a phone; -f
  // makes curl exit nonzero on an HTTP error, so the ASSERT catches a failed upload.
  std::ofstream(file, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nN:Cole;Cy;;;\r\n"
                                           "FN:Cy Cole\r\nTEL;TYPE=CELL:555-0300\r\nEND:VCARD\r\n";
  const std::string command = "curl -s -f -o /dev/null -T " + file + " -u " + Radicale::kUser + ":" +
                              Radicale::kPassword + " '" + url + "phone.vcf'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // No password script is queued, so a password dialog here would find no answer.
  app->OnCommand(kCmdSyncNow);  // the password of this run is kept: nothing asked
  ASSERT_TRUE(host.problems.empty());
  EXPECT_NE(Message().find("1 received"), std::string::npos) << Message();
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Cole, Cy", "Smith, John"}));
  // A sync saves the book and leaves nothing to undo.
  EXPECT_FALSE(app->session().dirty());  // saved with its sync record
  EXPECT_FALSE(app->session().CanUndo());  // a sync cannot be taken back
}

}  // namespace
}  // namespace vantry::testing
