/*
 * Tests CardStore, which keeps cards both in a binary tree ordered by last name then first name
 * under lstrcmp and in a prev/next list in the same order, with each card's text slots held in the
 * store's arena. The fixture builds cards with Make and links them with Add. Tests then compare
 * the list walk from First with an in-order tree walk, with List() and with a reference order.
 * Other tests cover key and UID creation, merging insertion, hidden and deleted cards, and
 * recording with undo and redo. Bulk insertion with InsertPlainAll must give the same links as
 * one-by-one insertion.
 */
#include "store/card_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/host.h"

namespace vantry {
namespace {

class CardStoreTest : public ::testing::Test {
 protected:
  // Fills the two name slots and the home phone of a new card without linking it, so a test can
  // pass it to any insertion method.
  CardRef Make(std::string_view last, std::string_view first, std::string_view phone = "") {
    const CardRef c = store.NewCard();
    store.SetText(c, kLastName, last);
    store.SetText(c, kFirstName, first);
    store.SetText(c, kHomePhone, phone);
    return c;
  }
  CardRef Add(std::string_view last, std::string_view first, std::string_view phone = "") {
    const CardRef c = Make(last, first, phone);
    store.InsertPlain(c);
    return c;
  }
  // Walks the list from First via Next, so it shows the list order rather than the tree's.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
      out.push_back(std::string(store.Text(c, kLastName)) + "," + std::string(store.Text(c, kFirstName)));
    return out;
  }
  // In-order walk of the tree, iteratively.
  std::vector<CardRef> TreeOrder() {
    // An explicit stack instead of recursion lets chains tens of thousands deep be walked; the
    // result should equal the list order.
    std::vector<CardRef> out, stack;
    CardRef n = store.root();
    while (n != kNoCard || !stack.empty()) {
      while (n != kNoCard) {
        stack.push_back(n);
        n = store.Card(n).left;
      }
      n = stack.back();
      stack.pop_back();
      out.push_back(n);
      n = store.Card(n).right;
    }
    return out;
  }

