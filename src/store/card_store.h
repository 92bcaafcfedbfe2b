// The open book's cards, in name order both as an unbalanced binary tree (for
// insertion and name searches) and as a doubly linked list (for every walk).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/arena.h"
#include "store/card.h"

namespace vantry {

class Host;

// What a card holds apart from its place in the book: its texts (arena
// references, which never change in place), its layout and whether it is
// deleted. Undo and redo put a card back to one of these.
struct CardContent {
  std::array<std::int16_t, kSlotCount> len{};
  std::array<ArenaRef, kSlotCount> text{};
  std::int16_t mode = 0;
  bool deleted = false;
};

// The cards one change touched. Cards it inserted are only named (before
// the change they were not in the book, after it they are as they stand);
// the other cards it touched (merged into, deleted) keep their content
// before and after the change.
struct CardChanges {
  struct Touched {
    CardRef card;
    CardContent before;
    CardContent after;
  };
  std::vector<CardRef> added;
  std::vector<Touched> touched;
  int deleted = 0;  // cards of the book that left it
  int changed = 0;  // cards of the book whose texts changed (merged into)
  bool empty() const { return added.empty() && touched.empty(); }
};

class CardStore {
 public:
  explicit CardStore(Host& host, int max_blocks = StringArena::kMaxBlocks);

  StringArena& arena() { return arena_; }
  const StringArena& arena() const { return arena_; }

  CardRecord& Card(CardRef ref) { return *reinterpret_cast<CardRecord*>(arena_.Resolve(ref)); }
  const CardRecord& Card(CardRef ref) const {
    return *reinterpret_cast<const CardRecord*>(arena_.Resolve(ref));
  }
  // Asks the cache for a card's record and for the texts that follow a
  // record read from a file. A walk in list (or file) order leaps through
  // memory, which the processor cannot foresee: such walks ask for the card
  // kPrefetchAhead places on.
  void Prefetch(CardRef card) const {
    const char* at = reinterpret_cast<const char*>(&Card(card));
    for (int line = 0; line < 512; line += 64) __builtin_prefetch(at + line);
  }
  static constexpr std::size_t kPrefetchAhead = 8;
  // The same for the walk over `cards` at `i`.
  void PrefetchAhead(std::span<const CardRef> cards, std::size_t i) const {
    if (i + kPrefetchAhead < cards.size()) Prefetch(cards[i + kPrefetchAhead]);
  }

  // A zero-filled record (no links, flag word 0, every slot empty) that is not
  // yet in the book; kNoCard when the arena is exhausted.
  CardRef NewCard();
  // Stores a copy of `text` (plus a terminating zero) in `slot`; an empty text
  // empties the slot. A text longer than a slot can count (kMaxText bytes) is
  // cut at a character boundary, and the cut is recorded in cuts() for the
  // caller to report. False
  // when the arena is exhausted (the slot is then unchanged).
  bool SetText(CardRef card, int slot, std::string_view text);
  static constexpr std::size_t kMaxText = 32767;

  // A text that SetText had to cut: which card, which slot, how long it was.
  struct TextCut {
    CardRef card;
    int slot;
    std::size_t length;
  };
  const std::vector<TextCut>& cuts() const { return cuts_; }
  void ClearCuts() { cuts_.clear(); }
  // The slot's text up to its first zero byte (a Note may count its terminator).
  std::string_view Text(CardRef card, int slot) const {
    const std::string_view raw = RawText(card, slot);
    return raw.substr(0, ZeroAt(raw));
  }
  // Exactly the stored length's bytes.
  std::string_view RawText(CardRef card, int slot) const { return RawText(Card(card), slot); }
  // The same of a record already resolved (a walk over all its slots).
  std::string_view RawText(const CardRecord& rec, int slot) const {
    const int len = rec.len[slot];
    if (len <= 0 || rec.text[slot] == kNoRef) return {};
    return {arena_.Resolve(rec.text[slot]), static_cast<std::size_t>(len)};
  }

  CardRef root() const { return root_; }
  CardRef current() const { return current_; }
  void set_current(CardRef card) { current_ = card; }

  void InsertPlain(CardRef card);
  // Inserts the cards as InsertPlain would one after another, giving the
  // very same tree and list, but by sorting them instead of descending the
  // tree once per card: what a book's load and an import do with thousands
  // of new cards. Each card must be new (not in the book) and sorted by its
  // own names. `likely`, when given, is the order the cards are probably in
  // by name (positions in `cards`, first to last), as a book file keeps
  // them: when it proves right they need no sorting.
  void InsertPlainAll(std::span<const CardRef> cards, std::span<const std::uint32_t> likely = {});
  // Folds a card whose names equal an existing card's into that card and
  // returns true; otherwise inserts it like InsertPlain and returns false.
  bool InsertMerging(CardRef card);
  // Sorts `card` by the given names instead of its own slots (the editor fills
  // the slots afterwards).
  void InsertWithNames(CardRef card, std::string_view last_name, std::string_view first_name);

  // Marks the card deleted: it leaves the book but keeps its place in the
  // tree and the list, and its texts, so that undo can bring it back.
  void Delete(CardRef card);

  // Clears every card's hidden mark (a find's); deleted cards stay deleted.
  void ShowAll();

