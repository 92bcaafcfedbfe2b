#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "editor/editor.h"
#include "platform/qt/qt_dialog.h"

#include "app_fixture.h"
#include "resources/resources.h"
#include "view/display_options.h"

namespace vantry::testing {
namespace {

class ViewTest : public AppTest {
 protected:
  void StartWith(const std::vector<CardSpec>& cards) {
    book = WriteBook("book.vnt", cards);
    RememberBook(book);
    Start();
    ASSERT_EQ(app->session().path(), book);
  }
  // Ten cards, none beginning with B.
  void StartTen() {
    StartWith({{"Adams", "A"}, {"Carter", "C"}, {"Davis", "D"}, {"Evans", "E"}, {"Ford", "F"}, {"Grant", "G"},
               {"Hayes", "H"}, {"Irwin", "I"}, {"Jones", "J"}, {"Kline", "K"}});
  }
  void Click(int x, int y) {
    app->OnLButtonUp(x, y, false, false);
    Settle();
  }
  std::string Current() {
    const CardRef c = app->book().store.current();
    return c == kNoCard ? "(none)" : EntryText(app->book().store, c);
  }
  std::string Slot(int s) {
    const CardRef c = app->view().sheet[static_cast<std::size_t>(s)];
    return c == kNoCard ? "(empty)" : EntryText(app->book().store, c);
  }
  QRgb Pixel(int x, int y) {
    app->window().canvas().dc().Flush();
    return app->window().canvas().image().pixel(x, y) & 0xFFFFFF;
  }
  void SetNote(const std::string& last, const std::string& first, const std::string& note) {
    app->book().store.SetText(CardNamed(last, first), kNote, note);
    app->book().settings.display[kShowNote].shown = 1;
    app->PaintNow();
  }
  std::string book;
};

TEST_F(ViewTest, FramePixels) {
  StartTen();
  const QRgb navy = 0x000080, black = 0, red = 0xFF0000, white = 0xFFFFFF, green = 0x00FF00,
             grey = 0xC0C0C0, cyan = 0x00FFFF;
  EXPECT_EQ(Pixel(10, 40), navy);    // border, left
  EXPECT_EQ(Pixel(100, 349), navy);  // border, bottom
  EXPECT_EQ(Pixel(2, 10), grey);     // window background
  EXPECT_EQ(Pixel(230, 110), red);   // ruled line between the card columns and the spine
  EXPECT_EQ(Pixel(245, 200), navy);  // spine
  EXPECT_EQ(Pixel(242, 200), black);
  EXPECT_EQ(Pixel(248, 200), black);
  EXPECT_EQ(Pixel(231, 65), black);  // a hole
  EXPECT_EQ(Pixel(245, 51), black);  // the outermost arc of the top ring
  EXPECT_EQ(Pixel(260, 18), green);  // body of the right arrow
  EXPECT_EQ(Pixel(251, 12), black);  // button background
  EXPECT_EQ(Pixel(1, 51), black);    // a letter tab cell
  bool letter = false;  // mostly yellow: how much of a pixel a glyph covers depends on the font
  for (int x = 0; x < 16; ++x)
    for (int y = 50; y < 69; ++y) letter |= qRed(Pixel(x, y)) > 160 && qGreen(Pixel(x, y)) > 160 && qBlue(Pixel(x, y)) < 64;
  EXPECT_TRUE(letter);
  EXPECT_EQ(Pixel(200, 60), cyan);   // highlighted box of slot 0
  EXPECT_EQ(Pixel(200, 200), white);  // box of slot 1
}

TEST_F(ViewTest, LetterTabs) {
  StartWith({{"aardvark", "x"}, {"Adams", "A"}, {"Carter", "C"}, {"Davis", "D"}, {"Evans", "E"}});
  Click(5, 49 + 21 * 2 + 3);  // C
  EXPECT_EQ(Current(), "Carter, C");
  EXPECT_EQ(Slot(0), "Carter, C");
  EXPECT_EQ(app->panel().dialog()->GetItemText(kPanelList, app->panel().dialog()->GetCurSel(kPanelList)), "Carter, C");
  Click(5, 49 + 21 + 3);  // B: nobody, the sheet is shown again from the current card
  EXPECT_EQ(Current(), "Carter, C");
  EXPECT_EQ(Slot(0), "Carter, C");
  Click(5, 322);  // below the strip
  EXPECT_EQ(Current(), "Carter, C");
  Click(5, 52);  // the top tab: the first visible card, whatever its case
  EXPECT_EQ(Current(), "aardvark, x");
  Click(485, 49 + 3);  // N on the right strip: nobody
  EXPECT_EQ(Current(), "aardvark, x");
}

TEST_F(ViewTest, PagingAndSlots) {
  StartTen();
  EXPECT_EQ(Slot(0), "Adams, A");
  Click(300, 100);  // slot 2
  EXPECT_EQ(app->view().current_slot, 2);
  EXPECT_EQ(Current(), "Davis, D");
  Click(100, 250);  // slot 1
  EXPECT_EQ(Current(), "Carter, C");
  Click(100, 185);  // between the rows of the left column: nothing
  EXPECT_EQ(Current(), "Carter, C");
  Click(200, 15);  // left slot band: nothing
  EXPECT_EQ(Slot(0), "Adams, A");
  Click(233, 15);  // left arrow: the slot before
  EXPECT_EQ(app->view().current_slot, 0);
  Click(233, 15);  // left arrow on slot 0 of the first sheet: nothing
  EXPECT_EQ(Slot(0), "Adams, A");
  Click(283, 15);  // next sheet
  EXPECT_EQ(Slot(0), "Ford, F");
  EXPECT_EQ(Current(), "Ford, F");
  Click(233, 15);  // left arrow on slot 0 of the second sheet: the first sheet, slot 3 highlighted
  EXPECT_EQ(Slot(0), "Adams, A");
  EXPECT_EQ(app->view().current_slot, 3);
  EXPECT_EQ(Current(), "Evans, E");
  Click(283, 15);
  Click(283, 15);  // last sheet: Jones, Kline
  EXPECT_EQ(Slot(0), "Jones, J");
  EXPECT_EQ(Slot(2), "(empty)");
  Click(283, 15);  // nothing after
  EXPECT_EQ(Slot(0), "Jones, J");
  Click(201, 15);  // previous sheet
  EXPECT_EQ(Slot(0), "Ford, F");
  Click(259, 15);
  Click(259, 15);
  Click(259, 15);
  EXPECT_EQ(app->view().current_slot, 3);
  Click(259, 15);  // right arrow on slot 3: next sheet
  EXPECT_EQ(Slot(0), "Jones, J");
  Click(259, 15);  // Kline is in slot 1
  EXPECT_EQ(Current(), "Kline, K");
  Click(259, 15);  // slot 2 is empty
  EXPECT_EQ(Current(), "Kline, K");
}

TEST_F(ViewTest, RightArrowOnLastCardOfBookDoesNothing) {
  StartWith({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}});
  Click(300, 250);  // slot 3
  Click(259, 15);
  EXPECT_EQ(Slot(0), "A, 1");
  EXPECT_EQ(Current(), "D, 4");
}

TEST_F(ViewTest, PopupsCloseFirstAndKeepTheSheet) {
  StartTen();
  SetNote("Davis", "D", "Call\r\nafter six");
  Click(300, 100);  // Davis in slot 2
  ASSERT_TRUE(app->view().targets.notes.active);
  const ClickTarget notes = app->view().targets.notes;
  Click(notes.left + 5, notes.top + 5);
  ASSERT_TRUE(app->click().popup_open());
  ASSERT_NE(app->popup(), nullptr);
  EXPECT_EQ(static_cast<QPlainTextEdit*>(app->popup())->toPlainText(), QStringLiteral("Call\nafter six"));
  EXPECT_TRUE(static_cast<QPlainTextEdit*>(app->popup())->isReadOnly());
  const PopupMetrics m = app->Metrics();
  EXPECT_EQ(app->popup()->geometry(), QRect(13 * m.average_char_width, 8 * m.char_height,
                                            m.scroll_bar_width + 46 * m.average_char_width,
                                            5 * m.char_height - m.char_height / 2));

  Click(283, 15);  // only closes the popup
  EXPECT_FALSE(app->click().popup_open());
  EXPECT_EQ(app->popup(), nullptr);
  EXPECT_EQ(Slot(0), "Adams, A");
  EXPECT_EQ(app->view().current_slot, 2);  // the repaint kept the sheet and the highlight
  EXPECT_EQ(Current(), "Davis, D");
  EXPECT_FALSE(app->view().keep_sheet);
  Click(283, 15);  // now it pages
  EXPECT_EQ(Slot(0), "Ford, F");
}

TEST_F(ViewTest, NumberPopupUnderItsTag) {
  StartWith({{"Smith", "John", "111"}});
  CardStore& store = app->book().store;
  const CardRef c = CardNamed("Smith", "John");
  store.SetText(c, kEmail, "js@example.com");
  store.SetText(c, kFax, "333");
  store.SetText(c, kWorkPhone, "222");
  store.SetText(c, kCellPhone, "444");
  for (int item : {kShowHomePhone, kShowWorkPhone, kShowFax, kShowCell}) app->book().settings.display[static_cast<std::size_t>(item)].shown = 1;
  app->book().settings.email_shown = 1;
  app->PaintNow();
  const ClickTarget w = app->view().targets.work_tag;
  ASSERT_TRUE(w.active);
  Click(w.left + 1, w.top + 3);
  ASSERT_TRUE(app->click().popup_open());
  EXPECT_EQ(static_cast<QPlainTextEdit*>(app->popup())->toPlainText(), QStringLiteral("222"));
  EXPECT_EQ(app->popup()->x(), 25);
  EXPECT_EQ(app->popup()->y(), w.top + 20);
  Click(400, 400);
  // The home number itself is not a target: a click there changes nothing.
  const int home_row = app->view().targets.work_tag.top;
  Click(30, home_row + 5);
  EXPECT_FALSE(app->click().popup_open());
  EXPECT_EQ(Current(), "Smith, John");
}

TEST_F(ViewTest, EmailClickCopiesAndTurnsGreen) {
  StartWith({{"Smith", "John"}});
  app->book().store.SetText(CardNamed("Smith", "John"), kEmail, "js@example.com");
  app->book().settings.email_shown = 1;
  app->PaintNow();
  const ClickTarget e = app->view().targets.email;
  ASSERT_TRUE(e.active);
  host.dialog_scripts.push_back({"EMAILCLIP", [](Dialog& d) {
                                   EXPECT_FALSE(d.IsChecked(1196));
                                   d.Command(1196, Notify::kClicked);
                                   d.Command(1195, Notify::kClicked);
                                 }});
  app->OnLButtonUp(e.left + 2, e.top + 5, false, false);
  EXPECT_EQ(host.clipboard, "js@example.com");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("js@example.com"));
  EXPECT_EQ(app->show_email_msg, 0);
  bool green = false;
  app->window().canvas().dc().Flush();
  for (int x = e.left; x < e.right; ++x)
    for (int y = e.top; y < e.top + 17; ++y) green |= (app->window().canvas().image().pixel(x, y) & 0xFFFFFF) == 0x00FF00;
  EXPECT_TRUE(green);
  // Switched off: no message the next time.
  const std::size_t dialogs = host.opened_dialogs.size();
  Settle();
  app->OnLButtonUp(app->view().targets.email.left + 2, app->view().targets.email.top + 5, false, false);
  EXPECT_EQ(host.opened_dialogs.size(), dialogs);
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(ViewTest, PanelChoosingAndRepaintRule) {
  StartWith({{"Adams", "A"}, {"Smith", "John"}, {"Smith", "Anne"}, {"Young", "Y"}});
  Dialog* panel = app->panel().dialog();
  const int john = panel->FindStringExact(kPanelList, "Smith, John");
  panel->SetCurSel(kPanelList, john);
  panel->Command(kPanelList, Notify::kSelChange);
  EXPECT_EQ(Current(), "Smith, John");
  EXPECT_EQ(Slot(0), "Smith, John");
  app->PaintNow();
  EXPECT_EQ(panel->GetItemText(kPanelList, panel->GetCurSel(kPanelList)), "Smith, Anne");
  EXPECT_EQ(Current(), "Smith, John");
}

TEST_F(ViewTest, PanelTyping) {
  StartWith({{"Adams", "A"}, {"Smith", "John"}, {"Smith", "Anne"}, {"Young", "Y"}});
  Dialog* panel = app->panel().dialog();
  auto type = [&](const char* text) {
    panel->SetText(kPanelList, text);
    panel->Command(kPanelList, Notify::kEditUpdate);
  };
  type("sm");
  EXPECT_EQ(Current(), "Smith, Anne");
  Click(100, 250);  // the mouse moves the highlight to slot 1
  EXPECT_EQ(Current(), "Smith, John");
  type("smi");  // leads to the same entry: the current card stays
  EXPECT_EQ(Current(), "Smith, John");
  EXPECT_EQ(Slot(0), "Smith, John");
  type("smith, j");
  EXPECT_EQ(Current(), "Smith, John");
  type("y");
  EXPECT_EQ(Current(), "Young, Y");
  type("zzz");
  EXPECT_EQ(Current(), "Young, Y");
}

TEST_F(ViewTest, PanelDeleteInSlotTwo) {
  StartWith({{"Adams", "A"}, {"Baker", "B"}, {"Clark", "C"}, {"Dunn", "D"}, {"Ellis", "E"}});
  Click(300, 100);
  ASSERT_EQ(Current(), "Clark, C");
  host.answers = {MbResult::Yes};
  app->panel().dialog()->Command(kPanelDelete, Notify::kClicked);
  EXPECT_EQ(host.messages.back().text, "Delete This Record?\nClark");  // one-letter first names are left out here
  EXPECT_EQ(Slot(0), "Adams, A");
  EXPECT_EQ(Slot(2), "Dunn, D");
  EXPECT_EQ(Slot(3), "Ellis, E");
  EXPECT_EQ(app->view().current_slot, 0);
  EXPECT_EQ(Current(), "Adams, A");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, A", "Baker, B", "Dunn, D", "Ellis, E"}));
  EXPECT_TRUE(app->session().dirty());
  host.answers = {MbResult::No};
  const std::size_t steps = app->session().step_count();
  app->panel().dialog()->Command(kPanelDelete, Notify::kClicked);
  EXPECT_EQ(app->session().step_count(), steps);  // answered No: no change
  EXPECT_EQ(PanelEntries().size(), 4u);
}

TEST_F(ViewTest, DisplayDialog) {
  StartTen();
  BookSettings& s = app->book().settings;
  s.display[kShowFlags].shown = 1;
  s.email_shown = 1;
  Click(300, 100);
  host.dialog_scripts.push_back({"BOOKLIST", [](Dialog& d) {
                                   EXPECT_TRUE(d.IsChecked(kDisplayItemIds[kShowFlags]));
                                   EXPECT_TRUE(d.IsChecked(kDisplayEmailId));
                                   EXPECT_TRUE(d.IsChecked(kDisplayItemIds[kShowHomeAddress]));
                                   EXPECT_TRUE(d.IsChecked(kDisplayItemIds[kShowHomePhone]));
                                   EXPECT_FALSE(d.IsChecked(kDisplayItemIds[kShowBirthday]));
                                   d.Command(kDisplayCancel, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdDisplay);
  EXPECT_EQ(Current(), "Adams, A");  // Cancel still shows the first visible card
  EXPECT_EQ(s.display[kShowFlags].shown, 1);

  host.dialog_scripts.push_back({"BOOKLIST", [](Dialog& d) {
                                   d.SetChecked(kDisplayItemIds[kShowFlags], false);
                                   d.SetChecked(kDisplayEmailId, false);
                                   d.SetChecked(kDisplayItemIds[kShowBirthday], true);
                                   d.SetChecked(kDisplayItemIds[kShowWorkAddress], true);
                                   d.Command(kDisplayOk, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdDisplay);
  EXPECT_EQ(s.display[kShowBirthday].shown, 1);
  EXPECT_EQ(s.display[kShowWorkAddress].shown, 1);
  EXPECT_EQ(s.email_shown, 0);
  EXPECT_EQ(app->view().raise(), 20);
  EXPECT_EQ(app->view().Rows(), 7);
  // The book keeps its display options: a change to be saved, and undone.
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(app->session().UndoName(), "Display Options");
  app->OnCommand(kCmdUndo);
  EXPECT_EQ(s.display[kShowBirthday].shown, 0);
  EXPECT_EQ(s.display[kShowFlags].shown, 1);
  EXPECT_EQ(s.email_shown, 1);
  EXPECT_FALSE(app->session().CanUndo());
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

class BinderTest : public ViewTest {
 protected:
  // Cards with more lines than their box holds.
  void StartCrowded() {
    StartWith({{"Adams", "A"}, {"Baker", "B"}, {"Clark", "C"}, {"Eastwick", "E"}, {"Fisher", "F"}, {"Smith", "S"}});
    CardStore& store = app->book().store;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
      for (int slot : {kHomePhone, kWorkPhone, kFax, kCellPhone}) store.SetText(c, slot, "555-0100");
      store.SetText(c, kEmail, "someone@example.com");
      store.SetText(c, kAddress1, "1 Oxford St");
      store.SetText(c, kAddress2, "Flat 2");
      store.SetText(c, kCity, "Paris");
      store.SetText(c, kState, "IL");
      store.SetText(c, kWorkAdr1, "40 Warszawa Road");
      store.SetText(c, kWorkAdr2, "Floor 3");
      store.SetText(c, kWorkCity, "Springfield");
      store.SetText(c, kNote, "note");
    }
    BookSettings& s = app->book().settings;
    for (int item : {kShowHomePhone, kShowWorkPhone, kShowFax, kShowCell, kShowHomeAddress, kShowWorkAddress, kShowNote})
      s.display[static_cast<std::size_t>(item)].shown = 1;
    s.email_shown = 1;
    app->view().ComputeCardLayout();
    app->PaintNow();
  }
  QImage Binder() {
    app->window().canvas().dc().Flush();
    return app->window().canvas().image().copy(0, 0, 500, 350);
  }
};

// Nothing a card draws lands outside its box, so turning the page leaves no
// trace of the sheet before: the binder equals one painted afresh.
TEST_F(BinderTest, TurningThePageLeavesNoTraceOfTheSheetBefore) {
  StartCrowded();
  Click(283, 15);  // the next sheet
  ASSERT_EQ(Slot(0), "Fisher, F");
  const QImage turned = Binder();
  app->PaintNow();
  const QImage fresh = Binder();
  int differ = 0;
  for (int y = 0; y < fresh.height(); ++y)
    for (int x = 0; x < fresh.width(); ++x) differ += turned.pixel(x, y) != fresh.pixel(x, y);
  EXPECT_EQ(differ, 0);
}

// The notes marker is clicked where it is drawn, also when an address with
// no line of its own has moved the row on.
TEST_F(BinderTest, TheNotesMarkerIsClickedWhereItIsDrawn) {
  StartCrowded();
  CardStore& store = app->book().store;
  for (int slot : {kWorkAdr1, kWorkAdr2, kWorkCity}) store.SetText(CardNamed("Adams", "A"), slot, "");
  app->PaintNow();
  ASSERT_EQ(Current(), "Adams, A");
  const ClickTarget t = app->view().targets.notes;
  ASSERT_TRUE(t.active);
  // The red marker's rows, in the highlighted card (ruled lines are one row high).
  int top = -1, bottom = -1;
  for (int y = 40; y < 190; ++y)
    for (int x = 30; x < 220; ++x)
      if (Pixel(x, y) == 0xFF0000 && Pixel(x, y + 1) == 0xFF0000 && Pixel(x, y + 2) == 0xFF0000) {
        if (top < 0) top = y;
        bottom = std::max(bottom, y + 2);
      }
  ASSERT_GE(top, 0);
  EXPECT_LE(t.top, top);
  EXPECT_GE(t.top + 20, bottom);
  Click(t.left + 5, (top + bottom) / 2);
  EXPECT_TRUE(app->click().popup_open());
}

// The name panel keeps its highlight on the current card's own last name.
TEST_F(ViewTest, TheLetterTabAndTheListAgree) {
  StartWith({{"Smith", "Abigail"}, {"SMITH HARDWARE", ""}, {"Adams", "A"}});
  Click(488, 49 + 5 * 21 + 5);  // the S tab
  EXPECT_EQ(Current(), "Smith, Abigail");
  Dialog* d = app->panel().dialog();
  EXPECT_EQ(d->GetItemText(kPanelList, d->GetCurSel(kPanelList)), "Smith, Abigail");
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

// With the keyboard focus on the binder, each key moves as its button or
// tab does (the cards in list order: Adams, Carter, Davis, Evans, Ford,
// Grant, Hayes, Irwin, Jones, Kline).
TEST_F(ViewTest, KeysMoveThroughTheBook) {
  StartTen();
  app->window().show();
  QApplication::setActiveWindow(&app->window());
  QWidget& binder = app->window().canvas();
  binder.setFocus();
  const struct {
    int key;
    const char* current;
  } steps[] = {
      {Qt::Key_Down, "Carter, C"},    {Qt::Key_Right, "Davis, D"},   {Qt::Key_Down, "Evans, E"},
      {Qt::Key_Down, "Ford, F"},      {Qt::Key_Up, "Evans, E"},      {Qt::Key_Left, "Davis, D"},
      {Qt::Key_PageDown, "Ford, F"},  {Qt::Key_PageUp, "Adams, A"},  {Qt::Key_End, "Kline, K"},
      {Qt::Key_Home, "Adams, A"},     {Qt::Key_J, "Jones, J"},       {Qt::Key_C, "Carter, C"},
  };
  for (const auto& s : steps) {
    QTest::keyClick(&binder, static_cast<Qt::Key>(s.key));
    EXPECT_EQ(Current(), s.current) << QKeySequence(s.key).toString().toStdString();
    Dialog* d = app->panel().dialog();
    EXPECT_EQ(d->GetItemText(kPanelList, d->GetCurSel(kPanelList)), s.current);
  }
  // Enter edits the current card.
  bool edited = false;
  host.dialog_scripts.push_back({"HOT2", [&](Dialog& d) {
                                   edited = d.GetText(148) == "Carter";
                                   d.Command(kEditorCancel, Notify::kClicked);
                                 }});
  QTest::keyClick(&binder, Qt::Key_Return);
  EXPECT_TRUE(edited);
  EXPECT_TRUE(host.problems.empty());
  // The context menu offers the current card's actions.
  app->book().store.SetText(CardNamed("Carter", "C"), kEmail, "c@example.com");
  std::vector<std::string> labels;
  for (const auto& [label, run] : app->CardActions()) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"&Edit...", "&Delete", "Copy E-&mail Address"}));
  app->CardActions()[2].second();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("c@example.com"));
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

// The zoom paints the same binder larger: a point of the picture at 100 %
// lands at twice its place at 200 %, and a click there hits what it hit.
TEST_F(ViewTest, ZoomScalesThePictureTheClicksAndThePanel) {
  StartTen();
  app->window().canvas().dc().Flush();
  const QImage actual = app->window().canvas().image().copy();
  const int panel_width = app->panel_dialog()->width();
  for (int i = 0; i < 3; ++i) app->OnCommand(kCmdZoomIn);  // 125, 150, 200
  EXPECT_EQ(app->zoom_percent, 200);
  EXPECT_DOUBLE_EQ(app->window().canvas().scale(), 2.0);
  app->window().canvas().dc().Flush();
  const QImage twice = app->window().canvas().image();
  for (const QPoint p : {QPoint(10, 40), QPoint(100, 349), QPoint(2, 10), QPoint(230, 110), QPoint(245, 200),
                         QPoint(242, 200), QPoint(231, 65), QPoint(1, 51), QPoint(300, 15)})
    EXPECT_EQ(twice.pixel(p * 2) & 0xFFFFFF, actual.pixel(p) & 0xFFFFFF) << p.x() << "," << p.y();
  EXPECT_NEAR(app->panel_dialog()->width(), 2 * panel_width, panel_width / 4);
  EXPECT_EQ(app->panel_dialog()->pos(), QPoint(992, 4));

  // The J tab at twice its place.
  QTest::mouseClick(&app->window().canvas(), Qt::LeftButton, {}, QPoint(16, 2 * (49 + 9 * 21 + 10)));
  Settle();
  EXPECT_EQ(Current(), "Jones, J");

  // Actual size paints exactly the picture of before; the zoom is remembered.
  app->OnCommand(kCmdZoomOut);
  EXPECT_EQ(app->zoom_percent, 150);
  EXPECT_TRUE(app->OnClose());
  EXPECT_NE(ReadSettings().find("zoom=150\n"), std::string::npos);
}

TEST_F(ViewTest, ASmallWindowScrollsAndFitFollowsTheWindow) {
  StartTen();
  app->window().show();
  app->window().resize(400, 300);
  Settle();
  EXPECT_GT(app->window().scroll_area().horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(app->window().scroll_area().verticalScrollBar()->maximum(), 0);
  app->OnCommand(kCmdZoomFit);
  Settle();
  EXPECT_TRUE(app->zoom_fit);
  EXPECT_LT(app->window().canvas().scale(), 1.0);
  app->window().resize(1600, 1000);
  Settle();
  EXPECT_GT(app->window().canvas().scale(), 1.0);
  app->OnCommand(kCmdZoomActual);
  EXPECT_FALSE(app->zoom_fit);
  EXPECT_DOUBLE_EQ(app->window().canvas().scale(), 1.0);
}

}  // namespace
}  // namespace vantry::testing