  ScriptedHost host;
  CardStore store{host};
};

TEST_F(CardStoreTest, MakeCardKey) {
  const struct { const char* last; std::uint16_t counter; const char* key; std::uint16_t after; } cases[] = {
      {"Smith", 12, "smit0012", 13},  {"Li", 5, "li0005", 6},
      {"O'Brien", 9999, "o'Br9999", 0}, {"SMITH", 0, "sMIT0000", 1},
      {"Émile", 77, "émil0077", 78}, {"Łukasiewicz", 5, "łuka0005", 6}, {"山田太郎様", 1, "山田太郎0001", 2},
      {"", 3, "0003", 4}, {"Smith", 12345, "smit12345", 0},  // a counter a file set beyond four digits
      {"de Vries", 2, "de V0002", 3}, {"'t Hooft", 4, "'t H0004", 5}, {"Zed", 8, "zed0008", 9}};
  // The key takes up to four characters of the last name, lowercasing only the first, then the
  // counter padded to four digits. The counter then advances, becoming 0 after 9999 and after
  // 12345, which is written in full. Characters, not bytes, are counted, so 'Émile' keeps four
  // characters; 'Smith' with 12 gives 'smit' + '0012' and leaves the counter at 13.
  for (const auto& c : cases) {
    const CardRef card = Make(c.last, " ");
    std::uint16_t counter = c.counter;
    ASSERT_TRUE(MakeCardKey(store, card, counter));
    EXPECT_EQ(store.Text(card, kCardKey), c.key);
    // The stored length is the key's byte count, so a key such as '山田太郎0001' counts more bytes
    // than characters.
    EXPECT_EQ(store.Card(card).len[kCardKey], static_cast<int>(std::string(c.key).size()));
    EXPECT_EQ(counter, c.after);
  }
}

TEST_F(CardStoreTest, TextsAreZeroTerminatedAndNoteMayCountTerminator) {
  const CardRef c = Make("Smith", "John");
  // The note's length may include its terminating zero: Text stops at the zero while RawText
  // returns all five stored bytes.
  store.SetText(c, kNote, std::string("line\0", 5));
  EXPECT_EQ(store.Card(c).len[kNote], 5);
  EXPECT_EQ(store.Text(c, kNote), "line");
  EXPECT_EQ(store.RawText(c, kNote).size(), 5u);
  // 'Smith' is five bytes, so index 5 holds the terminator stored after the text.
  EXPECT_EQ(store.arena().Resolve(store.Card(c).text[kLastName])[5], '\0');
  store.Card(c).len[kTitle] = -4;  // negative means empty
  EXPECT_EQ(store.Text(c, kTitle), "");
  // A text read from a foreign file may hold a zero anywhere: the text ends
  // there, wherever it falls among the bytes read eight at a time.
  for (std::size_t size : {1u, 7u, 8u, 9u, 16u, 17u, 23u}) {
    // zero == size puts no zero in the text at all, so the whole text counts.
    for (std::size_t zero = 0; zero <= size; ++zero) {
      std::string raw(size, '\x80');
      if (zero < size) raw[zero] = '\0';
      store.SetText(c, kCity, "x");
      CardRecord& rec = store.Card(c);
      // One byte past the text is allocated; fresh arena memory is zero, so that byte ends the
      // text even when raw holds no zero.
      rec.text[kCity] = store.arena().Allocate(static_cast<int>(size) + 1);
      std::memcpy(store.arena().Resolve(rec.text[kCity]), raw.data(), size);
      rec.len[kCity] = static_cast<std::int16_t>(size);
      EXPECT_EQ(store.Text(c, kCity).size(), zero) << size;
      EXPECT_EQ(store.RawText(c, kCity), raw);
    }
  }
}

TEST_F(CardStoreTest, EqualNamesKeepInsertionOrderAndNewFirstCard) {
  // With equal names the second card goes to the right of the first, and so after it in the list.
  const CardRef a = Add("Smith", "John");
  const CardRef b = Add("Smith", "John");
  EXPECT_EQ(store.Next(a), b);
  EXPECT_EQ(store.Card(a).right, b);
  // Adams sorts before Smith, so it becomes First as a left child, while the root stays the first
  // card added.
  const CardRef c = Add("Adams", "Ann");
  EXPECT_EQ(store.First(), c);
  EXPECT_EQ(store.root(), a);
  EXPECT_EQ(store.Prev(c), kNoCard);
  EXPECT_EQ(store.Next(c), a);
  EXPECT_EQ(store.CountAll(), 3);
}

TEST_F(CardStoreTest, AscendingInsertionFormsRightChain) {
  // Each name is greater than all before it, so each goes right of the last one, giving a chain of
  // depth 4 whose first card is the root.
  for (const char* n : {"A", "B", "C", "D"}) Add(n, " ");
  EXPECT_EQ(store.First(), store.root());
  EXPECT_EQ(store.Depth(), 4);
}

TEST_F(CardStoreTest, InsertWithNamesSortsByGivenNames) {
  Add("Baker", "Bo");
  Add("Young", "Al");
  const CardRef c = store.NewCard();
  // InsertWithNames sorts by the names it is given, not by the card's slots, which are set only
  // afterwards; its links must come out cleared.
  store.Card(c).left = 123;  // stale links must be cleared
  store.Card(c).right = 456;
  store.InsertWithNames(c, "Miller", "Ann");
  store.SetText(c, kLastName, "Miller");
  store.SetText(c, kFirstName, "Ann");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Baker,Bo", "Miller,Ann", "Young,Al"}));
  EXPECT_EQ(store.Card(c).left, kNoCard);
  EXPECT_EQ(store.Card(c).right, kNoCard);
}

TEST_F(CardStoreTest, CountsSkipHiddenAndDeletedCards) {
  EXPECT_EQ(store.CountVisible(), 0);
  EXPECT_EQ(store.First(), kNoCard);
  const CardRef a = Add("A", " ");
  const CardRef b = Add("B", " ");
  Add("C", " ");
  // Hidden and deleted cards stay in the tree and the list, so CountAll still sees three while
  // CountVisible sees only C.
  store.Card(a).flags = kFlagHidden;
  store.Card(b).flags = kFlagDeleted;
  EXPECT_FALSE(IsVisible(store.Card(a)));
  EXPECT_EQ(store.CountVisible(), 1);
  EXPECT_EQ(store.CountAll(), 3);
  // FirstVisibleFrom skips the hidden A and the deleted B and reaches C, which is also Last.
  EXPECT_EQ(store.FirstVisibleFrom(store.First()), store.Last());
  store.Clear();
  EXPECT_EQ(store.root(), kNoCard);
  EXPECT_EQ(store.CountAll(), 0);
}

TEST_F(CardStoreTest, MergingCopiesListedSlotsOnly) {
  const CardRef old = Make("Smith", "John", "555-1000");
  for (auto [slot, text] : std::vector<std::pair<int, const char*>>{
           {kWorkAdr1, "old work"}, {kUrl, "old.example"}, {kCardKey, "smit0001"},
           {kTitle, "Dr"}, {kWorkPhone, "old work phone"}})
    store.SetText(old, slot, text);
  store.Card(old).mode = 1;
  // The existing card has filled work, URL, key, title and work-phone slots and mode 1, all of
  // which the merge must leave as they are.
  store.InsertPlain(old);
  Add("Adams", "Ann");

  const CardRef in = Make("Smith", "John", "555-2000");
  for (auto [slot, text] : std::vector<std::pair<int, const char*>>{
           {kWorkAdr1, "new work"}, {kUrl, "new.example"}, {kCardKey, "smit0099"}, {kEmail, "j@x.org"},
           {kNote, "merged note"}, {kAddress1, "1 Main St"}, {kZip, "12345"}})
    store.SetText(in, slot, text);
  store.Card(in).mode = 0;
  // Same last and first name in the same case: the newcomer's non-empty slots among those that are
  // merged overwrite the existing card's. The newcomer itself is never linked, so the count stays
  // 2.
  EXPECT_TRUE(store.InsertMerging(in));
  EXPECT_EQ(store.CountAll(), 2);
  EXPECT_EQ(store.Text(old, kHomePhone), "555-2000");
  EXPECT_EQ(store.Text(old, kEmail), "j@x.org");
  EXPECT_EQ(store.Text(old, kNote), "merged note");
  EXPECT_EQ(store.Text(old, kAddress1), "1 Main St");
  EXPECT_EQ(store.Text(old, kZip), "12345");
  EXPECT_EQ(store.Text(old, kTitle), "Dr");                 // empty in the newcomer
  EXPECT_EQ(store.Text(old, kWorkPhone), "old work phone");  // empty in the newcomer
  EXPECT_EQ(store.Text(old, kWorkAdr1), "old work");        // never merged
  EXPECT_EQ(store.Text(old, kUrl), "old.example");
  EXPECT_EQ(store.Text(old, kCardKey), "smit0001");
  EXPECT_EQ(store.Card(old).mode, 1);
  EXPECT_EQ(store.Card(in).next, kNoCard);
  EXPECT_EQ(store.Card(in).prev, kNoCard);

  // Different first name or different case: separate cards.
  EXPECT_FALSE(store.InsertMerging(Make("Smith", "Adam")));
  EXPECT_FALSE(store.InsertMerging(Make("SMITH", "John")));
  EXPECT_FALSE(store.InsertMerging(Make("Zorn", "Z")));
  EXPECT_EQ(store.CountAll(), 5);
}

TEST_F(CardStoreTest, UidsAreVersion4AndKept) {
  // A version 4 UID in the 36-character form: position 14 holds the version digit 4, and position
  // 19 holds one of 8, 9, a or b.
  const std::string a = NewUid(), b = NewUid();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 36u);
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  const CardRef card = Add("Smith", "John");
  ASSERT_TRUE(EnsureUid(store, card));
  const std::string uid(store.Text(card, kUidSlot));
  ASSERT_TRUE(EnsureUid(store, card));
  EXPECT_EQ(store.Text(card, kUidSlot), uid);  // a card keeps the UID it has
}

