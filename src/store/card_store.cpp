#include "store/card_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <random>
#include <cstring>
#include <new>
#include <vector>

#include "platform/text.h"

namespace vantry {
namespace {

int CompareNames(std::string_view last_a, std::string_view first_a, std::string_view last_b,
                 std::string_view first_b) {
  const int c = lstrcmp(last_a, last_b);
  return c != 0 ? c : lstrcmp(first_a, first_b);
}

// Slots a merging insertion copies into the existing card, in this order.
constexpr int kMergedSlots[] = {kTitle,     kIdNumber, kHomePhone, kWorkPhone, kFax,   kCellPhone,
                                kAddress1,  kAddress2, kCity,      kState,     kZip,   kBirthDay,
                                kEntryDate, kEmail,    kFlags,     kNote};

}  // namespace

CardStore::CardStore(Host& host, int max_blocks) : arena_(host, max_blocks) {}

CardRef CardStore::NewCard() {
  const CardRef card = arena_.Allocate(static_cast<int>(sizeof(CardRecord)));
  if (card != kNoCard) new (arena_.Resolve(card)) CardRecord{};  // zeros, as the block already holds
  return card;
}

bool CardStore::SetText(CardRef card, int slot, std::string_view text) {
  if (text.size() > kMaxText) {
    // The editor's note counts a terminating zero; losing only that is no cut.
    if (text.substr(kMaxText).find_first_not_of('\0') != std::string_view::npos)
      cuts_.push_back({card, slot, text.size()});
    text = CutBytes(text, kMaxText);
  }
  if (text.empty()) {
    Card(card).len[slot] = 0;
    Card(card).text[slot] = kNoRef;
    return true;
  }
  const ArenaRef ref = arena_.Allocate(static_cast<int>(text.size()) + 1);
  if (ref == kNoRef) return false;
  char* dst = arena_.Resolve(ref);
  std::memcpy(dst, text.data(), text.size());
  dst[text.size()] = '\0';
  CardRecord& rec = Card(card);
  rec.text[slot] = ref;
  rec.len[slot] = static_cast<std::int16_t>(text.size());
  return true;
}

void CardStore::InsertPlain(CardRef card) {
  Insert(card, Text(card, kLastName), Text(card, kFirstName), Mode::kPlain);
}

bool CardStore::InsertMerging(CardRef card) {
  return Insert(card, Text(card, kLastName), Text(card, kFirstName), Mode::kMerging);
}

void CardStore::InsertWithNames(CardRef card, std::string_view last_name, std::string_view first_name) {
  Card(card).left = kNoCard;
  Card(card).right = kNoCard;
  Insert(card, last_name, first_name, Mode::kPlain);
}

bool CardStore::OrderedLess::operator()(const Ordered& a, const Ordered& b) const {
  auto names = [this](const Ordered& o) {
    return o.card == kNoCard ? std::pair(o.last, o.first)
                             : std::pair(store->Text(o.card, kLastName), store->Text(o.card, kFirstName));
  };
  const auto [last_a, first_a] = names(a);
  const auto [last_b, first_b] = names(b);
  const int c = CompareNames(last_a, first_a, last_b, first_b);
  return c != 0 ? c < 0 : a.seq < b.seq;
}

bool CardStore::Insert(CardRef card, std::string_view last, std::string_view first, Mode mode) {
  CardRecord& rec = Card(card);
  // The index holds a card by its own names; a card sorted by others (an
  // editor may do so) is looked up by those, and stored with them in mind
  // only when they are its own.
  const bool own_names = last == Text(card, kLastName) && first == Text(card, kFirstName);
  if (root_ == kNoCard) {
    Touch(card, true);
    root_ = first_ = last_ = card;
    rec.next = rec.prev = kNoCard;
    list_.assign(1, card);
    list_known_ = true;
    tree_size_ = 1;
    order_.clear();
    indexing_ = false;
    indexable_ = own_names;
    return false;
  }
  // The first name is looked up only when the last names tie.
  auto compare = [&](CardRef n) {
    const int c = lstrcmp(last, Text(n, kLastName));
    return c != 0 ? c : lstrcmp(first, Text(n, kFirstName));
  };

  CardRef predecessor = kNoCard;  // the card before it in the list
  CardRef successor = kNoCard;    // the card after it
  CardRef parent = kNoCard;
  bool as_left = false;
  indexable_ = indexable_ && own_names;
  const bool indexed = indexing_ && indexable_ && order_.size() == tree_size_;
  auto after = order_.end();  // where the card goes in the index: after every equal name
  bool descend = false;
  // A card at or after the end of the list always ends up as the last card's
  // right child, one strictly before the start as the first card's left
  // child; those take no look-up. (A merging insertion only takes the first
  // path for a strictly later name: an equal name merges.)
  const int vs_last = compare(last_);
  if (vs_last > 0 || (vs_last == 0 && mode == Mode::kPlain)) {
    parent = predecessor = last_;
  } else if (compare(first_) < 0) {
    parent = successor = first_;
    as_left = true;
    after = order_.begin();
  } else if (!indexed) {
    descend = true;
  } else {
    after = order_.upper_bound(Ordered{kNoCard, std::numeric_limits<std::uint32_t>::max(), last, first});
    // A merging insertion folds a card into the first card of equal names
    // the descent meets, which the descent alone can tell.
    descend = mode == Mode::kMerging && after != order_.begin() && compare(std::prev(after)->card) == 0;
  }

  if (parent != kNoCard) {
    // One of the ends, found above.
  } else if (!descend) {
    predecessor = after == order_.begin() ? kNoCard : std::prev(after)->card;
    successor = after == order_.end() ? kNoCard : after->card;
    if (predecessor != kNoCard && Card(predecessor).right == kNoCard) {
      parent = predecessor;
    } else {
      parent = successor;
      as_left = true;
    }
  } else {
    CardRef n = root_;
    std::size_t steps = 0;
    while (n != kNoCard) {
      ++steps;
      const int c = compare(n);
      // A deleted card with the same names (an edited card's old record, an
      // undone addition) takes nothing: what merged into it would be lost.
      if (c == 0 && mode == Mode::kMerging && (Card(n).flags & kFlagDeleted) == 0) {
        MergeInto(n, card);
        return true;
      }
      parent = n;
      if (c < 0) {
        successor = n;
        as_left = true;
        n = Card(n).left;
      } else {
        predecessor = n;
        as_left = false;
        n = Card(n).right;
      }
    }
    // A descent far longer than a balanced tree's: from now on the index
    // finds the neighbours.
    if (!indexing_ && indexable_ && steps > 64 && steps > 4 * static_cast<std::size_t>(std::bit_width(tree_size_)))
      indexing_ = true;
  }

  Touch(card, true);
  if (as_left) Card(parent).left = card;
  else Card(parent).right = card;
  rec.next = successor;
  rec.prev = predecessor;
  // A card at the end (a book read or typed in order) keeps the list known.
  if (successor == kNoCard && list_known_) list_.push_back(card);
  else list_known_ = false;
  if (successor != kNoCard) Card(successor).prev = card;
  else last_ = card;
  if (predecessor != kNoCard) Card(predecessor).next = card;
  else first_ = card;
  ++tree_size_;
  if (indexed) order_.emplace_hint(after, Ordered{card, next_seq_++, {}, {}});
  else if (indexing_ && indexable_) BuildIndex();
  return false;
}

// The tree that inserting cards one by one builds is determined by two
// orders: the list order (names, then arrival for equal names) and the
// arrival order, as in a Cartesian tree: a card is the parent of every card
// that arrived later and lies between it and its nearest earlier neighbours
// in list order. New cards falling between the same two cards of the book
// (a gap) form such a tree of their own, which hangs where the first of
// them would have been attached: as the right child of the card before the
// gap when that has none, else as the left child of the card after it.
void CardStore::InsertPlainAll(std::span<const CardRef> cards, std::span<const std::uint32_t> likely) {
  // Against a large book a few cards are cheaper to insert one by one: the
  // gaps are found by walking the book's list. So is a book with a card
  // sorted by names not its own (an editor may insert so), whose list the
  // descent need not follow.
  if (cards.size() < 2 || tree_size_ > 8 * cards.size() || !indexable_) {
    for (CardRef card : cards) InsertPlain(card);
    return;
  }
  auto last_of = [&](std::uint32_t i) { return Text(cards[i], kLastName); };
  auto first_of = [&](std::uint32_t i) { return Text(cards[i], kFirstName); };
  // The new cards by name, equal names in arrival order (their order in
  // `cards`): the order the caller expects when it proves right, which
  // takes one comparison a card, else sorted.
  std::vector<std::uint32_t> order;
  if (!OrderFrom(cards, likely, order)) order = SortedByName(cards);

  for (CardRef card : cards) Touch(card, true);
  if (root_ == kNoCard) {
    order_.clear();
    indexing_ = false;
    indexable_ = true;
  }
  // The book's cards and the new ones merged into one list; equal names
  // keep the book's first (they arrived earlier).
  std::vector<CardRef> merged;
  merged.reserve(tree_size_ + cards.size());
  std::size_t deepest = 0;
  std::vector<std::uint32_t> spine;  // the gap tree's right spine, by arrival
  std::vector<std::uint32_t> depth;  // of each card of the gap, counting its left ancestors
  std::size_t k = 0;
  CardRef before = kNoCard;  // the book's card before the current gap
  auto build_gap = [&](CardRef after) {
    // The new cards up to the book's card `after` (kNoCard: to the end).
    const std::size_t start = k;
    if (after == kNoCard) k = order.size();
    while (k < order.size() &&
           CompareNames(last_of(order[k]), first_of(order[k]), Text(after, kLastName), Text(after, kFirstName)) < 0)
      ++k;
    if (k == start) return;
    // The Cartesian tree of order[start, k) by arrival, with a stack. A
    // card's ancestors on its left are the stack under it once it is
    // pushed; those on its right are found the same way from the other end.
    spine.clear();
    depth.resize(k - start);
    for (std::size_t at = start; at < k; ++at) {
      const CardRef card = cards[order[at]];
      Card(card).right = kNoCard;
      CardRef popped = kNoCard;
      while (!spine.empty() && spine.back() > order[at]) {
        popped = cards[spine.back()];
        spine.pop_back();
      }
      Card(card).left = popped;
      if (!spine.empty()) Card(cards[spine.back()]).right = card;
      spine.push_back(order[at]);
      depth[at - start] = static_cast<std::uint32_t>(spine.size());
      merged.push_back(card);
    }
    const CardRef top = cards[spine.front()];
    spine.clear();
    for (std::size_t at = k; at-- > start;) {
      while (!spine.empty() && spine.back() > order[at]) spine.pop_back();
      deepest = std::max<std::size_t>(deepest, depth[at - start] + spine.size());
      spine.push_back(order[at]);
    }
    if (before != kNoCard && Card(before).right == kNoCard) Card(before).right = top;
    else if (after != kNoCard) Card(after).left = top;
    else root_ = top;  // the book had no card
  };
  for (CardRef c : List()) {
    build_gap(c);
    merged.push_back(c);
    before = c;
  }
  build_gap(kNoCard);

  // The list, in merged order.
  for (std::size_t i = 0; i < merged.size(); ++i) {
    Card(merged[i]).prev = i > 0 ? merged[i - 1] : kNoCard;
    Card(merged[i]).next = i + 1 < merged.size() ? merged[i + 1] : kNoCard;
  }
  first_ = merged.front();
  last_ = merged.back();
  list_ = std::move(merged);
  list_known_ = true;
  tree_size_ += cards.size();
  // (Every card here is sorted by its own names, so the index may serve.)
  if (!indexing_ && deepest > 64 && deepest > 4 * static_cast<std::size_t>(std::bit_width(tree_size_))) indexing_ = true;
  if (indexing_) BuildIndex();
}

bool CardStore::OrderFrom(std::span<const CardRef> cards, std::span<const std::uint32_t> likely,
                          std::vector<std::uint32_t>& order) const {
  if (likely.size() != cards.size()) return false;
  std::vector<bool> seen(cards.size());
  order.assign(likely.begin(), likely.end());
  std::size_t run = 0;  // where the current run of equal names began
  std::string_view last, first;  // the names of the card before
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::uint32_t i = order[at];
    if (i >= cards.size() || seen[i]) return false;
    seen[i] = true;
    const std::string_view previous_last = last, previous_first = first;
    last = Text(cards[i], kLastName);
    first = Text(cards[i], kFirstName);
    if (at == 0) continue;
    const int c = CompareNames(previous_last, previous_first, last, first);
    if (c > 0) return false;
    if (c < 0) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(run), order.begin() + static_cast<std::ptrdiff_t>(at));
      run = at;
    }
  }
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(run), order.end());
  return true;
}

