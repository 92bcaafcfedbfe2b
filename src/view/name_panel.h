// The name panel: a modeless dialog beside the binder listing every visible
// card by name, for choosing or typing a name, with Add, Edit and Delete.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "view/card_view.h"

namespace vantry {

inline constexpr int kPanelList = 100;
inline constexpr int kPanelAdd = 102;
inline constexpr int kPanelDelete = 105;
inline constexpr int kPanelEdit = 103;

// The program behind the panel's buttons.
class NamePanelHost {
 public:
  virtual ~NamePanelHost() = default;
  virtual void PanelAdd() = 0;
  virtual void PanelEdit() = 0;
  virtual void PanelDelete() = 0;
  // Closes the note/number popup when it is open (before the panel acts).
  virtual void ClosePopupFirst() {}
};

const DialogTemplate& NamePanelTemplate();

class NamePanel : public DialogProc {
 public:
  NamePanel(Book& book, CardView& view, NamePanelHost& host) : book_(book), view_(view), host_(host) {}

  void Attach(Dialog* dialog) { dialog_ = dialog; }
  Dialog* dialog() const { return dialog_; }

  // Adds the entry of every visible card, in name order (the list is not
  // emptied first); returns how many there are, or -1 without a list.
  int ShowNameList();
  // Empties the list and fills it again.
  void Refill();
  void Reset();
  // Selects the first entry that begins with `text` (any case), or nothing.
  void SelectEntry(std::string_view text);
  // Selects the first entry of the card's last name (see the .cpp).
  void SelectLastName(std::string_view last);
  void AddEntry(CardRef card);
  // Removes the card's own entry: an exact match when there is one.
  void RemoveEntry(CardRef card);

  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  Book& book_;
  CardView& view_;
  NamePanelHost& host_;
  Dialog* dialog_ = nullptr;
  // The entry the last keystroke led to: typing on to the same entry leaves
  // the current card alone (the mouse may have moved it to a namesake).
  int typed_index_ = -2;
};

}  // namespace vantry