// A merged card is still the card it was: its UID is its own whatever the
// newcomer brings, even when it had none, and undo gives back what it had.
TEST_F(CardStoreTest, MergingKeepsTheTargetsUid) {
  struct Case {
    std::string target_uid, newcomer_uid;
  };
  // In the last case the target has an empty UID, which must stay empty even though the newcomer
  // brings one.
  const Case cases[] = {{"target-uid", "newcomer-uid"}, {"target-uid", ""}, {"", "newcomer-uid"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target_uid + " / " + c.newcomer_uid);
    // Clearing between cases keeps each Smith, John target the only card the merge can find.
    store.Clear();
    const CardRef target = Add("Smith", "John", "111");
    ASSERT_TRUE(store.SetText(target, kUidSlot, c.target_uid));
    const CardRef in = Make("Smith", "John", "222");
    ASSERT_TRUE(store.SetText(in, kUidSlot, c.newcomer_uid));
    store.StartRecording();
    ASSERT_TRUE(store.InsertMerging(in));
    const CardChanges changes = store.StopRecording();
    EXPECT_EQ(store.Text(target, kHomePhone), "222");
    EXPECT_EQ(store.Text(target, kUidSlot), c.target_uid);
    store.Undo(changes);
    EXPECT_EQ(store.Text(target, kHomePhone), "111");
    EXPECT_EQ(store.Text(target, kUidSlot), c.target_uid);
  }
}