std::vector<std::uint32_t> CardStore::SortedByName(std::span<const CardRef> cards) const {
  // The prefixes of the last names are sorted themselves, each knowing its
  // card: the merges then read memory in order, and look a name up only
  // when its prefix cannot tell.
  std::vector<NamePrefix> prefixes;
  prefixes.reserve(cards.size());
  std::size_t partial = 0, name_bytes = 0;  // prefixes that hold less than their name, and its bytes
  for (CardRef card : cards) {
    const std::string_view last = Text(card, kLastName);
    prefixes.push_back(NamePrefixOf(last));
    prefixes.back().at = static_cast<std::uint32_t>(prefixes.size() - 1);
    if (!prefixes.back().complete) ++partial;
    name_bytes += last.size() + Text(card, kFirstName).size();
  }
  // Stable: equal names stay in arrival order. `names(at)` gives the last
  // and first name of the card at `at`.
  auto sort_by = [&](auto names) {
    std::stable_sort(prefixes.begin(), prefixes.end(), [&](const NamePrefix& a, const NamePrefix& b) {
      if (const int by_prefix = ComparePrefixes(a, b)) return by_prefix < 0;
      const auto [last_a, first_a] = names(a.at);
      const auto [last_b, first_b] = names(b.at);
      return CompareNames(last_a, first_a, last_b, first_b) < 0;
    });
  };
  using Names = std::pair<std::string_view, std::string_view>;
  if (partial <= cards.size() / 16) {
    // Names the prefixes cannot tell apart are few: looked up in the cards.
    sort_by([&](std::uint32_t at) { return Names{Text(cards[at], kLastName), Text(cards[at], kFirstName)}; });
  } else {
    // Many (names in scripts beyond the tables): the names are first copied
    // into one compact buffer, which the comparisons then read.
    std::string buffer;
    buffer.reserve(name_bytes);
    std::vector<std::array<std::uint32_t, 3>> at;  // where each card's last name starts, its first name, its end
    at.reserve(cards.size());
    for (CardRef card : cards) {
      const std::uint32_t start = static_cast<std::uint32_t>(buffer.size());
      buffer.append(Text(card, kLastName));
      const std::uint32_t middle = static_cast<std::uint32_t>(buffer.size());
      buffer.append(Text(card, kFirstName));
      at.push_back({start, middle, static_cast<std::uint32_t>(buffer.size())});
    }
    const std::string_view all(buffer);
    sort_by([&](std::uint32_t i) {
      const auto& [start, middle, end] = at[i];
      return Names{all.substr(start, middle - start), all.substr(middle, end - middle)};
    });
  }
  std::vector<std::uint32_t> order(prefixes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = prefixes[i].at;
  return order;
}

void CardStore::BuildIndex() {
  // The list is in order: each card goes at the end.
  order_.clear();
  for (CardRef c : List()) order_.emplace_hint(order_.end(), Ordered{c, next_seq_++, {}, {}});
}

void CardStore::MergeInto(CardRef target, CardRef source) {
  Touch(target, false);
  CardRecord& to = Card(target);
  const CardRecord& from = Card(source);
  for (int slot : kMergedSlots) {
    if (from.len[slot] > 0) {
      to.len[slot] = from.len[slot];
      to.text[slot] = from.text[slot];
    }
  }
}

CardRef CardStore::FirstVisibleFrom(CardRef card) const {
  while (card != kNoCard && !IsVisible(Card(card))) card = Next(card);
  return card;
}

const std::vector<CardRef>& CardStore::List() const {
  if (!list_known_) {
    list_.clear();
    for (CardRef c = first_; c != kNoCard; c = Next(c)) list_.push_back(c);
    list_known_ = true;
  }
  return list_;
}

int CardStore::CountVisible() const {
  int n = 0;
  for (CardRef c : List())
    if (IsVisible(Card(c))) ++n;
  return n;
}

int CardStore::CountAll() const { return static_cast<int>(List().size()); }

int CardStore::Depth() const {
  int deepest = 0;
  std::vector<std::pair<CardRef, int>> stack;
  if (root_ != kNoCard) stack.push_back({root_, 1});
  while (!stack.empty()) {
    const auto [card, depth] = stack.back();
    stack.pop_back();
    if (depth > deepest) deepest = depth;
    if (Card(card).left != kNoCard) stack.push_back({Card(card).left, depth + 1});
    if (Card(card).right != kNoCard) stack.push_back({Card(card).right, depth + 1});
  }
  return deepest;
}

void CardStore::Delete(CardRef card) {
  Touch(card, false);
  Card(card).flags = kFlagDeleted;
}

void CardStore::ShowAll() {
  for (CardRef c : List()) Card(c).flags &= static_cast<std::uint16_t>(~kFlagHidden);
}

CardContent CardStore::Content(CardRef card) const {
  const CardRecord& rec = Card(card);
  CardContent content;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    content.len[static_cast<std::size_t>(slot)] = rec.len[slot];
    content.text[static_cast<std::size_t>(slot)] = rec.text[slot];
  }
  content.mode = rec.mode;
  content.deleted = (rec.flags & kFlagDeleted) != 0;
  return content;
}

