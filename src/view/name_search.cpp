/*
 * Maps a name panel entry back to a card by walking down the card tree, which is ordered by last
 * name and then first name. A search that finds a visible match steps back through list
 * predecessors to the first equal visible card and makes it current. The name searches clear the
 * current card when nothing matches; the initial search leaves it alone. FindCardByEntry reads
 * "Last, First" as two names, and reads an entry without ", " as a last name with the placeholder
 * first name.
 */
#include "view/name_search.h"

#include "platform/text.h"

namespace vantry {
namespace {

// Walks back over equal, visible predecessors so that the first of them is found.
CardRef FirstOfEquals(CardStore& store, CardRef card, bool (*same)(CardStore&, CardRef, CardRef)) {
  // Stops at the first predecessor that differs or is hidden, so a hidden equal card ends the walk
  // even when a visible equal lies before it.
  for (CardRef prev = store.Prev(card); prev != kNoCard && same(store, prev, card) && IsVisible(store.Card(prev));
       prev = store.Prev(card))
    card = prev;
  return card;
}

bool SameNames(CardStore& store, CardRef a, CardRef b) {
  return lstrcmp(store.Text(a, kLastName), store.Text(b, kLastName)) == 0 &&
         lstrcmp(store.Text(a, kFirstName), store.Text(b, kFirstName)) == 0;
}

bool SameLastAndPlaceholder(CardStore& store, CardRef a, CardRef b) {
  return lstrcmp(store.Text(a, kLastName), store.Text(b, kLastName)) == 0 &&
         store.Text(a, kFirstName).substr(0, 1) == " ";
}

// Signed, so bytes above 127 compare below ' ' at the descent below; an empty first name gives 0,
// which also sorts before the space.
signed char FirstChar(std::string_view s) { return s.empty() ? 0 : static_cast<signed char>(s[0]); }

}  // namespace

CardRef FindCardByNames(CardStore& store, std::string_view last, std::string_view first) {
  CardRef node = store.root();
  while (node != kNoCard) {
    const int c_last = lstrcmp(last, store.Text(node, kLastName));
    const int c_first = c_last == 0 ? lstrcmp(first, store.Text(node, kFirstName)) : 0;
    // An equal but hidden node does not end the search: c_first is 0, so the descent goes right
    // and looks for a visible equal there.
    if (c_last == 0 && c_first == 0 && IsVisible(store.Card(node))) {
      node = FirstOfEquals(store, node, SameNames);
      store.set_current(node);
      return node;
    }
    node = (c_last < 0 || (c_last == 0 && c_first < 0)) ? store.Card(node).left : store.Card(node).right;
  }
  // No visible match clears the current card as well as returning kNoCard.
  store.set_current(kNoCard);
  return kNoCard;
}

CardRef FindCardByLastName(CardStore& store, std::string_view last) {
  CardRef node = store.root();
  while (node != kNoCard) {
    const int c_last = lstrcmp(last, store.Text(node, kLastName));
    const signed char node_first = FirstChar(store.Text(node, kFirstName));
    if (c_last == 0 && node_first == ' ' && IsVisible(store.Card(node))) {
      node = FirstOfEquals(store, node, SameLastAndPlaceholder);
      store.set_current(node);
      return node;
    }
    // The wanted first name counts as a single space. A node whose first name starts above ' ',
    // such as "Smith, Jane" with 'J', lies after it, so the search goes left.
    node = (c_last < 0 || (c_last == 0 && ' ' < node_first)) ? store.Card(node).left : store.Card(node).right;
  }
  store.set_current(kNoCard);
  return kNoCard;
}

CardRef FindCardByInitial(CardStore& store, char ch) {
  // By base letter, as the names are ordered: "de Vries" and "Łukasz"'s
  // neighbours file under their letters whatever their case and accents.
  const auto starts = [&](CardRef c) { return CompareInitial(store.Text(c, kLastName), ch) == 0; };
  CardRef node = store.root();
  while (node != kNoCard) {
    const int order = CompareInitial(store.Text(node, kLastName), ch);
    if (order == 0) {
      while (store.Prev(node) != kNoCard && starts(store.Prev(node))) node = store.Prev(node);
      while (!IsVisible(store.Card(node)) && store.Next(node) != kNoCard && starts(store.Next(node)))
        node = store.Next(node);
      if (IsVisible(store.Card(node))) store.set_current(node);
      return store.current();
    }
    // A positive order means the node's last name sorts after the letter, so the match can only be
    // on the left.
    node = order > 0 ? store.Card(node).left : store.Card(node).right;
  }
  return store.current();
}

CardRef FindCardByEntry(CardStore& store, std::string_view entry) {
  // Splits at the first ", ", so "Smith, J" searches last "Smith" and first "J"; any later ", "
  // stays part of the first name.
  const std::size_t comma = entry.find(", ");
  if (comma == std::string_view::npos) return FindCardByLastName(store, entry);
  return FindCardByNames(store, entry.substr(0, comma), entry.substr(comma + 2));
}

}  // namespace vantry