// A deleted card of the same names (an edited card's old record) takes
// nothing: the merged data goes to the live card, or makes a card of its own.
TEST_F(CardStoreTest, MergingPassesOverDeletedCards) {
  const CardRef gone = Add("Smith", "John", "111");
  // The deleted card stays in the tree and the list with the same names; the merge must pass it
  // and reach the live card.
  store.Delete(gone);
  const CardRef live = Add("Smith", "John", "222");
  EXPECT_TRUE(store.InsertMerging(Make("Smith", "John", "333")));
  EXPECT_EQ(store.Text(live, kHomePhone), "333");
  EXPECT_EQ(store.Text(gone, kHomePhone), "111");

  store.Delete(live);
  const CardRef in = Make("Smith", "John", "444");
  // With only deleted matches left, InsertMerging inserts the newcomer and returns false, making
  // it the only visible card, while the list still holds all three.
  EXPECT_FALSE(store.InsertMerging(in));
  EXPECT_EQ(store.CountVisible(), 1);
  EXPECT_EQ(store.FirstVisibleFrom(store.First()), in);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Smith,John", "Smith,John", "Smith,John"}));
}

// A recording gives each touched card's content before and after; putting
// the befores back undoes additions, merges and deletions, the afters redo them.
TEST_F(CardStoreTest, RecordingUndoesAndRedoesChanges) {
  const CardRef smith = Add("Smith", "John", "111");
  const CardRef doe = Add("Doe", "Jane", "222");
  // Lists the non-deleted cards in list order as entry text and home phone, so undo and redo can
  // be checked against whole snapshots.
  auto state = [&] {
    std::vector<std::string> out;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
      if (!(store.Card(c).flags & kFlagDeleted))
        out.push_back(EntryText(store, c) + " " + std::string(store.Text(c, kHomePhone)));
    return out;
  };
  const auto before = state();
  store.StartRecording();
  store.InsertMerging(Make("Smith", "John", "999"));
  store.InsertMerging(Make("Adams", "Ann", "333"));
  store.Delete(doe);
  // Deleting a card that is already deleted adds nothing to the recording.
  store.Delete(doe);  // recorded once
  const CardChanges changes = store.StopRecording();
  EXPECT_FALSE(store.recording());
  // One card added (Adams), one deleted (Doe), and one changed (Smith, by the merge).
  EXPECT_EQ(changes.added.size(), 1u);
  EXPECT_EQ(changes.deleted, 1);
  EXPECT_EQ(changes.changed, 1);
  const auto after = state();
  EXPECT_EQ(after, (std::vector<std::string>{"Adams, Ann 333", "Smith, John 999"}));

  store.Undo(changes);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(store.Text(smith, kHomePhone), "111");
  store.Redo(changes);
  EXPECT_EQ(state(), after);

  // A card inserted and merged into by one change comes and goes whole.
  store.StartRecording();
  const CardRef zed = Make("Zed", "Zoe", "1");
  // Zed is added and then merged into within one recording, so undo removes it whole and redo
  // brings it back with the merged phone '2'.
  store.InsertMerging(zed);
  store.InsertMerging(Make("Zed", "Zoe", "2"));
  const CardChanges both = store.StopRecording();
  store.Undo(both);
  EXPECT_EQ(state(), after);
  store.Redo(both);
  EXPECT_EQ(store.Text(zed, kHomePhone), "2");
  // Adams, Smith and Zed are visible, and Doe stays deleted.
  EXPECT_EQ(store.CountVisible(), 3);

  // A change that ends where it began is no change.
  store.StartRecording();
  // Smith already has phone 999, so the merge changes nothing and the recording comes out empty.
  store.InsertMerging(Make("Smith", "John", "999"));
  EXPECT_TRUE(store.StopRecording().empty());
}

