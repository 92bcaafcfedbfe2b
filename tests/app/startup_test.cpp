#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QApplication>
#include <set>

#include "app_fixture.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

// The window a first start gets: on the primary screen's available area,
// with room for its title bar.
void ExpectOnScreen(const QRect& g) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  EXPECT_GE(g.top() - caption, area.top());
  EXPECT_GE(g.left(), area.left());
  EXPECT_LE(g.right(), area.right());
  EXPECT_LE(g.bottom(), area.bottom());
  EXPECT_GT(g.width(), area.width() / 2);
}

TEST_F(AppTest, FirstStartOpensTheNamedBookOrTheDemoBook) {
  WriteBook("demo.vnt", {{"Demo", "Dora"}, {"Abel", "Al"}});
  const std::string other = WriteBook("other.vnt", {{"Other", "Otto"}});
  Start(other);  // no settings file: a first start, and still the book the user named
  EXPECT_EQ(app->session().path(), other);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Other, Otto"}));
  ExpectOnScreen(app->window().geometry());
  app.reset();

  Start();
  EXPECT_EQ(app->session().path(), "demo.vnt");
  EXPECT_EQ(Title(), "Address File - demo.vnt  ( 2 )");
  ExpectOnScreen(app->window().geometry());
  EXPECT_TRUE(Enabled(kCmdSave));
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Abel, Al", "Demo, Dora"}));
  EXPECT_EQ(app->book().store.current(), CardNamed("Abel", "Al"));
  EXPECT_EQ(app->view().sheet[0], CardNamed("Abel", "Al"));
  EXPECT_EQ(app->panel().dialog()->GetCurSel(kPanelList), 0);
  EXPECT_TRUE(host.problems.empty());

  // The last book is stored by its absolute path, so it opens from any folder.
  EXPECT_TRUE(app->OnClose());
  EXPECT_NE(ReadSettings().find("FileName=" + (dir / "demo.vnt").string() + "\n"), std::string::npos) << ReadSettings();
}

TEST(WindowPlacement, StaysOnAScreenWithItsTitleBar) {
  const std::vector<QRect> screens = {QRect(0, 0, 1280, 900), QRect(1280, 0, 1024, 768)};
  const int title = 20, border = 2;
  const QRect inside_first(2, 22, 1276, 876);
  const struct {
    QRect stored;
    QRect placed;
  } cases[] = {
      {QRect(), inside_first},                                           // none stored
      {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},            // where it was
      {QRect(1400, 50, 600, 500), QRect(1400, 50, 600, 500)},            // on the second screen
      {QRect(100, 5, 800, 600), QRect(100, 22, 800, 600)},               // title bar above the top: moved down
      {QRect(3000, 100, 800, 600), QRect(2, 22, 800, 600)},              // a screen that is gone
      {QRect(-2000, -900, 1600, 1200), QRect(2, 22, 1276, 876)},         // gone, and larger than the screen
      {QRect(0, 30, 100000, 100000), QRect(0, 22, 1276, 876)},           // on the screen but far larger than it
      {QRect(700, 400, 500, 600), QRect(700, 298, 500, 600)},            // hanging over the bottom edge
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceWindow(c.stored, screens, title, border), c.placed) << c.stored.x();
}

TEST_F(AppTest, AZoomSettingThatMeansNothingIsTheActualSize) {
  const std::string book = WriteBook("book.vnt", {{"Smith", "John"}});
  for (const char* zoom : {"abc", "0", "-5", "5000"}) {
    WriteSettings(std::string("[Book]\nFileName=") + book + "\nleft=10\ntop=40\nright=810\nbottom=640\nzoom=" + zoom + "\n");
    Start();
    EXPECT_EQ(app->zoom_percent, 100) << zoom;
    EXPECT_DOUBLE_EQ(app->window().canvas().scale(), 1.0) << zoom;
    app.reset();
  }
}