void CardStore::SetContent(CardRef card, const CardContent& content) {
  CardRecord& rec = Card(card);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    rec.len[slot] = content.len[static_cast<std::size_t>(slot)];
    rec.text[slot] = content.text[static_cast<std::size_t>(slot)];
  }
  rec.mode = content.mode;
  rec.flags = content.deleted ? kFlagDeleted : 0;
}

bool CardStore::SameContent(const CardContent& a, const CardContent& b) const {
  if (a.mode != b.mode || a.deleted != b.deleted || a.len != b.len) return false;
  for (std::size_t slot = 0; slot < a.len.size(); ++slot) {
    if (a.len[slot] <= 0 || a.text[slot] == b.text[slot]) continue;
    if (std::memcmp(arena_.Resolve(a.text[slot]), arena_.Resolve(b.text[slot]),
                    static_cast<std::size_t>(a.len[slot])) != 0)
      return false;
  }
  return true;
}

void CardStore::Touch(CardRef card, bool added) {
  if (!recording_) return;
  if (added) {
    recording_->changes.added.push_back(card);
    return;
  }
  if (!recording_->seen.insert(card).second) return;
  recording_->changes.touched.push_back({card, Content(card), {}});
}

void CardStore::StartRecording() { recording_.emplace(); }

CardChanges CardStore::StopRecording() {
  if (!recording_) return {};
  CardChanges changes = std::move(recording_->changes);
  recording_.reset();
  std::size_t kept = 0;
  for (CardChanges::Touched& t : changes.touched) {
    t.after = Content(t.card);
    if (SameContent(t.before, t.after)) continue;
    if (!t.before.deleted && t.after.deleted) ++changes.deleted;
    else ++changes.changed;
    changes.touched[kept++] = t;
  }
  changes.touched.resize(kept);
  return changes;
}

