// What a left click on the binder does: letter tabs, paging buttons, sheet
// slots, the note and number popups and the e-mail copy.
#pragma once

#include <string_view>

#include "model/book.h"
#include "view/card_view.h"

namespace vantry {

// Text metrics of the main window's default font, which place the popups.
struct PopupMetrics {
  int average_char_width;
  int char_height;
  int scroll_bar_width;
};

class ClickHost {
 public:
  virtual ~ClickHost() = default;
  // A read-only text popup inside the main window.
  virtual void OpenPopup(std::string_view text, int left, int top, int width, int height, bool scroll_bar,
                         int control_id) = 0;
  virtual void DestroyPopup() = 0;
  virtual PopupMetrics Metrics() = 0;
  virtual void CopyToClipboard(std::string_view text) = 0;
  // Explains the e-mail copy, unless the user switched the message off.
  virtual void ShowEmailMessage() = 0;
  virtual void SelectEntry(std::string_view text) = 0;
  // Selects the first entry of a last name in the name panel.
  virtual void SelectLastName(std::string_view last) = 0;
};

class ClickHandler {
 public:
  ClickHandler(Book& book, CardView& view, DrawContext& dc, ClickHost& host)
      : book_(book), view_(view), dc_(dc), host_(host) {}

  void OnMainWindowClick(int x, int y);
  // Closes the popup when one is open; keeps the sheet when a slot other
  // than the first is current. True when a popup was closed.
  bool ClosePopup();
  bool popup_open() const { return popup_open_; }

  // The keyboard's ways through the binder, each as its button or tab does.
  enum class Move { kNextCard, kPreviousCard, kNextSheet, kPreviousSheet, kFirstCard, kLastCard };
  void MoveBy(Move move);
  // A letter key jumps as that letter's tab does.
  void Letter(char letter);
  // The current card's note in the notes popup (the context menu's "Show Note").
  void ShowNote();

 private:
  bool LetterTab(int x, int y);
  void ShowFromCurrent(bool by_entry_text);
  void NextSheet();
  void PreviousSheet();
  void StepBack();
  CardRef BackFour(CardRef from) const;
  void CopyEmail();
  void NumberPopup(int slot, const ClickTarget& tag);

  Book& book_;
  CardView& view_;
  DrawContext& dc_;
  ClickHost& host_;
  bool popup_open_ = false;
};

}  // namespace vantry
