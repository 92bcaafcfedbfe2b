/*
 * Paints the binder view: a two-page frame with rings, tab arrows and letter tabs, and four card
 * boxes filled from the book's card store. ShowSheet fills `sheet` with up to four visible cards
 * from a start card and paints each through PaintCardInSlot, which clips to the box's rows and
 * calls PaintCard. SelectSlot moves the highlight, the store's current card and the reported entry
 * text between filled slots. PaintCard lays a card out line by line and, on the highlighted card,
 * records the click targets in `targets`. While `keep_sheet` is set, boxes and cards are drawn in
 * plain colours and the next ShowSheet restarts from the old first card.
 */
#include "view/card_view.h"

#include <vector>

#include "platform/text.h"

namespace vantry {
namespace {


// Leaves the pen at the end point, so text or lines drawn next continue from there.
void Line(DrawContext& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// Draws a left-pointing green arrow between x `a` and `b` around y 18, with a black and yellow tip
// edge. For a=199 and b=219 the shaft runs 201–213, and the head rows at y 16–13 and 20–23 start
// at 203–206 and end at 207, widening toward the tip.
void LeftArrow(DrawContext& dc, int a, int b) {
  const int m = 18;
  dc.SelectPen(1, kGreen);
  Line(dc, a + 2, m, b - 6, m);
  Line(dc, a + 3, m - 1, b - 6, m - 1);
  Line(dc, a + 3, m + 1, b - 6, m + 1);
  for (int i = 0; i <= 3; ++i) {
    Line(dc, a + 4 + i, m - (2 + i), b - 12, m - (2 + i));
    Line(dc, a + 4 + i, m + (2 + i), b - 12, m + (2 + i));
  }
  dc.SelectPen(1, kBlack);
  Line(dc, a + 3, m, a + 8, m - 5);
  Line(dc, a + 3, m, a + 8, m + 5);
  dc.SelectPen(1, kYellow);
  Line(dc, a + 2, m, a + 8, m - 6);
  Line(dc, a + 2, m, a + 8, m + 6);
}

// Mirror of LeftArrow: the tip is at `b` and the head rows run back toward a+12.
void RightArrow(DrawContext& dc, int a, int b) {
  const int m = 18;
  dc.SelectPen(1, kGreen);
  Line(dc, b - 2, m, a + 6, m);
  Line(dc, b - 3, m - 1, a + 6, m - 1);
  Line(dc, b - 3, m + 1, a + 6, m + 1);
  for (int i = 0; i <= 3; ++i) {
    Line(dc, b - 4 - i, m - (2 + i), a + 12, m - (2 + i));
    Line(dc, b - 4 - i, m + (2 + i), a + 12, m + (2 + i));
  }
  dc.SelectPen(1, kBlack);
  Line(dc, b - 3, m, b - 8, m - 5);
  Line(dc, b - 3, m, b - 8, m + 5);
  dc.SelectPen(1, kYellow);
  Line(dc, b - 2, m, b - 8, m - 6);
  Line(dc, b - 2, m, b - 8, m + 6);
}

}  // namespace

// Later parts are drawn over earlier ones, so the order is needed: frame, ruling, spine, ring
// holes, rings, tab blocks with arrows, then letter tabs.
void CardView::PaintBinderFrame() {
  dc_.SelectBrush(kWhite);
  dc_.SelectPen(10, kNavy);
  dc_.RoundRect(10, 20, 486, 350, 20, 20);
  dc_.SelectPen(1, kBlack);
  dc_.RoundRect(15, 25, 481, 345, 5, 5);

  dc_.SelectPen(1, kRed);
  // Fifteen ruled lines per page, at y 50 to 330, stopping short of the spine at 242–248.
  for (int y = 50; y < 350; y += 20) {
    Line(dc_, 20, y, 242, y);
    Line(dc_, 248, y, 470, y);
  }

  dc_.SelectPen(5, kNavy);
  Line(dc_, 245, 25, 245, 345);
  dc_.SelectPen(1, kBlack);
  Line(dc_, 242, 25, 242, 345);
  Line(dc_, 248, 25, 248, 345);

  dc_.SelectBrush(kBlack);
  dc_.SelectPen(1, kBlack);
  for (int top : {54, 174, 294}) {
    dc_.Ellipse(224, top, 239, top + 15);
    dc_.Ellipse(252, top, 267, top + 15);
  }

  // The k-th of seven arcs moves each side of the ring's box in by k and its bottom down by k. Its
  // start and end points are raised by the table values, and its pen comes from kRingPens, which
  // shades the ring.
  static constexpr Rgb kRingPens[7] = {kBlack, kWhite, kWhite, kLightGrey, kLightGrey, kDarkGrey, kBlack};
  static constexpr int kStartRaise[7] = {0, 1, 2, 3, 3, 2, 2};
  static constexpr int kEndRaise[7] = {0, 0, 2, 3, 3, 2, 2};
  const struct { int l, t, r, b, start_y, end_y; } rings[] = {
      {225, 51, 265, 91, 65, 65}, {225, 171, 265, 211, 185, 185}, {225, 291, 265, 331, 305, 305}};
  for (const auto& ring : rings) {
    for (int k = 0; k < 7; ++k) {
      dc_.SelectPen(1, kRingPens[k]);
      dc_.Arc(ring.l + k, ring.t + k, ring.r - k, ring.b + k, 258, ring.start_y - kStartRaise[k], 230,
              ring.end_y - kEndRaise[k]);
    }
  }

  // Three arrows sit on the two left blocks and three on the two right, some overlapping.
  for (const int left : {199, 223, 249, 273}) dc_.FillRect(left, 10, left + 20, 26, kBlack);
  LeftArrow(dc_, 199, 219);
  LeftArrow(dc_, 203, 223);
  LeftArrow(dc_, 223, 243);
  RightArrow(dc_, 249, 269);
  RightArrow(dc_, 273, 293);
  RightArrow(dc_, 269, 289);

  dc_.SetTextColor(kYellow);
  dc_.SetBackgroundColor(kBlack);
  // Tabs A–M on the left and N–Z on the right, 19 pixels tall and 21 apart; tab k=12 spans y
  // 302–321.
  for (int k = 0; k < 13; ++k) {
    const int top = 50 + 21 * k;
    dc_.FillRect(0, top, 16, top + 19, kBlack);
    dc_.SystemTextAt(3, top + 2, std::string(1, static_cast<char>('A' + k)));
  }
  for (int k = 0; k < 13; ++k) {
    const int top = 50 + 21 * k;
    dc_.FillRect(480, top, 496, top + 19, kBlack);
    dc_.SystemTextAt(482, top + 2, std::string(1, static_cast<char>('N' + k)));
  }
}

// Each row is a 19-pixel strip starting kRowHeight below the last. Cyan is used only when
// highlighted and `keep_sheet` is not set.
void CardView::FillCardBox(int x, int y, int rows, bool highlighted) {
  const Rgb colour = highlighted && !keep_sheet ? kCyan : kWhite;
  for (int k = 0; k < rows; ++k) dc_.FillRect(x, y + kRowHeight * k, x + kBoxWidth, y + kRowHeight * k + 19, colour);
}

// Always blanks 15 rows at both column origins, whatever Rows() is.
void CardView::BlankColumns() {
  FillCardBox(25, 31, 15, false);
  FillCardBox(270, 31, 15, false);
}

void CardView::ClearSheet() {
  sheet.fill(kNoCard);
  current_slot = 0;
  targets.Clear();
}

// `s` is 1 plus the weights of the shown display items. A total of 7 or more gives a raise of 20
// and one extra row, and 3–6 gives 0 and 0. Below 3 the earlier values stay.
void CardView::ComputeCardLayout() {
  int s = 1;
  for (const DisplayItem& item : book_.settings.display)
    if (item.shown) s += item.weight;
  if (s >= 7) {
    raise_ = 20;
    extra_row_ = 1;
  } else if (s >= 3) {
    raise_ = 0;
    extra_row_ = 0;
  }
}

// Right and bottom edges are exclusive, and the box height is Rows() rows. Returns -1 outside
// every box.
int CardView::SlotAt(int x, int y) const {
  for (int s = 0; s < 4; ++s) {
    const int left = BoxLeft(s), top = BoxTop(s);
    if (x >= left && x < left + kBoxWidth && y >= top && y < top + kRowHeight * Rows()) return s;
  }
  return -1;
}

void CardView::ShowSheet(CardRef start) {
  const CardStore& store = book_.store;
  int remembered = -1;
  // Keeping the sheet restarts from its old first card and remembers which slot was current.
  if (keep_sheet) {
    start = sheet[0];
    remembered = current_slot;
  }
  // With no start card nothing is drawn and the sheet keeps its old cards.
  if (start == kNoCard) return;
  sheet.fill(kNoCard);
  targets.Clear();
  while (!IsVisible(store.Card(start)) && store.Next(start) != kNoCard) start = store.Next(start);
  // The first box is highlighted before it is known whether any visible card exists. If the walk
  // ends on an invisible card, the box stays blank and the sheet stays empty.
  FillCardBox(BoxLeft(0), BoxTop(0), Rows(), true);
  if (!IsVisible(store.Card(start))) {
    keep_sheet = false;
    return;
  }
  sheet[0] = start;
  PaintCardInSlot(0, true);
  CardRef card = start;
  // Each later slot takes the next visible card after the previous one; a slot with none left is
  // blanked and stays kNoCard.
  for (int s = 1; s < 4; ++s) {
    CardRef next = store.Next(card);
    while (next != kNoCard && !IsVisible(store.Card(next))) next = store.Next(next);
    FillCardBox(BoxLeft(s), BoxTop(s), Rows(), false);
    if (next != kNoCard) {
      sheet[static_cast<std::size_t>(s)] = next;
      PaintCardInSlot(s, false);
      card = next;
    }
  }
  current_slot = 0;
  book_.store.set_current(sheet[0]);
  // The remembered slot is reselected only after `keep_sheet` is cleared, so it repaints in
  // highlight colours. A remembered 0 is ignored by SelectSlot, since current_slot is already 0.
  if (remembered >= 0) {
    keep_sheet = false;
    SelectSlot(remembered);
  }
}

// Ignored when there is no current card, the slot is already current, out of 0–3, or empty.
// Otherwise the old slot is repainted plain and the new one highlighted.
void CardView::SelectSlot(int slot) {
  if (book_.store.current() == kNoCard || slot == current_slot || slot < 0 || slot > 3 ||
      sheet[static_cast<std::size_t>(slot)] == kNoCard)
    return;
  const int old = current_slot;
  FillCardBox(BoxLeft(old), BoxTop(old), Rows(), false);
  if (sheet[static_cast<std::size_t>(old)] != kNoCard) PaintCardInSlot(old, false);
  current_slot = slot;
  const CardRef card = sheet[static_cast<std::size_t>(slot)];
  book_.store.set_current(card);
  FillCardBox(BoxLeft(slot), BoxTop(slot), Rows(), true);
  PaintCardInSlot(slot, true);
  if (on_select_entry) on_select_entry(EntryText(book_.store, card));
}

void CardView::PaintCardInSlot(int slot, bool highlighted) {
  // Lines that run past the box are cut at its edge: anything drawn below it
  // or between its rows would stay there when the next sheet is painted.
  dc_.ClipToRows(BoxLeft(slot), BoxTop(slot), BoxLeft(slot) + kBoxWidth, kRowHeight, kRowHeight - 1, Rows());
  PaintCard(sheet[static_cast<std::size_t>(slot)], BoxLeft(slot), BoxTop(slot) + 2, highlighted);
  dc_.ResetClip();
}

// Cuts by the real width of the text, a whole character at a time.
std::string CardView::Cut(std::string text, int width) {
  if (dc_.TextWidth(text) <= width) return text;
  // Halve the range until the longest start that fits is found: widths grow
  // with every character, and measuring is what costs.
  std::vector<std::size_t> ends;
  // `ends[k]` is the byte length of the first k characters, so `ends[0]` is 0.
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ends.push_back(i);
  // The invariant is that a prefix of `fits` characters fits and one of `too_long` does not. For
  // "Smith" with room for three characters: mid 2 fits, mid 3 fits, mid 4 is too long, giving
  // "Smi".
  std::size_t fits = 0, too_long = ends.size();  // counts of characters
  while (too_long - fits > 1) {
    const std::size_t mid = (fits + too_long) / 2;
    if (dc_.TextWidth(std::string_view(text).substr(0, ends[mid])) <= width) fits = mid;
    else too_long = mid;
  }
  text.resize(ends[fits]);
  return text;
}

void CardView::PaintCard(CardRef card, int x, int y0, bool highlighted) {
  // A kept sheet shows no highlight and records no targets.
  if (keep_sheet) highlighted = false;
  const CardStore& store = book_.store;
  const BookSettings& settings = book_.settings;
  const CardRecord& rec = store.Card(card);
  const Rgb box = highlighted ? kCyan : kWhite;
  auto normal = [&] {
    dc_.SetTextColor(kBlack);
    dc_.SetBackgroundColor(box);
  };
  // Numbers and the e-mail address are yellow on black only on the highlighted card.
  auto hot = [&] {
    if (!highlighted) return normal();
    dc_.SetTextColor(kYellow);
    dc_.SetBackgroundColor(kBlack);
  };
  auto tag_colours = [&] {
    dc_.SetTextColor(highlighted ? kWhite : kBlack);
    dc_.SetBackgroundColor(highlighted ? kMagenta : kWhite);
  };
  auto shown = [&](int item) { return settings.display[static_cast<std::size_t>(item)].shown != 0; };
  auto present = [&](int slot) { return rec.len[slot] > 0; };
  auto text = [&](int slot) { return std::string(store.Text(card, slot)); };
  // Draws a tag after one space and, on the highlighted card, records its target.
  auto tag = [&](const char* label, ClickTarget& target, int row) {
    normal();
    dc_.TextOut(" ");
    tag_colours();
    const int start = dc_.CurrentX();
    dc_.TextOut(label);
    if (highlighted) target = {true, start, start + dc_.TextWidth(label), row};
  };

  if (highlighted) {
    targets.Clear();
    targets.origin_x = x;
  }
  // `p` counts phone numbers both shown and present, 0 to 4.
  const bool hp = shown(kShowHomePhone) && present(kHomePhone);
  const bool wp = shown(kShowWorkPhone) && present(kWorkPhone);
  const bool fp = shown(kShowFax) && present(kFax);
  const bool cp = shown(kShowCell) && present(kCellPhone);
  const bool em = settings.email_shown != 0 && present(kEmail);
  const int p = hp + wp + fp + cp;
  const bool international = rec.mode == 0;
  // When grouped, the birthday goes after the work number instead of on a fax, cell or line of its
  // own.
  const bool grouped = (em && p == 3) || (international && p >= 2);

  // Which line carries the fax, work and cell tags.
  bool home_f = false, home_w = false, home_c = false, work_f = false, skip_work = false;
  // With e-mail and four phones, the fax and work tags join the home line and the work line is
  // skipped. With four phones and no e-mail, the fax tag follows the work number. With e-mail and
  // three phones, the fax, or else the cell, tag moves up so the card keeps its line count.
  if (em && p == 4) home_f = home_w = skip_work = true;
  else if (p == 4) work_f = true;
  else if (em && p == 3 && fp && hp) home_f = true;
  else if (em && p == 3 && fp) work_f = true;
  else if (em && p == 3 && hp && !fp) home_c = true;
  const bool fax_tagged = home_f || work_f;

  int row = y0;
  bool birthday_shown = false;
  int last_width = 0;

  // Name line.
  std::string name = text(kLastName);
  // A first name of a single space counts as none.
  if (text(kFirstName) != " ") name += ", " + text(kFirstName);
  name += "  ";
  if (shown(kShowIdNumber) && present(kIdNumber)) name += text(kIdNumber);
  normal();
  dc_.MoveTo(x, row);
  dc_.TextOut(Cut(name, kBoxWidth));
  row += kRowHeight;

  if (em) {
    const std::string mail = Cut(text(kEmail), kBoxWidth);
    hot();
    dc_.MoveTo(x, row);
    dc_.TextOut(mail);
    if (highlighted) targets.email = {true, x, x + dc_.TextWidth(mail), row};
    row += kRowHeight;
  }

  // A shown item advances the row even when its number is empty, so later lines keep their place.
  if (shown(kShowHomePhone)) {
    if (present(kHomePhone)) {
      hot();
      dc_.MoveTo(x, row);
      dc_.TextOut("(H) " + text(kHomePhone));
      if (home_f) tag("(F)", targets.fax_tag, row);
      if (home_w) tag("(W)", targets.work_tag, row);
      if (home_c) tag("(C)", targets.cell_tag, row);
    }
    row += kRowHeight;
  }

  if (shown(kShowWorkPhone) && !skip_work) {
    if (present(kWorkPhone)) {
      hot();
      dc_.MoveTo(x, row);
      dc_.TextOut("(W) " + text(kWorkPhone));
      normal();
      dc_.TextOut(" ");
      if (work_f) {
        tag_colours();
        const int start = dc_.CurrentX();
        dc_.TextOut("(F)");
        if (highlighted) targets.fax_tag = {true, start, start + dc_.TextWidth("(F)"), row};
      }
      if (shown(kShowBirthday) && present(kBirthDay) && grouped) {
        normal();
        dc_.TextOut(" (B) " + text(kBirthDay));
        birthday_shown = true;
      }
    }
    row += kRowHeight;
  }

  // The fax and cell lines share their shape: number, then a birthday of its
  // own or appended.
  auto phone_line = [&](int slot, const char* label) {
    dc_.MoveTo(x, row);
    if (present(slot)) {
      hot();
      dc_.TextOut(label + text(slot));
    }
    // With no number of its own and not grouped, the birthday gets a "Birthday" line here. With a
    // number, it is appended after it.
    if (shown(kShowBirthday) && !birthday_shown && present(kBirthDay)) {
      if (!present(slot) && !grouped) {
        normal();
        dc_.TextOut("Birthday " + text(kBirthDay));
        birthday_shown = true;
      } else if (present(slot)) {
        normal();
        dc_.TextOut(" (B) " + text(kBirthDay));
        birthday_shown = true;
      }
    }
    row += kRowHeight;
  };
  // A fax or cell line is skipped when its tag already sits on another line.
  if (shown(kShowFax) && !fax_tagged) phone_line(kFax, "(F) ");
  if (shown(kShowCell) && !home_c) phone_line(kCellPhone, "(C) ");

  // The birthday needs a line of its own when neither the fax nor the cell line was drawn to carry
  // it.
  if (!shown(kShowCell) && !shown(kShowFax) && shown(kShowBirthday) && !birthday_shown && present(kBirthDay) &&
      !(international && p >= 2)) {
    normal();
    dc_.MoveTo(x, row);
    dc_.TextOut("Birthday " + text(kBirthDay));
    row += kRowHeight;
  }

  // Draws up to three address lines. Outside international mode, state and zip are appended to the
  // last line, cut to the width left. In international mode they take a line of their own, which
  // is dropped when all three lines are used.
  auto address = [&](int line1, int line2, int line3, int state, int zip) {
    int count = 0;
    int last_row = row;
    int line_width = 0;
    normal();
    for (int slot : {line1, line2, line3}) {
      if (!present(slot)) continue;
      const std::string line = Cut(text(slot), kBoxWidth);
      dc_.MoveTo(x, row);
      dc_.TextOut(line);
      line_width = last_width = dc_.TextWidth(line);
      last_row = row;
      row += kRowHeight;
      ++count;
    }
    if (present(state) && !international) {
      std::string suffix = ", " + text(state);
      if (present(zip)) suffix += " " + text(zip);
      // With no lines drawn, the suffix starts at the current row with its ", ".
      if (count == 0) dc_.MoveTo(x, last_row);
      if (line_width <= kBoxWidth) {
        suffix = Cut(suffix, kBoxWidth - line_width);
        dc_.TextOut(suffix);
        last_width += dc_.TextWidth(suffix);
      }
      row = last_row + kRowHeight;
    } else if (present(state)) {
      if (count == 3) {
        row = last_row + kRowHeight;
      } else {
        std::string line = text(state);
        if (present(zip)) line += " " + text(zip);
        line = Cut(line, kBoxWidth);
        dc_.MoveTo(x, last_row + kRowHeight);
        dc_.TextOut(line);
        last_width = dc_.TextWidth(line);
        row = last_row + 2 * kRowHeight;
      }
    } else {
      row = last_row + kRowHeight;
    }
  };
  if (shown(kShowHomeAddress)) address(kAddress1, kAddress2, kCity, kState, kZip);
  if (shown(kShowWorkAddress)) address(kWorkAdr1, kWorkAdr2, kWorkCity, kWorkState, kWorkZip);

  // Flags are drawn only if the card has not gone past y0+120.
  const int row_limit = y0 + 120;
  if (shown(kShowFlags) && present(kFlags) && row <= row_limit) {
    std::string line = "Flags: " + text(kFlags);
    // Cut to 155 pixels when notes are shown, leaving room for the marker after it.
    if (shown(kShowNote)) line = Cut(line, 155);
    line += " ";
    normal();
    dc_.MoveTo(x, row);
    dc_.TextOut(line);
    last_width = dc_.TextWidth(line);
    row += kRowHeight;
  }

  if (shown(kShowNote) && present(kNote)) {
    // A continuing marker is drawn at the pen after the flags or last line, `last_width` into it.
    const bool continues = (shown(kShowFlags) && present(kFlags)) || row > row_limit;
    const int offset = continues ? last_width : 0;
    // The marker loses a character for each 8 pixels of offset past 145: an offset of 150 gives
    // "Notes.", and 193 or more gives nothing.
    const char* marker = offset < 145   ? "Notes.."
                         : offset < 153 ? "Notes."
                         : offset < 161 ? "Notes"
                         : offset < 169 ? "Note"
                         : offset < 177 ? "Not"
                         : offset < 185 ? "No"
                         : offset < 193 ? "N"
                                        : "";
    if (!continues) dc_.MoveTo(x, row);
    if (row >= row_limit && std::string_view(marker).size() > 1) {
      normal();
      dc_.TextOut(" ");
    }
    dc_.SetTextColor(kBlack);
    dc_.SetBackgroundColor(highlighted ? kRed : kWhite);
    // The target is where the marker is drawn: a marker that continues a
    // line sits at the pen, which is not always one row above the current
    // row (an address with no line of its own still moves the row on).
    const int target_top = dc_.CurrentY();
    dc_.TextOut(marker);
    if (highlighted) {
      // The clickable area is 40 pixels wide and starts 6 pixels past the text it follows.
      const int left = continues ? x + offset + 6 : x;
      targets.notes = {true, left, left + 40, target_top};
    }
  }
}

}  // namespace vantry
