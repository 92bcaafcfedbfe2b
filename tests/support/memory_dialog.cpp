/*
 * Implements the in-memory dialog. The constructor copies each template control into a map keyed
 * by id and gives each control a radio group number; the Dialog methods then read and change that
 * map much as desktop controls would. The user actions (Click, Type, Choose, DoubleClick) first go
 * through UserCanReach, which fails the running gtest unless the control exists, is enabled and
 * shown, and the dialog has not ended. They then change the control's state and report to the
 * procedure through OnCommand. Across inserts and deletions, cursel keeps pointing at the same
 * entry, or is -1 for no selection.
 */
#include "support/memory_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantry::testing {

MemoryDialog::MemoryDialog(const DialogTemplate& tmpl, DialogProc& proc) : tmpl_(tmpl), proc_(proc) {
  // The counter rises at each kGroupStart, so every control from one start up to the next shares a
  // number. A check box among radios gets the number too, but only radio buttons are compared by
  // it.
  int group = 0;
  for (const ControlTemplate& t : tmpl.controls) {
    if (t.style & kGroupStart) ++group;
    // Labels share the id -1; the first one answers for them, as on the desktop.
    Control c;
    c.kind = t.kind;
    c.style = t.style;
    c.group = group;
    c.text = t.text;
    controls_.emplace(t.id, std::move(c));
  }
}

MemoryDialog::Control* MemoryDialog::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const MemoryDialog::Control* MemoryDialog::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

bool MemoryDialog::HasEditField(const Control& c) {
  if (c.kind == ControlKind::kEdit) return true;
  // A combo box has an edit field only with the simple or drop-down style; a drop-down list
  // answers with its selected entry instead.
  return c.kind == ControlKind::kComboBox && (c.style & (kSimpleCombo | kDropDown)) != 0;
}

std::string MemoryDialog::GetText(int id) const {
  const Control* c = Find(id);
  if (!c) return {};
  switch (c->kind) {
    case ControlKind::kEdit:
      // The stored text holds "\n" alone, so "a\nb" is returned as "a\r\nb".
      if (c->style & kMultiline) {
        std::string crlf;  // the edit control's own line ends
        for (char ch : c->text) {
          if (ch == '\n') crlf += '\r';
          crlf += ch;
        }
        return crlf;
      }
      return c->text;
    case ControlKind::kComboBox:
      if (HasEditField(*c)) return c->text;
      return GetItemText(id, c->cursel);
    case ControlKind::kListBox:
      // A list box has no text of its own; its content is read through the item calls.
      return {};
    default:
      return c->text;
  }
}

std::vector<std::string> MemoryDialog::GetLines(int id) const {
  const Control* c = Find(id);
  if (!c) return {};
  if (c->kind != ControlKind::kEdit || !(c->style & kMultiline)) return {GetText(id)};
  // No wrapping here: a line is what lies between line breaks.
  std::vector<std::string> lines;
  std::string_view rest = c->text;
  // Each pass cuts off one line and its break. "one\n\ntwo" gives "one", "", "two"; text with no
  // break, even empty text, gives a single line.
  for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
    lines.emplace_back(rest.substr(0, nl));
  lines.emplace_back(rest);
  return lines;
}

void MemoryDialog::SetText(int id, std::string_view text) {
  Control* c = Find(id);
  if (!c) return;
  // A list box or a combo without an edit field ignores the call, because its text comes from its
  // selection.
  if (c->kind == ControlKind::kListBox || (c->kind == ControlKind::kComboBox && !HasEditField(*c))) return;
  c->text = text;
  // A multi-line field keeps its lines apart by "\n" alone and gives "\r\n" back.
  if (c->kind == ControlKind::kEdit && (c->style & kMultiline)) std::erase(c->text, '\r');
}

bool MemoryDialog::IsChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked;
}

void MemoryDialog::SetChecked(int id, bool checked) {
  Control* c = Find(id);
  if (!c || (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kRadioButton)) return;
  // Unchecking may leave a group with nothing checked, as the program expects.
  if (checked && c->kind == ControlKind::kRadioButton)
    for (auto& [other_id, other] : controls_)
      if (other.kind == ControlKind::kRadioButton && other.group == c->group) other.checked = false;
  c->checked = checked;
}

void MemoryDialog::EnableControl(int id, bool enabled) {
  if (Control* c = Find(id)) c->enabled = enabled;
}

void MemoryDialog::FocusControl(int id) {
  if (Find(id)) focus_ = id;
}

int MemoryDialog::AddString(int id, std::string_view text) {
  Control* c = Find(id);
  if (!c) return -1;
  auto at = c->items.end();
  // upper_bound puts the new entry after any entries that compare equal to it, so those keep the
  // order they were added in.
  if (c->style & kSorted)
    at = std::upper_bound(c->items.begin(), c->items.end(), text,
                          [](std::string_view a, const std::string& b) { return CompareListEntries(a, b) < 0; });
  const int index = static_cast<int>(at - c->items.begin());
  c->items.insert(at, std::string(text));
  // A selection at or after the insertion point moves down one, so it stays on its entry; -1 is
  // never moved, since the index is at least 0.
  if (c->cursel >= index) ++c->cursel;
  return index;
}

int MemoryDialog::InsertString(int id, int index, std::string_view text) {
  Control* c = Find(id);
  if (!c) return -1;
  // An out-of-range index, -1 included, appends at the end.
  if (index < 0 || index > static_cast<int>(c->items.size())) index = static_cast<int>(c->items.size());
  c->items.insert(c->items.begin() + index, std::string(text));
  if (c->cursel >= index) ++c->cursel;
  return index;
}

