// The desktop program with names in every script: typed into the form,
// saved, listed, painted and moved through text files.
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "app_fixture.h"
#include "editor/editor.h"
#include "resources/resources.h"
#include "support/scripts.h"
#include "transfer/mapping_dialogs.h"

namespace vantry::testing {
namespace {

// The form's field for a card slot.
constexpr int F(int slot) { return kSlotControls[slot]; }

const auto& kNames = kNamesInScripts;

class UnicodeAppTest : public AppTest {
 protected:
  void StartWith(const std::vector<CardSpec>& cards) {
    book = WriteBook("book.vnt", cards);
    RememberBook(book);
    Start();
  }
  void Form(std::map<int, std::string> fields) {
    host.dialog_scripts.push_back({"HOT2", [fields](Dialog& d) {
                                     for (const auto& [id, text] : fields) d.SetText(id, text);
                                     d.Command(kEditorOk, Notify::kClicked);
                                   }});
    app->OnCommand(kCmdAdd);
  }
  int MessagesSaying(const std::string& part) {
    int n = 0;
    for (const auto& m : host.messages) n += m.text.find(part) != std::string::npos;
    return n;
  }
  std::string book;
};

TEST_F(UnicodeAppTest, TypedNamesInEveryScriptAreSavedWhole) {
  StartWith({{"Kowalski", "Jan"}, {"Mason", "Perry"}});
  for (const auto& n : kNames) Form({{F(kLastName), n[0]}, {F(kFirstName), n[1]}, {F(kNote), n[2]}});
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ł";
  Form({{F(kLastName), "łukasz"}, {F(kFirstName), "x"}, {F(kTitle), sixty}});
  EXPECT_TRUE(host.problems.empty());

  // The panel lists them in the name order, Ł among the L's.
  const std::vector<std::string> entries = PanelEntries();
  const auto at = [&](const std::string& e) { return std::find(entries.begin(), entries.end(), e) - entries.begin(); };
  EXPECT_LT(at("Kowalski, Jan"), at("Łukasz, X"));  // first letters are upper-cased
  EXPECT_LT(at("Łukasz, X"), at("Mason, Perry"));
  EXPECT_LT(at("Wałęsa, Łucja"), at("Παπαδόπουλος, Σοφία"));

  // The form's limit of 47 counts characters, not bytes.
  const CardRef lukasz = CardNamed("Łukasz", "X");
  ASSERT_NE(lukasz, kNoCard);
  EXPECT_EQ(std::string(app->book().store.Text(lukasz, kTitle)).size(), 47u * 2);

  app->OnCommand(kCmdSave);
  EXPECT_FALSE(app->session().dirty());
  EXPECT_EQ(MessagesSaying("V002"), 1);
  ScriptedHost quiet;
  Book saved(quiet);
  const LoadResult loaded = LoadBook(saved, book, false, false);
  EXPECT_EQ(loaded.tag, "V002");
  for (const auto& n : kNames) {
    CardRef found = kNoCard;
    for (CardRef c = saved.store.First(); c != kNoCard; c = saved.store.Next(c))
      if (saved.store.Text(c, kLastName) == n[0]) found = c;
    ASSERT_NE(found, kNoCard) << n[0];
    EXPECT_EQ(saved.store.Text(found, kFirstName), n[1]);
    EXPECT_EQ(saved.store.Text(found, kNote), std::string(n[2]) + "\r\n");  // the form ends each line
  }

  // Saving again says nothing more.
  Touch();
  app->OnCommand(kCmdSave);
  EXPECT_EQ(MessagesSaying("V002"), 1);
}

// Every script the cards may hold has a font here: no glyph is the empty box.
TEST_F(UnicodeAppTest, TheCardFontShowsEveryScript) {
  StartWith({{"Adams", "Ann"}});
  for (const auto& n : kNames) {
    for (const char* text : n) {
      QTextLayout layout(QString::fromUtf8(text), app->window().canvas().dc().card_font());
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
          EXPECT_NE(glyph, 0u) << text << " in " << run.rawFont().familyName().toStdString();
    }
  }
}

// A right-to-left name is painted as a right-to-left line: with a Latin or a
// number in it, the parts stand as a reader of Hebrew expects.
TEST_F(UnicodeAppTest, RightToLeftNamesReadInTheirOwnDirection) {
  StartWith({{"Adams", "Ann"}});
  ImageDrawContext& dc = app->window().canvas().dc();
  const std::string text = "כהן, David 2";
  const QString name = QString::fromUtf8(text.c_str());
  const QFont font = dc.card_font();
  const int width = QFontMetrics(font).horizontalAdvance(name), height = QFontMetrics(font).height();
  auto draw = [&](Qt::LayoutDirection direction) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRectF(0, 0, width, height), name, option);
    return image;
  };
  dc.SetBackgroundColor({255, 255, 255});
  dc.SetTextColor({0, 0, 0});
  dc.MoveTo(0, 0);
  dc.TextOut(text);
  dc.Flush();
  const QImage painted = app->window().canvas().image().copy(0, 0, width, height).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(painted, draw(Qt::RightToLeft));
  EXPECT_NE(painted, draw(Qt::LeftToRight));
}