// Random insertion of many duplicate and case-variant names: the tree walk and
// the list walk agree, prev mirrors next, the order is sorted, and equal names
// keep their insertion order.
TEST_F(CardStoreTest, RandomInsertionKeepsTreeAndListConsistent) {
  const std::vector<std::string> lasts = {"Smith", "smith", "SMITH", "Smyth", "de Vries", "De Vries",
                                          "\xC9mile", "Emile", "Adams", "Zed", "O'Brien", "Li"};
  const std::vector<std::string> firsts = {"John", "john", " ", "Ann", "\xC9va", "Eva"};
  // A fixed seed makes the 4000 insertions the same on every run.
  std::mt19937 rng(20261212);
  struct Entry { std::string last, first; int seq; CardRef card; };
  std::vector<Entry> inserted;
  for (int i = 0; i < 4000; ++i) {
    Entry e{lasts[rng() % lasts.size()], firsts[rng() % firsts.size()], i, kNoCard};
    e.card = Make(e.last, e.first, std::to_string(i));
    store.InsertPlain(e.card);
    inserted.push_back(e);
  }
  std::vector<CardRef> list;
  CardRef prev = kNoCard;
  // Each card's Prev must be the card before it in the Next walk, and the walk must end at Last.
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
    EXPECT_EQ(store.Prev(c), prev);
    prev = c;
    list.push_back(c);
  }
  EXPECT_EQ(store.Last(), prev);
  EXPECT_EQ(list, TreeOrder());
  EXPECT_EQ(store.List(), list);

  // stable_sort keeps insertion order among equal names, matching the rule that an equal card goes
  // after those already present.
  std::stable_sort(inserted.begin(), inserted.end(), [](const Entry& a, const Entry& b) {
    const int c = lstrcmp(a.last, b.last);
    return c != 0 ? c < 0 : lstrcmp(a.first, b.first) < 0;
  });
  std::vector<CardRef> expected;
  for (const auto& e : inserted) expected.push_back(e.card);
  EXPECT_EQ(list, expected);
}

TEST_F(CardStoreTest, SortedAndReverseInsertionMatchFullDescent) {
  // The end-of-list shortcuts must build the same links as walking the tree.
  for (int i = 0; i < 50; ++i) Add("M" + std::to_string(100 + i), " ");
  std::vector<CardRef> appended;
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) appended.push_back(c);
  EXPECT_EQ(store.List(), appended);  // kept while each card went to the end
  // Descending names A200 down to A151 each go to the front, building a left chain of 50 cards
  // under M100.
  for (int i = 0; i < 50; ++i) Add("A" + std::to_string(200 - i), " ");
  Add("M149", " ");  // equal to the last card: goes after it
  // M100 plus its right chain M101..M149 plus the new M149 gives 51 levels, as does M100 with its
  // 50-card left chain.
  EXPECT_EQ(store.Depth(), 51);
  EXPECT_EQ(TreeOrder().size(), 101u);
  std::vector<CardRef> list;
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) list.push_back(c);
  EXPECT_EQ(list, TreeOrder());
  EXPECT_EQ(store.List(), list);
  // The last card is the M149 just added, since equal names go after, and its predecessor is the
  // earlier M149.
  EXPECT_EQ(store.Text(store.Last(), kHomePhone), "");
  EXPECT_EQ(store.Text(store.Prev(store.Last()), kLastName), "M149");
  store.Clear();
  EXPECT_TRUE(store.List().empty());
  Add("M", " ");
  EXPECT_EQ(store.List(), std::vector<CardRef>{store.First()});
}