// A card inserted and then merged into by the same change is in both
// lists: its texts follow `touched`, its presence `added`, in this order.
void CardStore::Undo(const CardChanges& changes) {
  for (auto t = changes.touched.rbegin(); t != changes.touched.rend(); ++t) SetContent(t->card, t->before);
  for (CardRef card : changes.added) Card(card).flags = kFlagDeleted;
}

void CardStore::Redo(const CardChanges& changes) {
  for (CardRef card : changes.added) Card(card).flags = 0;
  for (const CardChanges::Touched& t : changes.touched) SetContent(t.card, t.after);
}

void CardStore::Clear() {
  recording_.reset();
  order_.clear();
  tree_size_ = 0;
  indexing_ = false;
  indexable_ = true;
  arena_.ReleaseAll();
  cuts_.clear();
  list_.clear();
  list_known_ = true;
  root_ = current_ = first_ = last_ = kNoCard;
}

std::string EntryText(const CardStore& store, CardRef card) {
  std::string text;
  AppendEntryText(store, card, text);
  return text;
}

void AppendEntryText(const CardStore& store, CardRef card, std::string& out) {
  out.append(store.Text(card, kLastName));
  const std::string_view first = store.Text(card, kFirstName);
  if (first != " ") out.append(", ").append(first);
}

