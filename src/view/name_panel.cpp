#include "view/name_panel.h"

#include <algorithm>

#include "platform/text.h"
#include "view/name_search.h"

namespace vantry {

const DialogTemplate& NamePanelTemplate() {
  static const DialogTemplate tmpl = {
      "SEL_NAME", "Record Name", "MS Sans Serif", 8, 0, 0, 72, 200,
      {
          {kPanelList, ControlKind::kComboBox, "", 0, 1, 70, 152, kSimpleCombo | kSorted | kVScroll},
          {kPanelAdd, ControlKind::kPushButton, "Add", 13, 153, 39, 13},
          {kPanelDelete, ControlKind::kPushButton, "Delete", 13, 169, 39, 13},
          {kPanelEdit, ControlKind::kPushButton, "Edit", 13, 185, 39, 13},
      }};
  return tmpl;
}

int NamePanel::ShowNameList() {
  if (!dialog_) return -1;
  const CardStore& store = book_.store;
  // The list walk gives the tree's in-order sequence, which is mostly the
  // list's own order too: handed over at once, the list need not search
  // for each entry's place.
  ListEntries entries;
  std::string text;  // (one buffer for every name)
  for (CardRef c : store.List()) {
    if (!IsVisible(store.Card(c))) continue;
    text.clear();
    AppendEntryText(store, c, text);
    entries.Append(text);
  }
  const int shown = static_cast<int>(entries.size());
  dialog_->AddStrings(kPanelList, std::move(entries));
  return shown;
}

void NamePanel::Reset() {
  typed_index_ = -2;  // the indexes of an emptied list mean nothing any more
  if (dialog_) dialog_->ResetContent(kPanelList);
}

void NamePanel::Refill() {
  Reset();
  ShowNameList();
}

void NamePanel::SelectEntry(std::string_view text) {
  if (!dialog_) return;
  dialog_->SetCurSel(kPanelList, dialog_->FindString(kPanelList, text));
}

void NamePanel::SelectLastName(std::string_view last) {
  if (!dialog_) return;
  // The first entry of that last name: the name itself, or it followed by
  // ", " and a first name. A longer last name that merely begins the same
  // way ("SMITH HARDWARE" for "Smith") is another card's entry.
  const int count = dialog_->ItemCount(kPanelList);
  for (int i = std::max(0, dialog_->FindString(kPanelList, last)); i < count; ++i) {
    const std::string entry = dialog_->GetItemText(kPanelList, i);
    if (!EntryBeginsWith(entry, last)) break;
    const std::string_view rest = std::string_view(entry).substr(last.size());
    if (rest.empty() || rest.rfind(", ", 0) == 0) {
      dialog_->SetCurSel(kPanelList, i);
      return;
    }
  }
  SelectEntry(last);  // no entry of exactly that name: the Part's prefix rule
}

void NamePanel::AddEntry(CardRef card) {
  if (dialog_) dialog_->AddString(kPanelList, EntryText(book_.store, card));
}

void NamePanel::RemoveEntry(CardRef card) {
  if (!dialog_) return;
  const std::string entry = EntryText(book_.store, card);
  int index = dialog_->FindStringExact(kPanelList, entry);
  if (index < 0) index = dialog_->FindString(kPanelList, entry);
  if (index >= 0) dialog_->DeleteString(kPanelList, index);
}

void NamePanel::OnInit(Dialog& dialog) {
  dialog_ = &dialog;
  ShowNameList();
  dialog.FocusControl(kPanelList);
}

void NamePanel::OnCommand(Dialog& dialog, int id, Notify code) {
  CardStore& store = book_.store;
  switch (id) {
    case kPanelList:
      if (code == Notify::kSelChange) {
        host_.ClosePopupFirst();
        typed_index_ = -2;  // a name chosen from the list ends the typing
        const int index = dialog.GetCurSel(kPanelList);
        if (index >= 0) {
          FindCardByEntry(store, dialog.GetItemText(kPanelList, index));
          view_.current_slot = 0;
        }
        view_.ShowSheet(store.current());
      } else if (code == Notify::kDoubleClick) {
        host_.ClosePopupFirst();
        host_.PanelEdit();
      } else if (code == Notify::kEditUpdate) {
        host_.ClosePopupFirst();
        if (store.root() == kNoCard) return;
        std::string typed = dialog.GetText(kPanelList);
        typed = CutChars(typed, 127);
        const int index = dialog.FindString(kPanelList, typed);
        if (index >= 0 && index != typed_index_) {
          FindCardByEntry(store, dialog.GetItemText(kPanelList, index));
          typed_index_ = index;
          view_.current_slot = 0;
        }
        view_.ShowSheet(store.current());
      }
      break;
    case kPanelAdd:
      host_.ClosePopupFirst();
      host_.PanelAdd();
      break;
    case kPanelEdit:
      host_.ClosePopupFirst();
      host_.PanelEdit();
      break;
    case kPanelDelete:
      host_.ClosePopupFirst();
      host_.PanelDelete();
      break;
    default:
      break;
  }
}

}  // namespace vantry
