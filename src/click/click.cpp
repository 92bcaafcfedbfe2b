/*
 * Turns clicks and letter keys on the main window into popups, letter-tab jumps, slot selection
 * and card navigation. ClickHandler reads the book's store and settings and the view's four-slot
 * sheet and hit targets. Navigation sets the store's current card, redraws the sheet through view_
 * and tells host_ which entry to select. While a popup is open, the next main-window click only
 * closes it. The walks here skip cards that IsVisible rejects.
 */
#include "click/click.h"

#include "view/name_search.h"

namespace vantry {

bool ClickHandler::ClosePopup() {
  if (!popup_open_) return false;
  host_.DestroyPopup();
  popup_open_ = false;
  if (view_.current_slot != 0) view_.keep_sheet = true;
  return true;
}

void ClickHandler::OnMainWindowClick(int x, int y) {
  // A click that closes a popup does nothing else, and letter strips are checked before any card
  // target.
  if (ClosePopup()) return;
  if (LetterTab(x, y)) return;

  CardStore& store = book_.store;
  const CardRef card = store.current();
  const BookSettings& settings = book_.settings;
  const ClickTargets& t = view_.targets;
  // Card targets are tested only when there is a current card; the note and email targets also
  // need their display setting on.
  if (card != kNoCard) {
    if (settings.display[kShowNote].shown && t.notes.Hit(x, y)) return ShowNote();
    if (t.fax_tag.Hit(x, y)) return NumberPopup(kFax, t.fax_tag);
    if (t.work_tag.Hit(x, y)) return NumberPopup(kWorkPhone, t.work_tag);
    if (t.cell_tag.Hit(x, y)) return NumberPopup(kCellPhone, t.cell_tag);
    if (settings.email_shown && t.email.Hit(x, y)) return CopyEmail();
  }

  // Left column: rows y 50–180 and 190–320 select slots 0 and 1, and any other y in this column
  // returns without reaching the arrow strip.
  if (x >= 25 && x <= 200) {
    if (y >= 50 && y <= 180) view_.SelectSlot(0);
    else if (y >= 190 && y <= 320) view_.SelectSlot(1);
    return;
  }
  // Right column selects slots 2 and 3; a miss between rows falls through to the arrow strip.
  if (x >= 270 && x <= 465) {
    if (y >= 50 && y <= 180) return view_.SelectSlot(2);
    if (y >= 190 && y <= 320) return view_.SelectSlot(3);
  }
  // The arrows sit in the strip y 10–26, each 21 pixels wide.
  if (y < 10 || y > 26) return;
  if (x >= 273 && x <= 293) MoveBy(Move::kNextSheet);
  else if (x >= 249 && x <= 269) MoveBy(Move::kNextCard);
  else if (x >= 199 && x <= 219) MoveBy(Move::kPreviousSheet);
  else if (x >= 223 && x <= 243) MoveBy(Move::kPreviousCard);
}

void ClickHandler::ShowNote() {
  const CardRef card = book_.store.current();
  if (card == kNoCard) return;
  const PopupMetrics m = host_.Metrics();
  // Popup placement and size scale with the host's font metrics; with char_height 16 the last size
  // argument is 5*16-8 = 72.
  host_.OpenPopup(book_.store.Text(card, kNote), 13 * m.average_char_width, 8 * m.char_height,
                  m.scroll_bar_width + 46 * m.average_char_width, 5 * m.char_height - m.char_height / 2, true, 2);
  popup_open_ = true;
}

void ClickHandler::MoveBy(Move move) {
  if (book_.store.current() == kNoCard) return;
  const CardStore& store = book_.store;
  switch (move) {
    case Move::kNextSheet: return NextSheet();
    case Move::kPreviousSheet: return PreviousSheet();
    case Move::kNextCard:
      // Next card stays on this sheet while the following slot holds a card; otherwise it turns to
      // the next sheet.
      if (view_.current_slot < 3 && view_.sheet[static_cast<std::size_t>(view_.current_slot + 1)] != kNoCard)
        return view_.SelectSlot(view_.current_slot + 1);
      return NextSheet();
    case Move::kPreviousCard:
      // From slot 0 it goes back a sheet and selects the last slot.
      if (view_.current_slot > 0) return view_.SelectSlot(view_.current_slot - 1);
      return StepBack();
    case Move::kFirstCard: {
      CardRef c = store.First();
      while (c != kNoCard && !IsVisible(store.Card(c))) c = store.Next(c);
      if (c == kNoCard) return;
      book_.store.set_current(c);
      return ShowFromCurrent(true);
    }
    case Move::kLastCard: {
      // The last sheet: the last visible card in its last slot.
      CardRef last = store.Last();
      while (last != kNoCard && !IsVisible(store.Card(last))) last = store.Prev(last);
      if (last == kNoCard) return;
      // Walks back over up to three more visible cards so the last card ends the sheet; with two
      // visible cards before it, start is two back and slot is 2.
      CardRef start = last;
      int slot = 0;
      for (CardRef c = store.Prev(last); c != kNoCard && slot < 3; c = store.Prev(c))
        if (IsVisible(store.Card(c))) start = c, ++slot;
      book_.store.set_current(start);
      view_.ShowSheet(start);
      view_.SelectSlot(slot);
      host_.SelectEntry(EntryText(store, last));
      return;
    }
  }
}

void ClickHandler::Letter(char letter) {
  if (book_.store.current() == kNoCard) return;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return;
  // The tabs are 21 pixels apart, A to M on the left and N to Z on the right.
  const int row = letter <= 'M' ? letter - 'A' : letter - 'N';
  LetterTab(letter <= 'M' ? 8 : 488, 49 + 21 * row + 10);
}

// Letter strips: A to M on the left, N to Z on the right, 21 pixels a row.
bool ClickHandler::LetterTab(int x, int y) {
  const bool left = x <= 16;
  // Any click inside a strip returns true, even above or below the rows, so the click goes no
  // further.
  if (!left && !(x >= 480 && x <= 496)) return false;
  if (y < 49 || y > 321) return true;
  // Row from y: a left-strip click at y 100 gives 51/21 = 2, so 'C'; y 321 gives row 12, 'M' or
  // 'Z'.
  const char letter = static_cast<char>((left ? 'A' : 'N') + (y - 49) / 21);
  CardStore& store = book_.store;
  // If no card is visible, the walk stops on the last card and makes that one current.
  if (left && letter == 'A') {
    CardRef c = store.First();
    while (c != kNoCard && !IsVisible(store.Card(c)) && store.Next(c) != kNoCard) c = store.Next(c);
    store.set_current(c);
  } else {
    FindCardByInitial(store, letter);
  }
  ShowFromCurrent(false);
  return true;
}

void ClickHandler::ShowFromCurrent(bool by_entry_text) {
  const CardRef card = book_.store.current();
  if (card == kNoCard) return;
  view_.ShowSheet(card);
  view_.current_slot = 0;
  if (by_entry_text) host_.SelectEntry(EntryText(book_.store, card));
  else host_.SelectLastName(book_.store.Text(card, kLastName));
}

void ClickHandler::NextSheet() {
  const CardStore& store = book_.store;
  // Turning starts after slot 3, so a sheet with an empty last slot does not turn.
  CardRef c = view_.sheet[3];
  if (c == kNoCard) return;
  if (store.Next(c) != kNoCard) c = store.Next(c);
  while (!IsVisible(store.Card(c)) && store.Next(c) != kNoCard) c = store.Next(c);
  // Nothing changes when no visible card follows or the walk stayed on sheet[3].
  if (!IsVisible(store.Card(c)) || c == view_.sheet[3]) return;
  book_.store.set_current(c);
  ShowFromCurrent(true);
}

// Can stop at the front of the list on a hidden card, so callers check IsVisible on the result.
CardRef ClickHandler::BackFour(CardRef c) const {
  const CardStore& store = book_.store;
  for (int i = 0; i < 4; ++i) {
    if (store.Prev(c) != kNoCard) c = store.Prev(c);
    while (!IsVisible(store.Card(c)) && store.Prev(c) != kNoCard) c = store.Prev(c);
  }
  return c;
}

void ClickHandler::PreviousSheet() {
  const CardRef first = view_.sheet[0];
  if (first == kNoCard) return;
  const CardRef c = BackFour(first);
  if (!IsVisible(book_.store.Card(c))) return;
  book_.store.set_current(c);
  ShowFromCurrent(true);
}

void ClickHandler::StepBack() {
  const CardRef first = view_.sheet[0];
  if (first == kNoCard) return;
  const CardRef c = BackFour(first);
  // Unlike PreviousSheet, this refuses to stay on the same first card and selects slot 3 without
  // updating the host's entry.
  if (c == first || !IsVisible(book_.store.Card(c))) return;
  book_.store.set_current(c);
  view_.ShowSheet(c);
  view_.SelectSlot(3);
}

void ClickHandler::NumberPopup(int slot, const ClickTarget& tag) {
  const PopupMetrics m = host_.Metrics();
  // The field popup opens 20 pixels below its tag at the card's x origin.
  host_.OpenPopup(book_.store.Text(book_.store.current(), slot), view_.targets.origin_x, tag.top + 20,
                  m.scroll_bar_width + 25 * m.average_char_width, 2 * m.char_height - m.char_height / 2, false, 1);
  popup_open_ = true;
}

void ClickHandler::CopyEmail() {
  const CardStore& store = book_.store;
  const std::string_view mail = store.Text(store.current(), kEmail);
  host_.CopyToClipboard(mail);
  std::string shown(mail);
  while (!shown.empty() && dc_.TextWidth(shown) > CardView::kBoxWidth) shown.pop_back();
  dc_.MoveTo(view_.targets.email.left, view_.targets.email.top);
  dc_.SetTextColor(kGreen);
  dc_.SetBackgroundColor(kBlack);
  dc_.TextOut(shown);
  host_.ShowEmailMessage();
}

}  // namespace vantry