TEST_F(CardStoreTest, LongChainDoesNotExhaustStack) {
  for (int i = 0; i < 50000; ++i) {
    char name[16];
    // Zero padding makes string order match numeric order, so every card goes right of the one
    // before and the tree becomes a chain 50000 deep.
    std::snprintf(name, sizeof name, "N%06d", i);
    Add(name, " ");
  }
  EXPECT_EQ(store.CountAll(), 50000);
  EXPECT_EQ(store.Depth(), 50000);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// The tree a plain descent builds (the reference), link by link, against the
// store's: for random, sorted, reverse-sorted, nearly sorted and
// duplicate-heavy input, and merging insertions among them.
TEST(CardTree, NeighbourInsertionBuildsTheDescentsTree) {
  // A reference tree node; left and right are indexes into the reference vector, or -1 for none.
  struct Node {
    std::string last, first;
    int left = -1, right = -1;
  };
  std::mt19937 random(18);
  for (const char* kind : {"random", "sorted", "reverse", "nearly", "duplicates", "scripts"}) {
    SCOPED_TRACE(kind);
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < 1500; ++i) {
      // Duplicates draw from only 20 numbers so that equal names are common; the other kinds draw
      // from 100000.
      const int n = std::string(kind) == "duplicates" ? static_cast<int>(random() % 20) : static_cast<int>(random() % 100000);
      names.push_back({"N" + std::to_string(n), std::to_string(random() % 3)});
    }
    auto less = [](const auto& a, const auto& b) {
      const int c = lstrcmp(a.first, b.first);
      return c != 0 ? c < 0 : lstrcmp(a.second, b.second) < 0;
    };
    // Every kind but random and duplicates, scripts included, is sorted; reverse then flips the
    // order and nearly swaps 30 random pairs.
    if (std::string(kind) != "random" && std::string(kind) != "duplicates") std::sort(names.begin(), names.end(), less);
    if (std::string(kind) == "reverse") std::reverse(names.begin(), names.end());
    if (std::string(kind) == "nearly")
      for (int k = 0; k < 30; ++k) std::swap(names[random() % names.size()], names[random() % names.size()]);

    ScriptedHost host;
    CardStore store(host);
    std::vector<Node> reference;
    std::map<CardRef, int> index_of;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Every seventh card from the fourth on is inserted by merging. The reference merges it when
      // its descent meets an equal node and otherwise links it as a plain insertion would.
      const bool merging = i % 7 == 3;
      const CardRef c = store.NewCard();
      store.SetText(c, kLastName, names[i].first);
      store.SetText(c, kFirstName, names[i].second);
      // The reference descent.
      int at = reference.empty() ? -1 : 0, parent = -1;
      bool left = false, merged = false;
      while (at >= 0) {
        const Node& n = reference[static_cast<std::size_t>(at)];
        int cmp = lstrcmp(names[i].first, n.last);
        if (cmp == 0) cmp = lstrcmp(names[i].second, n.first);
        if (cmp == 0 && merging) {
          merged = true;
          break;
        }
        parent = at;
        left = cmp < 0;
        at = left ? n.left : n.right;
      }
      // The comma operator runs InsertPlain and yields false, since a plain insertion never
      // merges.
      const bool store_merged = merging ? store.InsertMerging(c) : (store.InsertPlain(c), false);
      ASSERT_EQ(store_merged, merged) << i;
      if (merged) continue;
      reference.push_back({names[i].first, names[i].second});
      const int me = static_cast<int>(reference.size()) - 1;
      if (parent >= 0) (left ? reference[static_cast<std::size_t>(parent)].left : reference[static_cast<std::size_t>(parent)].right) = me;
      index_of[c] = me;
    }
    // Link by link.
    std::map<int, CardRef> card_of;
    for (const auto& [card, i] : index_of) card_of[i] = card;
    ASSERT_EQ(index_of.count(store.root()), 1u);
    // The first card that was not merged is the root of both trees.
    EXPECT_EQ(index_of[store.root()], 0);
    for (const auto& [card, i] : index_of) {
      const Node& n = reference[static_cast<std::size_t>(i)];
      EXPECT_EQ(store.Card(card).left, n.left < 0 ? kNoCard : card_of[n.left]) << i;
      EXPECT_EQ(store.Card(card).right, n.right < 0 ? kNoCard : card_of[n.right]) << i;
    }
  }
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// Inserting many cards at once gives the tree and the list that inserting
// them one by one gives, link by link: into an empty book and into one that
// already holds cards (some deleted), for random, sorted, reverse-sorted,
// nearly sorted and duplicate-heavy names, with no expected order, the right
// one (or with equal names in another order, as a file may hold them), or
// one that is wrong or no order at all; and a card inserted afterwards lands
// in the same place too.
TEST(CardTree, InsertingAllAtOnceBuildsTheSameTree) {
  std::mt19937 random(21);
  for (const char* kind : {"random", "sorted", "reverse", "nearly", "duplicates", "scripts"}) {
    // already counts the cards inserted one by one before the batch; every third of them (i % 3 ==
    // 1) is then deleted, so the batch meets deleted cards too.
    for (int already : {0, 1, 40, 4000})
    for (const std::string hint : {"none", "right", "ties reversed", "swapped", "repeated"}) {
      SCOPED_TRACE(std::string(kind) + " into " + std::to_string(already) + ", expected order " + hint);
      std::vector<std::pair<std::string, std::string>> names;
      for (int i = 0; i < already + 600; ++i) {
        const int n = std::string(kind) == "duplicates" ? static_cast<int>(random() % 15) : static_cast<int>(random() % 100000);
        // (names beyond the order's tables are compared in full)
        const char* stem = std::string(kind) == "scripts" ? (i % 3 == 0 ? "山" : i % 3 == 1 ? "Smith" : "N") : i % 5 == 0 ? "n" : "N";
        names.push_back({stem + std::to_string(n), i % 4 == 0 ? " " : std::to_string(random() % 3)});
      }
      auto less = [](const auto& a, const auto& b) {
        const int c = lstrcmp(a.first, b.first);
        return c != 0 ? c < 0 : lstrcmp(a.second, b.second) < 0;
      };
      if (std::string(kind) != "random" && std::string(kind) != "duplicates")
        std::stable_sort(names.begin() + already, names.end(), less);
      if (std::string(kind) == "reverse") std::reverse(names.begin() + already, names.end());
      if (std::string(kind) == "nearly")
        for (int k = 0; k < 20; ++k) std::swap(names[already + random() % (names.size() - already)], names[already + random() % (names.size() - already)]);

      ScriptedHost host;
      CardStore one_by_one(host), all_at_once(host);
      std::vector<CardRef> mine, theirs;  // the same cards in both stores, by position
      for (CardStore* store : {&one_by_one, &all_at_once}) {
        std::vector<CardRef>& made = store == &one_by_one ? mine : theirs;
        std::vector<CardRef> batch;
        for (std::size_t i = 0; i < names.size(); ++i) {
          const CardRef c = store->NewCard();
          store->SetText(c, kLastName, names[i].first);
          store->SetText(c, kFirstName, names[i].second);
          made.push_back(c);
          if (static_cast<int>(i) < already) {
            store->InsertPlain(c);
            if (i % 3 == 1) store->Delete(c);
          } else if (store == &one_by_one) {
            store->InsertPlain(c);
          } else {
            batch.push_back(c);
          }
        }
        if (store == &all_at_once) {
          // likely lists batch indexes in the expected order, and it stays empty for the hint
          // none.
          std::vector<std::uint32_t> likely;
          if (hint != "none") {
            likely.resize(batch.size());
            for (std::uint32_t i = 0; i < likely.size(); ++i) likely[i] = i;
            std::stable_sort(likely.begin(), likely.end(), [&](std::uint32_t a, std::uint32_t b) {
              return less(names[already + a], names[already + b]);
            });
            if (hint == "ties reversed") {
              // Finds each run of equal names in the sorted order and reverses it, so ties are
              // listed opposite to insertion order; at end == size the last run is reversed.
              for (std::size_t run = 0, end = 1; end <= likely.size(); ++end) {
                if (end < likely.size() && !less(names[already + likely[run]], names[already + likely[end]])) continue;
                std::reverse(likely.begin() + static_cast<std::ptrdiff_t>(run), likely.begin() + static_cast<std::ptrdiff_t>(end));
                run = end;
              }
            }
            // swapped exchanges two adjacent middle entries, giving a wrong order; repeated makes
            // the last entry repeat the first, so likely is no longer a permutation.
            if (hint == "swapped") std::swap(likely[likely.size() / 2], likely[likely.size() / 2 + 1]);
            if (hint == "repeated") likely.back() = likely.front();
          }
          store->InsertPlainAll(batch, likely);
          std::vector<CardRef> walked;
          for (CardRef c = store->First(); c != kNoCard; c = store->Next(c)) walked.push_back(c);
          ASSERT_EQ(store->List(), walked);
        }
        // One more, after.
        const CardRef late = store->NewCard();
        store->SetText(late, kLastName, "N5");
        store->SetText(late, kFirstName, "1");
        store->InsertPlain(late);
        made.push_back(late);
      }
      std::map<CardRef, CardRef> same;  // one_by_one's card -> all_at_once's
      // Mapping kNoCard to itself lets empty links be compared directly.
      same[kNoCard] = kNoCard;
      for (std::size_t i = 0; i < mine.size(); ++i) same[mine[i]] = theirs[i];
      ASSERT_EQ(same[one_by_one.root()], all_at_once.root());
      EXPECT_EQ(same[one_by_one.First()], all_at_once.First());
      EXPECT_EQ(same[one_by_one.Last()], all_at_once.Last());
      for (std::size_t i = 0; i < mine.size(); ++i) {
        const CardRecord& a = one_by_one.Card(mine[i]);
        const CardRecord& b = all_at_once.Card(theirs[i]);
        // Every tree link, list link and flag must match under the card mapping.
        ASSERT_EQ(same[a.left], b.left) << i;
        ASSERT_EQ(same[a.right], b.right) << i;
        ASSERT_EQ(same[a.prev], b.prev) << i;
        ASSERT_EQ(same[a.next], b.next) << i;
        ASSERT_EQ(a.flags, b.flags) << i;
      }
    }
  }
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// A book holding a card sorted by other names than its own (as
// InsertWithNames allows): cards inserted together land where one by one
// would put them.
TEST(CardTree, InsertingAllAtOnceAfterACardSortedByOtherNames) {
  ScriptedHost host;
  CardStore one_by_one(host), all_at_once(host);
  std::vector<CardRef> mine, theirs;
  for (CardStore* store : {&one_by_one, &all_at_once}) {
    std::vector<CardRef>& made = store == &one_by_one ? mine : theirs;
    auto card = [&](const char* last) {
      const CardRef c = store->NewCard();
      store->SetText(c, kLastName, last);
      store->SetText(c, kFirstName, " ");
      made.push_back(c);
      return c;
    };
    store->InsertPlain(card("B"));
    store->InsertPlain(card("D"));
    // Z is sorted as C between B and D, so its own slot text disagrees with its place in the tree;
    // E and A must still end where one-by-one insertion puts them.
    store->InsertWithNames(card("Z"), "C", " ");
    std::vector<CardRef> batch = {card("E"), card("A")};
    if (store == &one_by_one)
      for (CardRef c : batch) store->InsertPlain(c);
    else
      store->InsertPlainAll(batch);
  }
  std::map<CardRef, CardRef> same{{kNoCard, kNoCard}};
  for (std::size_t i = 0; i < mine.size(); ++i) same[mine[i]] = theirs[i];
  for (std::size_t i = 0; i < mine.size(); ++i) {
    EXPECT_EQ(same[one_by_one.Card(mine[i]).next], all_at_once.Card(theirs[i]).next) << i;
    EXPECT_EQ(same[one_by_one.Card(mine[i]).left], all_at_once.Card(theirs[i]).left) << i;
    EXPECT_EQ(same[one_by_one.Card(mine[i]).right], all_at_once.Card(theirs[i]).right) << i;
  }
}

}  // namespace
}  // namespace vantry
