/*
 * Builds the two entry-form layouts and the mode dialog, formats entry dates, and moves a card's
 * slots between the store and the form. AddCardProc fills the form when it opens: from the current
 * card when editing, otherwise with only the entry date. On OK or Add / Next it reads the form
 * into a fresh card, which replaces the edited card or joins the book, inside one undoable change.
 * Add / Next then either clears the form for another new card or steps to the next visible card.
 * ModeDialogProc keeps its two boxes exclusive and writes entry_mode only on OK.
 */
#include "editor/editor.h"

#include "platform/text.h"
#include "platform/format.h"

namespace vantry {
namespace {

constexpr int kLastNameControl = 148;
constexpr int kEntryDateControl = 163;
constexpr int kNoteControl = 142;
constexpr int kUrlControl = 1183;
// Stored fields are cut to this many characters; in ReadCardForm the URL and the note are the ones
// not cut.
constexpr std::size_t kFieldLimit = 47;

// With usa the form has labelled City, State and Zip boxes; without it the form has four equal
// address lines under one vertical label, and the Zip box is hidden. Both layouts carry the same
// edit ids, so kSlotControls serves either form.
DialogTemplate MakeForm(bool usa) {
  DialogTemplate t{usa ? "HOT2" : "HOT3", usa ? "Entry Form" : "Entry Form (International)", "System",
                   usa ? 8 : 10, 10, 10, usa ? 310 : 311, usa ? 212 : 213, {}};
  auto& c = t.controls;
  auto label = [&](const char* text, int x, int y, int w) { c.push_back({-1, ControlKind::kStatic, text, x, y, w, 9}); };
  auto edit = [&](int id, int x, int y, int w, int h, unsigned style) {
    c.push_back({id, ControlKind::kEdit, "", x, y, w, h, style});
  };
  label("Last Name", 3, 3, 50);
  label("(Business)", 52, 3, 50);
  edit(148, 3, 15, 109, 12, kAutoHScroll);
  label("First Name", 114, 3, 60);
  edit(149, 114, 15, 89, 12, kStyleNone);
  label("Title", 205, 3, 38);
  edit(167, 205, 15, 38, 12, kAutoHScroll);
  label("I. D.", 245, 3, 16);  // leaves the card key's box its own place
  edit(165, 245, 15, 56, 12, kStyleNone);
  // Read-only, so this slot's text reaches the form only through FillCardForm and goes back
  // unchanged through ReadCardForm.
  edit(1116, 262, 1, 42, 12, kAutoHScroll | kReadOnly);  // inside the form's edge
  label(usa ? "EMail Adr." : "Email Adr.", 3, 37, 38);
  edit(1117, 42, 35, 151, 12, kAutoHScroll);
  label("URL", 3, 53, 38);
  edit(1183, 42, 51, 260, 12, kAutoHScroll);
  label("Address", 33, 67, 60);
  // International address lines are wider because no Zip box sits beside the fourth line.
  const int address_width = usa ? 108 : 114;
  if (usa) {
    label("Adr. 1", 3, 80, 29);
    label("Adr. 2", 3, 92, 29);
    label("City", 3, 104, 29);
    label("State", 3, 116, 29);
    label("Zip", 70, 116, 22);
  } else {
    c.push_back({-1, ControlKind::kStatic, "A\nD\nD\nR\nE\nS\nS", 18, 76, 10, 52, kCenter});
  }
  edit(154, 33, 78, address_width, 12, kAutoHScroll);
  edit(155, 33, 90, address_width, 12, kAutoHScroll);
  edit(156, 33, 102, address_width, 12, kAutoHScroll);
  // In USA mode this is the narrow State box, with 158 beside it for the Zip. Internationally it
  // is the fourth full address line.
  edit(157, 33, 114, usa ? 30 : address_width, 12, kAutoHScroll);
  edit(158, 93, 114, 48, 12, usa ? kStyleNone : kHidden);
  // The work address has no place on the form but travels through it.
  for (int id : {159, 138, 139, 140, 141}) edit(id, 0, 0, 10, 10, kHidden | kAutoHScroll);
  label("Work Phone", 170, 80, 46);
  edit(151, 217, 78, 80, 13, kStyleNone);
  label("Home Phone", 170, 93, 46);
  edit(150, 217, 91, 80, 12, kStyleNone);
  label("Cell / Pager", 170, 105, 46);
  edit(153, 217, 103, 80, 12, kStyleNone);
  label("FAX", 170, 117, 46);
  edit(152, 217, 115, 80, 12, kStyleNone);
  // Wide enough for "12/31/1999".
  label("Birthday", 52, 138, 44);
  edit(173, 52, 148, 46, 12, kStyleNone);
  label("Entry Date", 100, 138, 44);
  edit(163, 100, 148, 46, 12, kStyleNone);
  label("Flags", 148, 138, 40);
  edit(160, 148, 148, usa ? 46 : 56, 12, kStyleNone);
  label("Note", 7, 161, 30);
  // Multiline with Enter kept, so ReadCardForm reads the note line by line through GetLines rather
  // than as one text.
  edit(kNoteControl, 7, 170, 297, 36, kMultiline | kWantReturn);
  // These three button ids are the ones AddCardProc::OnCommand dispatches on.
  c.push_back({kEditorOk, ControlKind::kPushButton, "OK", 216, 134, 40, 14, kDefaultButton});
  c.push_back({kEditorAddNext, ControlKind::kPushButton, "Add / Next", 216, 150, 40, 14});
  c.push_back({kEditorCancel, ControlKind::kPushButton, "Cancel", 260, 134, 40, 14});
  return t;
}

// The names as they are stored: at most 47 characters, the first ", " of the
// last name turned into "- " so that entries keep one ", ", first letters
// upper-cased, and the blank placeholder for a missing first name.
std::string StoredLastName(const Dialog& d) {
  std::string last(CutChars(d.GetText(kLastNameControl), kFieldLimit));
  // Only the first ", " changes, and only its comma: "A, B, C" becomes "A- B, C".
  if (const std::size_t comma = last.find(", "); comma != std::string::npos) last[comma] = '-';
  return UpperFirst(last);
}

std::string StoredFirstName(const Dialog& d) {
  const std::string first(CutChars(d.GetText(149), kFieldLimit));
  return first.empty() ? " " : UpperFirst(first);
}

}  // namespace

// Built on the first call and kept for the rest of the run; every caller shares the same template.
const DialogTemplate& UsaFormTemplate() {
  static const DialogTemplate t = MakeForm(true);
  return t;
}

const DialogTemplate& InternationalFormTemplate() {
  static const DialogTemplate t = MakeForm(false);
  return t;
}

const DialogTemplate& ModeDialogTemplate() {
  static const DialogTemplate t = {
      "PRNTBOOK1", "Mode", "MS Sans Serif", 9, 30, 30, 240, 170,
      {
          {-1, ControlKind::kStatic,
           "This selection determines how the address lines are entered when adding a new record. The two modes "
           "are USA and International.   ",
           6, 4, 228, 20},
          {kModeUsa, ControlKind::kCheckBox, "USA Mode", 6, 28, 80, 10},
          {-1, ControlKind::kStatic,
           "USA mode provides for two address lines, City, State, and Zip. Lorbin works intelligently with City, "
           "State, and Zip through out the program. It is the best mode for USA customers.",
           20, 40, 214, 28},
          {kModeInternational, ControlKind::kCheckBox, "International Mode", 6, 72, 90, 10},
          {-1, ControlKind::kStatic,
           "International Mode provides four full lines for entering the address. This should accommodate most any "
           "addressing requirement.",
           20, 84, 214, 20},
          {-1, ControlKind::kStatic,
           "The check boxes determine which mode you would like to use.  Lorbin can have both types of records in "
           "a single database file.  If you are using USA mode and find that you want to make an International "
           "address entry  you can simply check International",
           6, 108, 228, 28},
          {-1, ControlKind::kStatic, "add your record, and then toggle back to USA mode if you desire.", 6, 136, 228,
           10},
          {kModeOk, ControlKind::kPushButton, "OK", 60, 150, 50, 14, kDefaultButton},
          {kModeCancel, ControlKind::kPushButton, "Cancel", 130, 150, 50, 14},
      }};
  return t;
}

// The first field is printed with %d and is not zero-padded; the other two use %02d. The year
// keeps only year % 100, so a year ending in 5 prints as 05 when it is not first. With order 2 the
// year comes first, so it prints as 5.
std::string FormatEntryDate(int order, std::string_view separator, int year, int month, int day) {
  const long long yy = year % 100;
  if (order == 1) return wsprintf("%d%s%02d%s%02d", {static_cast<long long>(day), separator, static_cast<long long>(month), separator, yy});
  if (order == 2) return wsprintf("%d%s%02d%s%02d", {yy, separator, static_cast<long long>(month), separator, static_cast<long long>(day)});
  return wsprintf("%d%s%02d%s%02d", {static_cast<long long>(month), separator, static_cast<long long>(day), separator, yy});
}

// Only slots with a nonzero stored length are written, so the controls of empty slots keep what
// they held before. For that reason Confirm clears the form before it refills it.
void FillCardForm(Dialog& d, const CardStore& store, CardRef card) {
  const CardRecord& rec = store.Card(card);
  for (int slot = 0; slot < kLabelledSlots; ++slot)
    if (rec.len[slot] != 0) d.SetText(kSlotControls[slot], store.Text(card, slot));
}

void ClearCardForm(Dialog& d) {
  for (int id : kSlotControls) d.SetText(id, "");
}

// The card must be fresh and not yet in the book. Any failed SetText returns false at once and
// leaves the card part-filled, and Confirm then drops it. The note is skipped in the loop and read
// separately below. The names are re-read through StoredLastName and StoredFirstName, which fetch
// their own controls.
bool ReadCardForm(Dialog& d, Book& book, CardRef card) {
  CardStore& store = book.store;
  for (int slot = 0; slot < kLabelledSlots; ++slot) {
    if (slot == kNote) continue;
    std::string text = d.GetText(kSlotControls[slot]);
    if (slot == kLastName) text = StoredLastName(d);
    else if (slot == kFirstName) text = StoredFirstName(d);
    else if (kSlotControls[slot] != kUrlControl) text = CutChars(text, kFieldLimit);
    if (!store.SetText(card, slot, text)) return false;
  }
  // The note as the control shows its lines, empty lines dropped; its stored
  // length counts one terminating zero.
  std::string note;
  for (const std::string& line : d.GetLines(kNoteControl))
    if (!line.empty()) note += line + "\r\n";
  // A note with no non-empty lines writes nothing, so the fresh card's note slot stays empty.
  if (!note.empty() && !store.SetText(card, kNote, note + '\0')) return false;
  // A card key is made only when the form gave this slot no text. When editing, the key shown in
  // the read-only box is carried over instead.
  if (store.Card(card).len[kCardKey] <= 0 && !MakeCardKey(store, card, book.settings.card_key_counter)) return false;
  return true;
}

// Editing with no current card leaves the form blank. When adding, the entry date is made on the
// first open and reused by every later Add in the run.
void AddCardProc::OnInit(Dialog& d) {
  if (c_.state.edit_mode) {
    if (c_.session.store().current() != kNoCard) FillCardForm(d, c_.session.store(), c_.session.store().current());
  } else {
    if (c_.state.entry_date.empty() && c_.make_entry_date) c_.state.entry_date = c_.make_entry_date();
    d.SetText(kEntryDateControl, c_.state.entry_date);
  }
  d.FocusControl(kLastNameControl);
}

// Cancel redisplays the current card's sheet, returns to the first slot, and clears repeat so the
// caller does not reopen the editor.
void AddCardProc::OnCommand(Dialog& d, int id, Notify) {
  switch (id) {
    case kEditorOk: Confirm(d, false); break;
    case kEditorAddNext: Confirm(d, true); break;
    case kEditorCancel:
    case kIdCancel: {
      CardView& view = c_.view;
      if (c_.session.store().current() != kNoCard) view.ShowSheet(c_.session.store().current());
      view.current_slot = 0;
      c_.state.repeat = false;
      d.End(0);
      break;
    }
    default: break;
  }
}

// An empty Last Name box only shows the message; the form stays open and nothing is stored.
void AddCardProc::Confirm(Dialog& d, bool add_next) {
  if (d.GetText(kLastNameControl).empty()) {
    if (c_.message) c_.message("A Last Name is Required!");
    return;
  }
  CardStore& store = c_.session.store();
  // Edit mode with no current card behaves as an Add.
  const bool editing = c_.state.edit_mode && store.current() != kNoCard;
  const CardRef old = editing ? store.current() : kNoCard;
  // An edited card keeps its own mode. A new card takes the book's entry_mode: 1 for USA, 0 for
  // International.
  const std::int16_t mode = editing ? store.Card(old).mode.Get() : static_cast<std::int16_t>(c_.session.book().settings.entry_mode ? 1 : 0);

  // The new record is complete before it joins the book, so a full arena
  // stores nothing and leaves the form open.
  {
    // An Add's step name depends on the new card's names, so it is renamed once the card is
    // filled.
    ChangeScope change(c_.session, editing ? BookSession::CardStepName("Edit", store, old) : "Add");
    const CardRef card = store.NewCard();
    if (card == kNoCard || !ReadCardForm(d, c_.session.book(), card)) return;
    store.Card(card).mode = mode;
    // The edited card is the same contact: it keeps the old record's UID, and
    // a card without one stays without (UIDs are given where they are needed).
    if (editing && !store.SetText(card, kUidSlot, std::string(store.Text(old, kUidSlot)))) return;
    // The old record is removed from the panel and the store only after the new one is complete,
    // so a failure above leaves the edited card in place.
    if (editing) {
      c_.panel.RemoveEntry(old);
      store.Delete(old);
    } else {
      change.Name(BookSession::CardStepName("Add", store, card));
    }
    // Sorted by the names as stored, so the tree and the list agree with them.
    store.InsertWithNames(card, store.Text(card, kLastName), store.Text(card, kFirstName));
    store.set_current(card);
    c_.panel.AddEntry(card);
    // Edits show nothing here; Finish or the next-card path below picks the sheet.
    if (!editing) c_.view.ShowSheet(card);
  }
  // The card is taken before current may be cleared, because the Add / Next walk starts from it.
  const CardRef card = store.current();
  // When no card is visible, current becomes kNoCard, and the check below then finishes with
  // nothing shown.
  if (store.CountVisible() == 0) store.set_current(kNoCard);

  if (!add_next || store.current() == kNoCard) return Finish(d, store.current());
  // Add / Next on a new card clears the form, restores the run's entry date, and keeps the dialog
  // open for the next card.
  if (!editing) {
    ClearCardForm(d);
    d.SetText(kEntryDateControl, c_.state.entry_date);
    d.FocusControl(kLastNameControl);
    return;
  }
  // Add / Next while editing moves to the next visible card after the one just stored.
  CardRef next = store.Next(card);
  while (next != kNoCard && !IsVisible(store.Card(next))) next = store.Next(next);
  if (next != kNoCard) {
    store.set_current(next);
    // A card of the same mode fits this layout and is loaded in place. Otherwise the dialog ends
    // with repeat set, because this form does not match that card's mode.
    if (store.Card(next).mode == mode) {
      ClearCardForm(d);
      FillCardForm(d, store, next);
      d.FocusControl(kLastNameControl);
    } else {
      c_.state.repeat = true;
      d.End(1);
    }
    return;
  }
  // With no visible card after it, the walk goes back from the stored card, which is chosen itself
  // when visible, to the nearest visible one, and the dialog finishes there.
  CardRef back = card;
  while (back != kNoCard && !IsVisible(store.Card(back))) back = store.Prev(back);
  store.set_current(back);
  Finish(d, back);
}

// Shared ending of OK and the last Add / Next: it selects and shows the card when there is one,
// resets the slot, clears repeat, and ends with 1.
void AddCardProc::Finish(Dialog& d, CardRef show) {
  if (show != kNoCard) {
    c_.panel.SelectEntry(EntryText(c_.session.store(), show));
    c_.view.ShowSheet(show);
  }
  c_.view.current_slot = 0;
  c_.state.repeat = false;
  d.End(1);
}

void ModeDialogProc::OnInit(Dialog& d) {
  usa_ = settings_.entry_mode != 0;
  d.SetChecked(kModeUsa, usa_);
  d.SetChecked(kModeInternational, !usa_);
}

// The two boxes act as one choice held in usa_. The settings change only on OK, so Cancel keeps
// the old entry_mode.
void ModeDialogProc::OnCommand(Dialog& d, int id, Notify) {
  if (id == kModeUsa || id == kModeInternational) {
    usa_ = id == kModeUsa;
    d.SetChecked(kModeUsa, usa_);
    d.SetChecked(kModeInternational, !usa_);
  } else if (id == kModeOk) {
    settings_.entry_mode = usa_ ? 1 : 0;
    d.End(1);
  } else if (id == kModeCancel || id == kIdCancel) {
    d.End(0);
  }
}

}  // namespace vantry