  CardContent Content(CardRef card) const;
  // Puts the card's texts, layout and deletion back as `content` holds them;
  // a card that is not deleted comes back visible. The card keeps its
  // place, which is right because a card's names never change in place.
  void SetContent(CardRef card, const CardContent& content);
  // Whether two contents hold the same bytes (references may differ).
  bool SameContent(const CardContent& a, const CardContent& b) const;

  // Between these two calls every card that is inserted, merged into or
  // deleted is recorded; Stop adds the content after and leaves out the
  // cards of the book that end as they began.
  void StartRecording();
  CardChanges StopRecording();
  // Takes the recorded changes back, or makes them again. Neither needs
  // memory: the cards never left the arena.
  void Undo(const CardChanges& changes);
  void Redo(const CardChanges& changes);
  bool recording() const { return recording_.has_value(); }

  CardRef First() const { return first_; }
  CardRef Last() const { return last_; }
  CardRef Next(CardRef card) const { return Card(card).next; }
  CardRef Prev(CardRef card) const { return Card(card).prev; }
  // The first card, from `card` onwards, whose flag word is 0.
  CardRef FirstVisibleFrom(CardRef card) const;
  // Every card of the list (deleted ones too), first to last: what a walk
  // from First() by Next() meets. A walk of the list leaps through memory
  // (cards lie where they were made); this array is read in order, and is
  // kept from one change of the list to the next. (Made on demand: like
  // the rest of the store, not for two threads at once.)
  const std::vector<CardRef>& List() const;

  int CountVisible() const;
  int CountAll() const;
  // Depth of the tree (0 for an empty book); used to check the writer's balancing order.
  int Depth() const;

  // Releases the arena: every card is gone, root and current card are none.
  void Clear();

 private:
  enum class Mode { kPlain, kMerging };
  bool Insert(CardRef card, std::string_view last, std::string_view first, Mode mode);
  // `order` from `likely` when that lists every one of `cards` once (by
  // position) sorted by name, with equal names put in order of position (a
  // file may hold them in another); false when it does not.
  bool OrderFrom(std::span<const CardRef> cards, std::span<const std::uint32_t> likely,
                 std::vector<std::uint32_t>& order) const;
  // The positions of `cards` in that order.
  std::vector<std::uint32_t> SortedByName(std::span<const CardRef> cards) const;
  void MergeInto(CardRef target, CardRef source);
  // Where the first zero byte of `text` is (its size when none): eight bytes
  // at a time, as every text is read through it and most are short.
  static std::size_t ZeroAt(std::string_view text) {
    constexpr std::uint64_t kLows = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      if ((w - kLows) & ~w & kHighs) break;  // a zero byte among these eight
    }
    while (i < text.size() && text[i] != '\0') ++i;
    return i;
  }
  // Records the card's content before a change (once per recording);
  // `added` marks a card that was not in the book.
  void Touch(CardRef card, bool added);
  struct Recording {
    std::unordered_set<CardRef> seen;  // cards of the book already in `touched`
    CardChanges changes;
  };
  std::optional<Recording> recording_;

  // Every card of the tree in list order (equal names in the order they
  // came), so that a new card's neighbours are found in O(log n) however
  // unbalanced the tree has grown. Made only once a descent grew long (a
  // book read in nearly sorted order); a balanced tree needs none. A binary search tree's descent always ends
  // at the new card's neighbour in list order: it becomes the right child of
  // its predecessor when that has none, else the left child of its
  // successor; attaching it there gives the very tree the descent gives.
  struct Ordered {
    CardRef card;
    std::uint32_t seq;
    std::string_view last, first;  // names to look up by; empty for a stored card (its slots are read)
  };
  struct OrderedLess {
    using is_transparent = void;
    const CardStore* store;
    bool operator()(const Ordered& a, const Ordered& b) const;
  };
  std::set<Ordered, OrderedLess> order_{OrderedLess{this}};
  std::uint32_t next_seq_ = 0;
  std::size_t tree_size_ = 0;  // cards in the tree; the index serves while it holds them all
  bool indexing_ = false;      // the index is kept
  bool indexable_ = true;      // every card of the tree is sorted by its own names
  void BuildIndex();

  StringArena arena_;
  CardRef root_ = kNoCard;
  CardRef current_ = kNoCard;
  // Ends of the list, kept so that the common in-order and reverse-order
  // insertions take constant time; the tree they produce is the same.
  CardRef first_ = kNoCard;
  CardRef last_ = kNoCard;
  // List(), while `list_known_`; an insertion in the middle forgets it.
  mutable std::vector<CardRef> list_;
  mutable bool list_known_ = true;
  std::vector<TextCut> cuts_;
};

// A card's name as the name panel lists it: Last_Name, then ", " and
// First_Name unless First_Name is the one-space placeholder.
std::string EntryText(const CardStore& store, CardRef card);
// The same appended to `out`.
void AppendEntryText(const CardStore& store, CardRef card, std::string& out);

// A new UID: a random version 4 UUID ("1b4e28ba-2fa1-4d2e-883f-0016d3cca427").
std::string NewUid();
// Gives the card a UID when it has none; false when the arena is exhausted.
bool EnsureUid(CardStore& store, CardRef card);

// Fills slot 23 with the card key: up to four characters of Last_Name with the
// first lower-cased, then `counter` as four digits; advances the counter, which wraps
// to 0 above 9999. False when the arena is exhausted.
bool MakeCardKey(CardStore& store, CardRef card, std::uint16_t& counter);

}  // namespace vantry
