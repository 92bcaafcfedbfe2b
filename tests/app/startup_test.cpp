#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QApplication>

#include "app_fixture.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

QRect DefaultPlacement() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return QRect(0, 0, screen.width(), screen.height() - 2 * caption - 32);
}

TEST_F(AppTest, NoSettingsFileOpensDemoBookEvenWhenABookIsNamed) {
  WriteBook("demo.vnt", {{"Demo", "Dora"}, {"Abel", "Al"}});
  const std::string other = WriteBook("other.vnt", {{"Other", "Otto"}});
  Start(other);
  EXPECT_EQ(app->book_path, "demo.vnt");
  EXPECT_EQ(Title(), "Address File - demo.vnt  ( 2 )");
  EXPECT_EQ(app->window().geometry(), DefaultPlacement());
  EXPECT_TRUE(Enabled(kCmdSave));
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Abel, Al", "Demo, Dora"}));
  EXPECT_EQ(app->book().store.current(), CardNamed("Abel", "Al"));
  EXPECT_EQ(app->view().sheet[0], CardNamed("Abel", "Al"));
  EXPECT_EQ(app->panel().dialog()->GetCurSel(kPanelList), 0);
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(AppTest, StoredPlacementAndItsLimits) {
  const std::string book = WriteBook("book.vnt", {{"Smith", "John"}});
  const struct {
    const char* settings;
    bool stored;
  } cases[] = {
      {"left=10\ntop=20\nright=810\nbottom=620\n", true},
      {"left=-50\ntop=0\nright=300\nbottom=250\n", true},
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
      EXPECT_NE(g, DefaultPlacement()) << c.settings;
      EXPECT_EQ(g.left(), c.settings[5] == '-' ? -50 : 10) << c.settings;
    } else {
      EXPECT_EQ(g, DefaultPlacement()) << c.settings;
    }
    EXPECT_EQ(app->book_path, book) << c.settings;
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
  EXPECT_EQ(app->book_path, "");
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
  EXPECT_EQ(app->book_path, copy);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(app->book().store.CountAll(), 1);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(AppTest, MenuAndAccelerators) {
  Start();
  EXPECT_EQ(app->window().Action(kCmdHtmlFrameRow)->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
  EXPECT_EQ(app->window().Action(kCmdDelete)->shortcut(), QKeySequence(QKeySequence::Delete));
  EXPECT_EQ(app->window().Action(kCmdSave)->text(), QStringLiteral("Save"));
  EXPECT_EQ(app->window().Action(kCmdSaveAs)->text(), QStringLiteral("Save &As..."));
  int items = 0;
  for (const auto& popup : LorbinMenu()) items += static_cast<int>(popup.items.size());
  EXPECT_EQ(items, 15 + 2 + 3 + 2 + 2 + 2);  // the File menu carries the two vCard commands too
}

}  // namespace
}  // namespace vantry::testing
