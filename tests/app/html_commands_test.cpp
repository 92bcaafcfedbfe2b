/*
 * Exercises the web page export commands through scripted dialogs. Each test fills the options
 * dialog and, where one opens, the file-name dialog, answers the save request with a path under a
 * site folder, and then checks the options kept in the book's settings, the app's record body, the
 * files written and their contents, and the messages shown. Failed writes are checked through the
 * host's messages, with no problems logged.
 */
#include "app_fixture.h"
#include "html/html_dialogs.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

// Fixture with two cards, Adams with home phone 555-1, and an empty site folder to write pages
// into.
class HtmlCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    book = WriteBook("book.vnt", {{"Adams", "Ann", "555-1"}, {"Baker", "Bo"}});
    RememberBook(book);
    Start();
    fs::create_directories(dir / "site");
  }
  std::string book;
};

// Default fills the header body with the built-in tag, and that setting is kept even though the
// dialog is then cancelled; the record body is untouched and no file is asked for.
TEST_F(HtmlCommandsTest, DefaultThenCancelKeepsTheDefaultAndWritesNothing) {
  app->book().settings.row_header_body = "<body custom>";
  const std::string before = app->record_body;
  host.dialog_scripts.push_back({"BODY_DEF", [](Dialog& d) {
                                   EXPECT_EQ(d.GetText(kHtmlHeaderBody), "<body custom>");
                                   d.Command(kHtmlHeaderDefault, Notify::kClicked);
                                   EXPECT_EQ(d.GetText(kHtmlHeaderBody), "<body bgcolor=#33FFCC>");
                                   d.Command(kIdCancel, Notify::kClicked);  // Escape does not close it
                                   EXPECT_FALSE(d.Ended());
                                   d.Command(kHtmlCancel, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdHtmlFrameRow);
  EXPECT_EQ(app->book().settings.row_header_body, "<body bgcolor=#33FFCC>");
  EXPECT_EQ(app->record_body, before);
  EXPECT_TRUE(host.file_requests.empty());
  EXPECT_TRUE(host.problems.empty());
}

// The 300-character title is cut to 249, and Write on the file-name dialog still goes on after
// NeverShow turns show_file_name_msg off. The row export writes framerow.htm, ttitle.htm,
// namelist.htm and one page per card named by PageFileName; the name list shows the home phone as
// "(h) 555-1".
TEST_F(HtmlCommandsTest, WriteRowSiteThenSwitchTheMessageOff) {
  host.dialog_scripts.push_back({"BODY_DEF", [](Dialog& d) {
                                   d.SetText(kHtmlTitle, std::string(300, 't'));
                                   d.SetText(kHtmlRecordBody, "<body data>");
                                   d.SetChecked(kHtmlShowHome, true);
                                   d.Command(kHtmlWrite, Notify::kClicked);
                                 }});
  host.file_answers = {(dir / "site" / "framerow.htm").string()};
  host.dialog_scripts.push_back({"HTML_FILE_NAME", [](Dialog& d) {
                                   EXPECT_EQ(d.GetText(kHtmlFileName), "framerow.htm");
                                   d.Command(kHtmlNeverShow, Notify::kClicked);
                                   d.Command(kHtmlWrite, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdHtmlFrameRow);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(host.file_requests.back().title, "Html Record");
  EXPECT_EQ(host.file_requests.back().initial_file, "framerow.htm");
  const BookSettings& s = app->book().settings;
  EXPECT_EQ(s.row_title.size(), 249u);
  EXPECT_EQ(s.row_show_home, 1);
  EXPECT_EQ(app->record_body, "<body data>");
  EXPECT_EQ(app->show_file_name_msg, 0);
  for (const char* f : {"framerow.htm", "ttitle.htm", "namelist.htm"}) EXPECT_TRUE(fs::exists(dir / "site" / f)) << f;
  const std::string adams = PageFileName(app->book().store, CardNamed("Adams", "Ann"));
  EXPECT_NE(ReadWholeFile((dir / "site" / adams).string())->find("<body data>\n"), std::string::npos);
  EXPECT_NE(ReadWholeFile((dir / "site" / "namelist.htm").string())->find("(h) 555-1"), std::string::npos);
  EXPECT_TRUE(app->session().dirty());  // the book keeps the options
  // The options change is one undo step named "Web Page Options".
  EXPECT_EQ(app->session().UndoName(), "Web Page Options");

  // Switched off: the next export shows no message.
  host.dialog_scripts.push_back({"HTML_INDEX_ONLY", [](Dialog& d) { d.Command(kHtmlWrite, Notify::kClicked); }});
  host.file_answers = {(dir / "site" / "indxonly.htm").string()};
  // No HTML_FILE_NAME script is queued, so this export must finish without opening that dialog;
  // the record body switches to the simple export's setting.
  app->OnCommand(kCmdHtmlSimple);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_TRUE(fs::exists(dir / "site" / "indxonly.htm"));
  EXPECT_EQ(app->record_body, app->book().settings.simple_record_body);
}

// The record page's save request offers the current card's page name, htm files, and htm as the
// default extension.
TEST_F(HtmlCommandsTest, RecordPageAndFailures) {
  host.file_answers = {(dir / "site" / "card.htm").string()};
  app->OnCommand(kCmdHtmlRecord);
  EXPECT_EQ(host.file_requests.back().initial_file, PageFileName(app->book().store, app->book().store.current()));
  EXPECT_NE(ReadWholeFile((dir / "site" / "card.htm").string())->find("Adams, Ann"), std::string::npos);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.file_requests.back().patterns, (std::vector<std::string>{"*.htm *.html", "*"}));
  EXPECT_EQ(host.file_requests.back().default_extension, "htm");
  // A name typed without an extension becomes a web page, not a ".VNT" file.
  host.file_answers = {(dir / "site" / "mysite").string()};
  app->OnCommand(kCmdHtmlRecord);
  EXPECT_TRUE(fs::exists(dir / "site" / "mysite.htm"));
  // A body tag with a script is replaced, and the user is told.
  app->record_body = "<body onload=\"alert(1)\">";
  host.file_answers = {(dir / "site" / "mysite.htm").string()};
  app->OnCommand(kCmdHtmlRecord);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("the pages were written with <body> instead"), std::string::npos);
  EXPECT_EQ(ReadWholeFile((dir / "site" / "mysite.htm").string())->find("onload"), std::string::npos);
  // Clearing the messages and restoring the record body lets the later checks count only their own
  // messages.
  host.messages.clear();
  app->record_body = std::string(kInitialRecordBody);

  // A folder that does not exist gives one "could not be written" message.
  host.file_answers = {(dir / "no-such-dir" / "card.htm").string()};
  app->OnCommand(kCmdHtmlRecord);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("could not be written"), std::string::npos);

  // The frame-column export fails in the same folder, and its single message names both
  // framecol.htm and collist.htm.
  host.dialog_scripts.push_back({"FRAME2_TITLE", [](Dialog& d) { d.Command(kHtmlWrite, Notify::kClicked); }});
  host.file_answers = {(dir / "no-such-dir" / "framecol.htm").string()};
  host.dialog_scripts.push_back({"HTML_FILE_NAME", [](Dialog& d) { d.Command(kHtmlWrite, Notify::kClicked); }});
  app->OnCommand(kCmdHtmlFrameCol);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_NE(host.messages[1].text.find("framecol.htm"), std::string::npos);
  EXPECT_NE(host.messages[1].text.find("collist.htm"), std::string::npos);
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace vantry::testing