TEST_F(UnicodeAppTest, TheSetUpDialogsChooseTheFilesCharacters) {
  StartWith({{"Wałęsa", "Łucja"}, {"Adams", "Ann"}});
  // Export: UTF-8 chosen in the set-up dialog, and remembered for next time.
  host.dialog_scripts.push_back({"EXPORT_PHASE1", [](Dialog& d) {
                                   d.Command(kPhaseSetUp, Notify::kClicked);
                                   d.Command(kPhaseOpen, Notify::kClicked);
                                 }});
  host.dialog_scripts.push_back({"EXPORT_CFG1", [](Dialog& d) {
                                   EXPECT_EQ(d.GetItemText(kCfgEncoding, d.GetCurSel(kCfgEncoding)),
                                             "Windows-1252 (Western)");
                                   d.SetCurSel(kCfgEncoding, 1);
                                   d.SetChecked(kCfgTab, true);
                                   d.Command(kCfgOk, Notify::kClicked);
                                 }});
  app->book().settings.export_config.columns = {};
  app->book().settings.export_config.columns[0] = LabelByText("Last_Name");
  host.file_answers = {(dir / "out.txt").string()};
  app->OnCommand(kCmdExport);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(host.messages.back().text, "Export File Written");
  EXPECT_NE(ReadWholeFile((dir / "out.txt").string()).value_or("").find("Wałęsa"), std::string::npos);

  // Import: the guess is offered first; Windows-1252 chosen reads the bytes as such.
  std::ofstream(dir / "in.txt", std::ios::binary) << "\xC3\x85" "berg\n";
  host.dialog_scripts.push_back({"IMPORT_PHASE1", [](Dialog& d) {
                                   d.Command(kPhaseSetUp, Notify::kClicked);
                                   d.Command(kPhaseOpen, Notify::kClicked);
                                 }});
  host.dialog_scripts.push_back({"IMPORT_CFG1", [](Dialog& d) {
                                   EXPECT_EQ(d.GetCurSel(kCfgEncoding), 0);
                                   EXPECT_EQ(d.ItemCount(kCfgEncoding), 3);
                                   d.SetCurSel(kCfgEncoding, 2);
                                   d.SetChecked(kCfgTab, true);
                                   d.Command(kCfgOk, Notify::kClicked);
                                 }});
  app->book().settings.import_config.columns = {};
  app->book().settings.import_config.columns[0] = LabelByText("Last_Name");
  host.file_answers = {(dir / "in.txt").string()};
  app->OnCommand(kCmdImportText);
  EXPECT_NE(CardNamed("\xC3\x83\xE2\x80\xA6" "berg", " "), kNoCard);  // "Ã…berg", as asked

  // The export's choice is kept for the next start.
  EXPECT_TRUE(app->OnClose());
  EXPECT_NE(ReadSettings().find("export_encoding=utf-8"), std::string::npos) << ReadSettings();
}

}  // namespace
}  // namespace vantry::testing