TEST_F(AppTest, StoredPlacementAndItsLimits) {
  const std::string book = WriteBook("book.vnt", {{"Smith", "John"}});
  const struct {
    const char* settings;
    bool stored;
  } cases[] = {
      {"left=10\ntop=40\nright=410\nbottom=340\n", true},
      {"left=-50\ntop=60\nright=300\nbottom=310\n", true},
      {"left=-60\ntop=20\nright=810\nbottom=620\n", false},
      {"left=10\ntop=20\nright=309\nbottom=620\n", false},  // width 299
      {"left=10\ntop=20\nright=810\nbottom=269\n", false},  // height 249
      {"left=10\ntop=20\nright=810\n", false},              // no bottom: height 0
      {"left=10\ntop=20\nbottom=620\n", false},             // no right
  };
  for (const auto& c : cases) {
    WriteSettings(std::string("[Book]\nFileName=") + book + "\n" + c.settings);
    Start();
    const QRect g = app->window().geometry();
    if (c.stored) {
      EXPECT_EQ(g.left(), c.settings[5] == '-' ? -50 : 10) << c.settings;
    } else {
      ExpectOnScreen(g);
    }
    EXPECT_EQ(app->session().path(), book) << c.settings;
    app.reset();
  }
}

TEST_F(AppTest, MissingStoredBookGivesEmptyBookWithGreyedCommands) {
  RememberBook((dir / "gone.vnt").string());
  WriteSettings(ReadSettings() + "email_msg=0\nfile_name_msg=0\n");
  Start();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "File Does Not Exist");
  EXPECT_EQ(app->book().store.root(), kNoCard);
  EXPECT_EQ(app->session().path(), "");
  EXPECT_EQ(Title(), "Address Book");
  for (int id : kBookCommands) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(kCmdNew));
  EXPECT_TRUE(Enabled(kCmdAdd));
  EXPECT_EQ(app->show_email_msg, 0);
  EXPECT_EQ(app->show_file_name_msg, 0);
}

TEST_F(AppTest, FirstStartOutsideTheBuildFolderUsesInstalledDemoCopy) {
  WriteBook("data/demo.vnt", {{"Installed", "Demo"}});
  Start();
  const std::string copy = (dir / "xdg-data" / "vantry" / "demo.vnt").string();
  EXPECT_EQ(app->session().path(), copy);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(app->book().store.CountAll(), 1);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(AppTest, MenuAndAccelerators) {
  Start();
  EXPECT_EQ(app->window().Action(kCmdHtmlFrameRow)->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
  EXPECT_EQ(app->window().Action(kCmdDelete)->shortcut(), QKeySequence(QKeySequence::Delete));
  EXPECT_EQ(app->window().Action(kCmdSave)->text(), QStringLiteral("&Save"));
  EXPECT_EQ(app->window().Action(kCmdSaveAs)->text(), QStringLiteral("Save &As..."));
  EXPECT_EQ(app->window().Action(kCmdExit)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
  // Every item has an access letter, none twice in one menu.
  for (const auto& popup : LorbinMenu()) {
    std::set<char> letters;
    for (const auto& item : popup.items) {
      if (item.text.empty()) continue;
      const std::size_t amp = item.text.find('&');
      ASSERT_NE(amp, std::string_view::npos) << item.text;
      EXPECT_TRUE(letters.insert(static_cast<char>(std::tolower(item.text[amp + 1]))).second) << item.text;
    }
  }
  int items = 0;
  for (const auto& popup : LorbinMenu()) items += static_cast<int>(popup.items.size());
  // The File menu carries the CSV import, the two vCard commands and printing too; View has the zoom;
  // Edit has Undo and Redo; File has Sync Now and Options the sync account.
  EXPECT_EQ(items, 16 + 2 + 3 + 3 + 2 + 4 + 2 + 2 + 3 + 2 + 1);
  EXPECT_EQ(app->window().Action(kCmdSyncNow)->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
  EXPECT_EQ(app->window().Action(kCmdRedo)->shortcuts(),
            (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
}

}  // namespace
}  // namespace vantry::testing