int MemoryDialog::FindString(int id, std::string_view prefix) const {
  const Control* c = Find(id);
  if (!c) return -1;
  for (std::size_t i = 0; i < c->items.size(); ++i)
    if (EntryBeginsWith(c->items[i], prefix)) return static_cast<int>(i);
  return -1;
}

int MemoryDialog::FindStringExact(int id, std::string_view text) const {
  const Control* c = Find(id);
  if (!c) return -1;
  // std::find compares with ==, so this match is exact and case-sensitive, unlike the prefix
  // search above.
  const auto it = std::find(c->items.begin(), c->items.end(), text);
  return it == c->items.end() ? -1 : static_cast<int>(it - c->items.begin());
}

void MemoryDialog::SetCurSel(int id, int index) {
  Control* c = Find(id);
  if (!c) return;
  // Any out-of-range index clears the selection, e.g. 99 in a list of four gives -1.
  c->cursel = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
}

int MemoryDialog::GetCurSel(int id) const {
  const Control* c = Find(id);
  return c ? c->cursel : -1;
}

std::string MemoryDialog::GetItemText(int id, int index) const {
  const Control* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<std::size_t>(index)];
}

void MemoryDialog::DeleteString(int id, int index) {
  Control* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->items.erase(c->items.begin() + index);
  // Deleting the selected entry clears the selection, and deleting one before it shifts it up by
  // one.
  if (c->cursel == index) c->cursel = -1;
  else if (c->cursel > index) --c->cursel;
}

void MemoryDialog::ResetContent(int id) {
  Control* c = Find(id);
  if (!c) return;
  c->items.clear();
  c->cursel = -1;
}

int MemoryDialog::ItemCount(int id) const {
  const Control* c = Find(id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

void MemoryDialog::End(int result) {
  ended_ = true;
  result_ = result;
}

// The check mark changes before the procedure runs, so the procedure already reads the new state.
// Codes other than kClicked are only passed on.
void MemoryDialog::Command(int id, Notify code) {
  if (const Control* c = Find(id); c && code == Notify::kClicked) {
    if (c->kind == ControlKind::kCheckBox) SetChecked(id, !c->checked);
    else if (c->kind == ControlKind::kRadioButton) SetChecked(id, true);
  }
  proc_.OnCommand(*this, id, code);
}

bool MemoryDialog::IsEnabled(int id) const {
  const Control* c = Find(id);
  return c && c->enabled;
}

std::vector<std::string> MemoryDialog::Items(int id) const {
  const Control* c = Find(id);
  return c ? c->items : std::vector<std::string>{};
}

// Only the first problem is reported, checked in this order: the dialog has ended, the control is
// disabled, the control is hidden.
bool MemoryDialog::UserCanReach(int id, const char* action) const {
  const Control* c = Find(id);
  if (!c) {
    ADD_FAILURE() << tmpl_.name << ": no control " << id << " to " << action;
    return false;
  }
  if (ended_) ADD_FAILURE() << tmpl_.name << ": " << action << " " << id << " after the dialog ended";
  else if (!c->enabled) ADD_FAILURE() << tmpl_.name << ": control " << id << " is disabled";
  else if (c->style & kHidden) ADD_FAILURE() << tmpl_.name << ": control " << id << " is hidden";
  else return true;
  return false;
}

void MemoryDialog::Click(int id) {
  if (UserCanReach(id, "click")) Command(id, Notify::kClicked);
}

void MemoryDialog::Type(int id, std::string_view text) {
  if (!UserCanReach(id, "type into")) return;
  // UserCanReach has already confirmed the control exists, so Find returns a control here.
  Control& c = *Find(id);
  if (!HasEditField(c) || (c.style & kReadOnly)) {
    ADD_FAILURE() << tmpl_.name << ": control " << id << " takes no typing";
    return;
  }
  // Typing takes the focus and replaces the whole text; a combo box then gets kEditUpdate as a
  // second notification.
  focus_ = id;
  SetText(id, text);
  proc_.OnCommand(*this, id, Notify::kEditChange);
  if (c.kind == ControlKind::kComboBox) proc_.OnCommand(*this, id, Notify::kEditUpdate);
}

void MemoryDialog::Choose(int id, int index) {
  if (!UserCanReach(id, "choose in")) return;
  Control& c = *Find(id);
  if (index < 0 || index >= static_cast<int>(c.items.size())) {
    ADD_FAILURE() << tmpl_.name << ": control " << id << " has no entry " << index;
    return;
  }
  c.cursel = index;
  // An editable combo copies the chosen entry into its edit field, so GetText returns that entry.
  if (HasEditField(c)) c.text = c.items[static_cast<std::size_t>(index)];
  proc_.OnCommand(*this, id, Notify::kSelChange);
}

void MemoryDialog::Choose(int id, std::string_view entry) {
  // An entry that is not found fails the test, and the procedure hears nothing.
  const int index = FindStringExact(id, entry);
  if (index < 0) {
    ADD_FAILURE() << tmpl_.name << ": control " << id << " has no entry \"" << entry << "\"";
    return;
  }
  Choose(id, index);
}

void MemoryDialog::DoubleClick(int id, int index) {
  Choose(id, index);
  // The selection change may already have ended the dialog, in which case no double-click
  // notification follows.
  if (!ended_) proc_.OnCommand(*this, id, Notify::kDoubleClick);
}

}  // namespace vantry::testing