std::string NewUid() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::uint64_t high = random(), low = random();
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFF),
                static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

bool EnsureUid(CardStore& store, CardRef card) {
  return store.Card(card).len[kUidSlot] > 0 || store.SetText(card, kUidSlot, NewUid());
}

bool MakeCardKey(CardStore& store, CardRef card, std::uint16_t& counter) {
  // (stem and four digits; made by hand, in place: this runs for every card a file brings)
  const std::string_view stem = CutChars(store.Text(card, kLastName), 4);
  std::array<char, 48> key;  // four characters of up to four bytes, one of them perhaps a byte longer lower-cased
  std::size_t size = 0;
  if (!stem.empty() && static_cast<unsigned char>(stem[0]) >= 0x80) {
    const std::string lowered = LowerFirst(stem);
    size = std::min(lowered.size(), key.size() - 5);
    std::memcpy(key.data(), lowered.data(), size);
  } else {
    size = std::min(stem.size(), key.size() - 5);
    if (size > 0) std::memcpy(key.data(), stem.data(), size);  // (an empty name may have no bytes at all)
    if (size > 0 && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] + 32);
  }
  // As %04d: at least four digits (a counter a file set may have five).
  const int digits = counter > 9999 ? 5 : 4;
  for (int d = digits - 1, n = counter; d >= 0; --d, n /= 10)
    key[size + static_cast<std::size_t>(d)] = static_cast<char>('0' + n % 10);
  size += static_cast<std::size_t>(digits);
  counter = static_cast<std::uint16_t>(counter + 1 > 9999 ? 0 : counter + 1);
  return store.SetText(card, kCardKey, std::string_view(key.data(), size));
}

}  // namespace vantry
