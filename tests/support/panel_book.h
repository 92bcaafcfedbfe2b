// A book with its card view and a name panel kept in memory: what the editor
// and the find dialogs work on, without the desktop program around them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/book.h"
#include "session/book_session.h"
#include "resources/dialog_resources.h"
#include "support/fake_draw.h"
#include "support/memory_dialog.h"
#include "view/card_view.h"
#include "view/name_panel.h"

namespace vantry::testing {

// The panel's buttons count their presses; the program behind them is not here.
struct CountingPanelHost : NamePanelHost {
  void PanelAdd() override { ++adds; }
  void PanelEdit() override { ++edits; }
  void PanelDelete() override { ++deletes; }
  int adds = 0, edits = 0, deletes = 0;
};

class PanelBook {
 public:
  PanelBook() {
    RegisterDialogTemplates();
    panel_dialog.Initialize();  // attaches the panel to its list
  }

  // Adds a card as a loaded book holds it (USA mode unless told) and lists it.
  CardRef AddCard(const std::map<int, std::string>& fields, int mode = 1) {
    const CardRef card = book.store.NewCard();
    for (const auto& [slot, text] : fields) book.store.SetText(card, slot, text);
    if (book.store.Text(card, kFirstName).empty()) book.store.SetText(card, kFirstName, " ");
    book.store.Card(card).mode = static_cast<std::int16_t>(mode);
    MakeCardKey(book.store, card, book.settings.card_key_counter);
    book.store.InsertPlain(card);
    if (book.store.current() == kNoCard) book.store.set_current(card);
    panel.Refill();
    return card;
  }

  CardRef Named(std::string_view last, std::string_view first = " ") const {
    const CardStore& s = book.store;
    for (CardRef c = s.First(); c != kNoCard; c = s.Next(c))
      if (s.Card(c).flags != kFlagDeleted && s.Text(c, kLastName) == last && s.Text(c, kFirstName) == first) return c;
    return kNoCard;
  }
  std::string Field(CardRef card, int slot) const { return std::string(book.store.Text(card, slot)); }

  // The entries of the cards the book shows, in name order.
  std::vector<std::string> VisibleEntries() const {
    std::vector<std::string> out;
    const CardStore& s = book.store;
    for (CardRef c = s.First(); c != kNoCard; c = s.Next(c))
      if (IsVisible(s.Card(c))) out.push_back(EntryText(s, c));
    return out;
  }
  std::vector<std::string> PanelEntries() const { return panel_dialog.Items(kPanelList); }
  std::string PanelSelection() const { return panel_dialog.SelectedItem(kPanelList); }
  std::string CurrentEntry() const {
    return book.store.current() == kNoCard ? std::string() : EntryText(book.store, book.store.current());
  }

  ScriptedHost quiet;
  BookSession session{quiet};
  Book& book = session.book();
  FakeDrawContext dc;
  CardView view{book, dc};
  CountingPanelHost panel_host;
  NamePanel panel{book, view, panel_host};
  MemoryDialog panel_dialog{NamePanelTemplate(), panel};
};

}  // namespace vantry::testing
