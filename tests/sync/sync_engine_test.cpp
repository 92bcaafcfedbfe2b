/*
 * Drives the sync engine against FakeServer, an in-memory collection. Device stands for a book on
 * one machine, and ServerBook reads the server's members back as cards so a test can check both
 * sides. RemoteEdit and RemoteRemove play another client writing straight to the server, which
 * moves the fake's version so the next Changes call reports the write. Tests edit devices, sync,
 * then check books, members, summary counts, request counts, and state files kept in a per-test
 * temporary folder. FakeServer's switches, and the EtagMangler wrapper around it, drive the
 * engine's failure, retry and ETag paths.
 */
#include "sync/sync_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/session_dump.h"
#include "sync/device.h"
#include "sync/fake_server.h"
#include "sync/sync_state.h"
#include "transfer/vcard.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;
using sync::SyncOptions;
using sync::SyncState;
using sync::SyncSummary;
using testing::Device;
using testing::FakeServer;

using testing::Dump;

// A vCard as another program writes it: no Vantry properties.
std::string ForeignVCard(const std::string& uid, const std::string& last, const std::string& first,
                         const std::string& phone) {
  // The tests find a member by searching for "N:<last>;", which this layout produces; the home
  // phone is the only TEL.
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + last + ";" + first + ";;;\r\nFN:" + first + " " +
         last + "\r\nTEL;TYPE=HOME:" + phone + "\r\nEND:VCARD\r\n";
}

// The server's members read back as cards.
class ServerBook {
 public:
  // Every member's text is imported into this object's own book, so counts and texts reflect what
  // the server holds and not any device.
  explicit ServerBook(const FakeServer& server) {
    for (const auto& [path, m] : server.members()) ImportVCards(book_, m.vcard, false);
  }
  // Counts cards whose last name matches exactly.
  int Count(const std::string& last) const {
    int n = 0;
    for (CardRef c = book_.store.First(); c != kNoCard; c = book_.store.Next(c)) n += book_.store.Text(c, kLastName) == last;
    return n;
  }
  std::string Text(const std::string& last, int slot) const {
    for (CardRef c = book_.store.First(); c != kNoCard; c = book_.store.Next(c))
      if (book_.store.Text(c, kLastName) == last) return std::string(book_.store.Text(c, slot));
    return "<none>";
  }
  int cards() const { return book_.store.CountAll(); }

 private:
  // host_ is declared before book_ because book_ is built from it, and members are initialised in
  // declaration order.
  ScriptedHost host_;
  Book book_{host_};
};

// Another client's edit of the member that holds `last`: one text replaced by another.
void RemoteEdit(FakeServer& server, const std::string& last, const std::string& from, const std::string& to) {
  // The search text includes the ';' after the name, so "Smith" matches "N:Smith;" but not
  // "N:Smithers;".
  for (const auto& [path, m] : server.members()) {
    if (m.vcard.find("N:" + last + ";") == std::string::npos) continue;
    std::string text = m.vcard;
    // Only the first occurrence is replaced. StoreAt then gives the member a new ETag and version,
    // so the engine's next Changes call lists it.
    const std::size_t at = text.find(from);
    // An ASSERT inside a void helper returns from the helper only; the test is marked failed but
    // keeps running.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
    server.StoreAt(path, text);
    return;
  }
  // Reached only when no member holds that name.
  FAIL() << "no member holds " << last;
}

void RemoteRemove(FakeServer& server, const std::string& last) {
  for (const auto& [path, m] : server.members()) {
    if (m.vcard.find("N:" + last + ";") == std::string::npos) continue;
    const std::string gone = path;  // (the key goes with the member)
    // Remove drops the member and records its path under a new version, so the next Changes call
    // lists it as removed.
    server.Remove(gone);
    // Returning at once matters because the loop's map iterator no longer points at a member after
    // Remove.
    return;
  }
  FAIL() << "no member holds " << last;
}

class SyncEngineTest : public ::testing::Test {
 protected:
  // The pid and test name keep parallel runs and separate tests from sharing state files. Removing
  // first clears anything a crashed run left behind.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantry-sync-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Tests with two devices pass separate names so each device keeps its own state file.
  std::string StatePath(const std::string& name = "state.json") const { return (dir / name).string(); }
  std::string StateBytes(const std::string& name = "state.json") const {
    // "<no file>" stands for a missing or unreadable file, so a before-and-after comparison also
    // covers a file that never existed.
    return ReadWholeFile(StatePath(name)).value_or("<no file>");
  }

  fs::path dir;
};

TEST_F(SyncEngineTest, FirstSyncGoesBothWaysAndTheNextFindsNothingToDo) {
  FakeServer server;
  // One foreign member on the server and two cards in the book. The first sync has no token, so it
  // is full: 1 received and 2 sent leave 3 members.
  server.Store("jones.vcf", ForeignVCard("jones-uid", "Jones", "Mary", "(555) 0300"));
  Device a(StatePath());
  a.Add("Smith", "John", "(555) 0100");
  a.Add("Brown", "Ann", "(555) 0200");

  const SyncSummary first = a.Sync(server);
  ASSERT_TRUE(first.ok()) << first.error;
  EXPECT_TRUE(first.full);
  EXPECT_EQ(first.received, 1);
  EXPECT_EQ(first.sent, 2);
  EXPECT_EQ(a.Text("Jones", kHomePhone), "(555) 0300");
  EXPECT_EQ(a.Text("Jones", kUidSlot), "jones-uid");
  ServerBook remote(server);
  EXPECT_EQ(remote.cards(), 3);
  EXPECT_EQ(remote.Text("Smith", kHomePhone), "(555) 0100");
  // Every card has its UID, the server files it under it, and the state knows it.
  for (const char* last : {"Smith", "Brown"}) {
    const std::string uid = a.Text(last, kUidSlot);
    ASSERT_FALSE(uid.empty());
    // NewMemberHref gives a whole URL, while the fake keys members by path, so Path strips the
    // scheme and host before the lookup.
    EXPECT_EQ(server.members().count(FakeServer::Path(sync::NewMemberHref(server.url(), uid))), 1u);
    EXPECT_EQ(a.state.cards.count(uid), 1u);
  }
  EXPECT_FALSE(a.session.CanUndo());  // a sync ends the undo history
  SyncState stored;
  // Read back from disk, the state holds all three cards, including the received one, plus the
  // server's url.
  ASSERT_EQ(stored.Load(StatePath()).status, SyncState::LoadStatus::kLoaded);
  EXPECT_EQ(stored.cards.size(), 3u);
  EXPECT_EQ(stored.url, server.url());

  // The card from another program is not sent back just because Vantry
  // writes it otherwise.
  const int steps = static_cast<int>(a.session.step_count());
  const SyncSummary second = a.Sync(server);
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_FALSE(second.full);
  EXPECT_EQ(second.Text(), "0 received, 0 sent");
  EXPECT_EQ(second.requests, 1);  // the changes since the token, and nothing more
  EXPECT_EQ(static_cast<int>(a.session.step_count()), steps);
}

TEST_F(SyncEngineTest, TwoDevicesShareTheirChangesThroughOneServer) {
  FakeServer server;
  Device a(StatePath("a.json")), b(StatePath("b.json"));
  a.Add("Smith", "John", "(555) 0100");
  ASSERT_TRUE(a.Sync(server).ok());
  ASSERT_TRUE(b.Sync(server).ok());
  EXPECT_EQ(b.Text("Smith", kHomePhone), "(555) 0100");

  a.Add("Brown", "Ann", "(555) 0200");  // added on A appears on B
  ASSERT_TRUE(a.Sync(server).ok());
  // B's token predates A's new card, so B's sync lists exactly that one member.
  EXPECT_EQ(b.Sync(server).received, 1);
  EXPECT_EQ(b.Text("Brown", kHomePhone), "(555) 0200");
  EXPECT_EQ(b.Text("Brown", kUidSlot), a.Text("Brown", kUidSlot));

  b.Edit("Smith", kWorkPhone, "(555) 0999");  // edited on B appears on A
  EXPECT_EQ(b.Sync(server).sent, 1);
  EXPECT_EQ(a.Sync(server).received, 1);
  EXPECT_EQ(a.Text("Smith", kWorkPhone), "(555) 0999");

  a.Remove("Brown");  // deleted on A goes from B
  // One deletion is counted differently by each side: as deleted_there by the device that removed
  // the card, and as deleted_here by the device that takes it in.
  EXPECT_EQ(a.Sync(server).deleted_there, 1);
  EXPECT_EQ(b.Sync(server).deleted_here, 1);
  EXPECT_EQ(b.Count("Brown"), 0);
  EXPECT_EQ(ServerBook(server).cards(), 1);
  // Smith is left alone by the deletion and stays once on each device.
  EXPECT_EQ(a.Count("Smith") + b.Count("Smith"), 2);
  EXPECT_EQ(a.Sync(server).Text(), "0 received, 0 sent");
}

// What each side does to the card "Smith, John" (home (555) 0100, work
// (555) 0200) between two syncs, and how both sides end.
struct SideCase {
  const char* name;
  int local_slot;  // -1: untouched; -2: deleted
  const char* local_value;
  // The same codes as local_slot, applied to the server's member through RemoteEdit or
  // RemoteRemove.
  int remote_slot;
  const char* remote_value;
  bool exists;  // the card is on both sides afterwards
  const char* home;
  const char* work;
  const char* note_line;  // a line the note must hold, or empty
  bool conflict;
};

// Trace "both edit one field": the server's (555) 0122 wins, the book's (555) 0111 goes into the
// note as "Before sync: Home phone (555) 0111", and a conflict is reported. In both
// delete-and-edit rows the edit wins without a conflict.
const SideCase kSideCases[] = {
    {"edit here", kHomePhone, "(555) 0111", -1, "", true, "(555) 0111", "(555) 0200", "", false},
    {"edit there", -1, "", kHomePhone, "(555) 0122", true, "(555) 0122", "(555) 0200", "", false},
    {"delete here", -2, "", -1, "", false, "", "", "", false},
    {"delete there", -1, "", -2, "", false, "", "", "", false},
    {"both edit other fields", kHomePhone, "(555) 0111", kWorkPhone, "(555) 0222", true, "(555) 0111",
     "(555) 0222", "", false},
    {"both edit one field alike", kHomePhone, "(555) 0133", kHomePhone, "(555) 0133", true, "(555) 0133",
     "(555) 0200", "", false},
    {"both edit one field", kHomePhone, "(555) 0111", kHomePhone, "(555) 0122", true, "(555) 0122", "(555) 0200",
     "Before sync: Home phone (555) 0111", true},
    {"delete here, edit there", -2, "", kHomePhone, "(555) 0122", true, "(555) 0122", "(555) 0200", "", false},
    {"edit here, delete there", kHomePhone, "(555) 0111", -2, "", true, "(555) 0111", "(555) 0200", "", false},
    {"delete on both sides", -2, "", -2, "", false, "", "", "", false},
};

TEST_F(SyncEngineTest, EditsDeletionsAndConflictsOnEachSide) {
  for (const SideCase& c : kSideCases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    Device a;
    // The work phone is set before the first sync so the synced base holds both phones; Brown is a
    // bystander that must stay on the server in every case.
    a.Add("Smith", "John", "(555) 0100");
    a.Edit("Smith", kWorkPhone, "(555) 0200");
    a.Add("Brown", "Ann");
    ASSERT_TRUE(a.Sync(server).ok());

    if (c.local_slot == -2) a.Remove("Smith");
    else if (c.local_slot >= 0) a.Edit("Smith", c.local_slot, c.local_value);
    // The text RemoteEdit replaces: the home phone when the server edits the home phone, otherwise
    // the work phone. It is used only when remote_slot is a slot.
    const std::string old_text = c.remote_slot == kHomePhone ? "(555) 0100" : "(555) 0200";
    if (c.remote_slot == -2) RemoteRemove(server, "Smith");
    else if (c.remote_slot >= 0) RemoteEdit(server, "Smith", old_text, c.remote_value);

    const SyncSummary s = a.Sync(server);
    ASSERT_TRUE(s.ok()) << s.error;
    ServerBook remote(server);
    EXPECT_EQ(a.Count("Smith"), c.exists ? 1 : 0) << s.Text();
    EXPECT_EQ(remote.Count("Smith"), c.exists ? 1 : 0);
    EXPECT_EQ(remote.Count("Brown"), 1);
    if (c.exists) {
      EXPECT_EQ(a.Text("Smith", kHomePhone), c.home);
      EXPECT_EQ(a.Text("Smith", kWorkPhone), c.work);
      EXPECT_EQ(remote.Text("Smith", kHomePhone), c.home);
      EXPECT_EQ(remote.Text("Smith", kWorkPhone), c.work);
      // Equal notes on both sides show that a conflict note was sent back to the server.
      EXPECT_EQ(remote.Text("Smith", kNote), a.Text("Smith", kNote));
    }
    if (*c.note_line) {
      EXPECT_NE(a.Text("Smith", kNote).find(c.note_line), std::string::npos) << a.Text("Smith", kNote);
    }
    EXPECT_EQ(s.conflicts, c.conflict ? std::vector<std::string>{"Smith, John"} : std::vector<std::string>{});
    if (c.conflict) {
      // A conflict counts once each way: the server's card taken in, and the merged card with its
      // note sent back.
      EXPECT_EQ(s.Text(), "1 received, 1 sent, 1 conflict kept in the note of Smith, John");
    }
    // Both sides agree now: nothing is left to do.
    const SyncSummary again = a.Sync(server);
    EXPECT_EQ(again.Text(), "0 received, 0 sent");
  }
}

// Both devices edit the note after the same base, and each also changes one other field. B syncs
// first, so A meets B's version on the server.
TEST_F(SyncEngineTest, ChangedFieldsOfBothSidesMergeAndNotesKeepTheBooksLines) {
  FakeServer server;
  Device a, b;
  a.Add("Smith", "John", "(555) 0100");
  a.Edit("Smith", kNote, "met at the fair");
  ASSERT_TRUE(a.Sync(server).ok());
  ASSERT_TRUE(b.Sync(server).ok());
  a.Edit("Smith", kNote, "met at the fair\r\nlikes tea");
  a.Edit("Smith", kEmail, "john@example.com");
  b.Edit("Smith", kNote, "met at the fair\r\nowes me a book");
  b.Edit("Smith", kCity, "Springfield");
  ASSERT_TRUE(b.Sync(server).ok());
  const SyncSummary s = a.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_EQ(a.Text("Smith", kEmail), "john@example.com");
  EXPECT_EQ(a.Text("Smith", kCity), "Springfield");
  // Email and city merge from each side. For the note, the server's text is kept and only A's line
  // absent from the base ("likes tea") is appended behind "Before sync: Note".
  EXPECT_EQ(a.Text("Smith", kNote), "met at the fair\r\nowes me a book\r\nBefore sync: Note likes tea");
  EXPECT_EQ(s.conflicts, std::vector<std::string>{"Smith, John"});
  ASSERT_TRUE(b.Sync(server).ok());
  EXPECT_EQ(b.Text("Smith", kNote), a.Text("Smith", kNote));
  EXPECT_EQ(b.Text("Smith", kEmail), "john@example.com");
}

TEST_F(SyncEngineTest, AForgottenTokenMakesOneFullReconciliationWithoutDuplicates) {
  FakeServer server;
  Device a(StatePath());
  a.Add("Smith", "John", "(555) 0100");
  a.Add("Brown", "Ann");
  ASSERT_TRUE(a.Sync(server).ok());
  a.Edit("Smith", kHomePhone, "(555) 0111");
  server.Store("jones.vcf", ForeignVCard("jones-uid", "Jones", "Mary", "(555) 0300"));
  // ForgetTokens bumps the epoch, so the device's stored token no longer carries the current
  // prefix and Changes refuses it. The engine must then list the whole collection.
  server.ForgetTokens();
  // Cleared so the counts cover only the sync below.
  server.calls.clear();

  const SyncSummary s = a.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_TRUE(s.full);
  EXPECT_EQ(server.calls["changes"], 2);  // the refused token, then the whole collection once
  EXPECT_EQ(s.received, 1);
  // Jones is received and the Smith edit is sent, while Brown and Smith are matched to their
  // members instead of being sent again.
  EXPECT_EQ(s.sent, 1);
  ServerBook remote(server);
  EXPECT_EQ(remote.cards(), 3);
  EXPECT_EQ(remote.Text("Smith", kHomePhone), "(555) 0111");
  EXPECT_EQ(a.session.store().CountVisible(), 3);
  // The full sync stored a fresh token, so the next one is incremental.
  EXPECT_FALSE(a.Sync(server).full);
}

TEST_F(SyncEngineTest, ACopiedBookWithAFreshStateIsMatchedByUid) {
  FakeServer server;
  Device a(StatePath("a.json"));
  a.Add("Smith", "John", "(555) 0100");
  a.Add("Brown", "Ann");
  ASSERT_TRUE(a.Sync(server).ok());
  const std::string book = (dir / "book.vnt").string();
  ASSERT_TRUE(a.session.SaveTo(book));

  // The copy opens the same book under a new state file, so it has no token and no base for any
  // card.
  Device copy(StatePath("copy.json"));
  fs::copy_file(book, book + ".copy");
  ASSERT_EQ(copy.session.Open(book + ".copy"), BookSession::OpenOutcome::kOpened);
  copy.Edit("Brown", kCity, "Springfield");
  const SyncSummary s = copy.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  // With no token the sync is full. Brown and Smith are matched to the existing members by UID,
  // which is why the server still holds 2 cards.
  EXPECT_TRUE(s.full);
  EXPECT_EQ(s.Text(), "1 received, 1 sent, 1 conflict kept in the note of Brown, Ann");
  ServerBook remote(server);
  EXPECT_EQ(remote.cards(), 2);
  EXPECT_EQ(copy.session.store().CountVisible(), 2);
  // Neither side had a base, so the server's value won and the book's is kept.
  EXPECT_EQ(copy.Text("Brown", kCity), "");
  EXPECT_NE(copy.Text("Brown", kNote).find("Before sync: City Springfield"), std::string::npos);
}

TEST_F(SyncEngineTest, AFailureAtAnyRequestLeavesBookAndStateAsTheyWere) {
  // Each setup needs one request of every kind: the changes, a fetch, a new
  // card, a changed card and a deletion.
  auto setup = [&](FakeServer& server, Device& a) {
    // Smith, Brown and Clark are synced first. After that, Davis is new, Smith is changed, Clark
    // is removed, and Jones is new on the server.
    a.Add("Smith", "John", "(555) 0100");
    a.Add("Brown", "Ann", "(555) 0200");
    a.Add("Clark", "Carl");
    ASSERT_TRUE(a.Sync(server).ok());
    a.Add("Davis", "Dora");
    a.Edit("Smith", kHomePhone, "(555) 0111");
    a.Remove("Clark");
    server.Store("jones.vcf", ForeignVCard("jones-uid", "Jones", "Mary", "(555) 0300"));
  };
  int requests = 0;
  {
    FakeServer server;
    Device a;
    setup(server, a);
    // A sync that does not fail counts the requests the scenario needs; later runs fail each of
    // them in turn.
    requests = a.Sync(server).requests;
  }
  // Five requests: the changes, one fetch for Jones, a PUT for Davis, a PUT for Smith, and a
  // DELETE for Clark.
  ASSERT_EQ(requests, 5);
  for (int failing = 1; failing <= requests; ++failing) {
    SCOPED_TRACE("request " + std::to_string(failing));
    FakeServer server;
    Device a(StatePath());
    setup(server, a);
    const std::string book = Dump(a.session), state = StateBytes();
    const std::size_t steps = a.session.step_count();
    // fail_at counts requests over the server's whole life, and setup's own sync already made
    // some, so the number is offset by what came before.
    server.fail_at = server.requests() + failing;
    const SyncSummary s = a.Sync(server);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error.find("the connection to dav.example was reset"), std::string::npos) << s.error;
    // The error must give both the cause and the fact that the book was left unchanged.
    EXPECT_NE(s.error.find("not changed"), std::string::npos) << s.error;
    // The dump covers the whole book, so a partly applied sync would show here.
    EXPECT_EQ(Dump(a.session), book);
    EXPECT_EQ(StateBytes(), state);
    EXPECT_EQ(a.session.step_count(), steps);

    // The next sync finishes the work, and what the failed one did on the
    // server is no duplicate.
    const SyncSummary next = a.Sync(server);
    ASSERT_TRUE(next.ok()) << next.error;
    ServerBook remote(server);
    // Requests made before the failing one, such as a PUT that went through, may already be on the
    // server; the next sync must not add those cards a second time.
    for (const char* last : {"Smith", "Brown", "Davis", "Jones"}) {
      EXPECT_EQ(remote.Count(last), 1) << last;
      EXPECT_EQ(a.Count(last), 1) << last;
    }
    EXPECT_EQ(remote.Count("Clark"), 0);
    EXPECT_EQ(remote.Text("Smith", kHomePhone), "(555) 0111");
    EXPECT_EQ(a.Text("Smith", kHomePhone), "(555) 0111");
    EXPECT_TRUE(next.conflicts.empty());
  }
}

TEST_F(SyncEngineTest, AServerThatGivesNoEtagOnPutIsAskedAgainNextTime) {
  FakeServer server;
  // Every PUT now answers without an ETag, so the state records an empty ETag for the card it
  // sent.
  server.no_etag_on_put = true;
  Device a;
  a.Add("Smith", "John", "(555) 0100");
  ASSERT_TRUE(a.Sync(server).ok());
  ASSERT_EQ(a.state.cards.size(), 1u);
  EXPECT_EQ(a.state.cards.begin()->second.etag, "");
  a.Edit("Smith", kHomePhone, "(555) 0111");
  server.calls.clear();
  // With no ETag on record, the engine has to learn the member's current one before it can send a
  // conditional PUT.
  const SyncSummary s = a.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  // The member was fetched for its ETag; the change went up conditional on it.
  EXPECT_EQ(server.calls["fetch"], 1);
  EXPECT_EQ(s.sent, 1);
  EXPECT_TRUE(s.conflicts.empty());
  EXPECT_EQ(ServerBook(server).Text("Smith", kHomePhone), "(555) 0111");
  // The PUT again gave no ETag, so the state keeps an empty one and never the ETag that was
  // fetched.
  EXPECT_EQ(a.state.cards.begin()->second.etag, "");  // never the old one
  server.no_etag_on_put = false;
  EXPECT_EQ(a.Sync(server).Text(), "0 received, 0 sent");
  // With ETags back, a sync that counts nothing received or sent still fills in the card's ETag.
  EXPECT_FALSE(a.state.cards.begin()->second.etag.empty());
}

TEST_F(SyncEngineTest, ACardChangedOnTheServerWhileItIsSentIsMerged) {
  FakeServer server;
  Device a;
  a.Add("Smith", "John", "(555) 0100");
  ASSERT_TRUE(a.Sync(server).ok());
  a.Edit("Smith", kHomePhone, "(555) 0111");
  a.Edit("Smith", kCity, "Springfield");
  // FakeServer bumps calls[kind] before calling this hook. Reading calls["put"] inserts that key,
  // so size() is 2 once "changes" and "put" are the only kinds seen. The remote edit therefore
  // happens just before the first PUT is answered, and that PUT's If-Match fails.
  server.before_request = [&](int) {
    if (server.calls["put"] == 1 && server.calls.size() == 2) RemoteEdit(server, "Smith", "(555) 0100", "(555) 0122");
  };
  // Cleared after the hook is set; the hook only runs inside Sync, so it sees counts from this
  // sync alone.
  server.calls.clear();
  const SyncSummary s = a.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_EQ(server.calls["put"], 2);  // refused, then sent again merged
  // On the refused PUT, the server's home phone wins and the book's goes into the note; the city
  // has no rival and is sent.
  EXPECT_EQ(a.Text("Smith", kHomePhone), "(555) 0122");
  EXPECT_EQ(a.Text("Smith", kCity), "Springfield");
  EXPECT_NE(a.Text("Smith", kNote).find("Before sync: Home phone (555) 0111"), std::string::npos);
  EXPECT_EQ(ServerBook(server).Text("Smith", kCity), "Springfield");
  EXPECT_EQ(s.conflicts, std::vector<std::string>{"Smith, John"});
}

// Undoing what the server sent would send it back as the user's own
// change: a sync ends the undo history, and the book stays as the sync left it.
TEST_F(SyncEngineTest, ASyncEndsTheUndoHistory) {
  FakeServer server;
  Device a, b;
  a.Add("Smith", "John", "(555) 0100", "uid-smith");
  a.Add("Brown", "Ann", "", "uid-brown");
  ASSERT_TRUE(a.Sync(server).ok());
  ASSERT_TRUE(b.Sync(server).ok());
  b.Edit("Smith", kHomePhone, "(555) 0111");
  b.Remove("Brown");
  b.Add("Jones", "Mary", "", "uid-jones");
  ASSERT_TRUE(b.Sync(server).ok());

  const std::string before = Dump(a.session);
  const SyncSummary s = a.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  // Smith's new phone and Jones make the 2 received; Brown, removed on B, is the 1 deleted here.
  EXPECT_EQ(s.Text(), "2 received, 0 sent, 1 deleted here");
  EXPECT_NE(Dump(a.session), before);
  EXPECT_FALSE(a.session.CanUndo());
  EXPECT_TRUE(a.session.dirty());  // nothing saved it (no save_book here)
}

TEST_F(SyncEngineTest, AnIncrementalSyncAsksNoMoreOfALargerBook) {
  // Builds a book of the given size, syncs it, and changes one card on each side before a second
  // sync; it returns that second sync's request count.
  auto incremental = [](int cards) {
    FakeServer server;
    Device a;
    for (int i = 0; i < cards; ++i) a.Add("Card" + std::to_string(i), "Some", "(555) " + std::to_string(1000 + i));
    EXPECT_TRUE(a.Sync(server).ok());
    a.Edit("Card1", kCity, "Springfield");
    RemoteEdit(server, "Card2", "(555) 1002", "(555) 2002");
    const SyncSummary s = a.Sync(server);
    EXPECT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(s.received, 1);
    EXPECT_EQ(s.sent, 1);
    return s.requests;
  };
  // The request count of an incremental sync has to follow what changed, not the size of the book.
  EXPECT_EQ(incremental(10), incremental(1000));
}

TEST_F(SyncEngineTest, ADryRunChangesNothingAndSaysWhatASyncWould) {
  FakeServer server;
  Device a(StatePath());
  a.Add("Smith", "John", "(555) 0100");
  a.Add("Brown", "Ann");
  ASSERT_TRUE(a.Sync(server).ok());
  a.Edit("Smith", kHomePhone, "(555) 0111");
  a.Remove("Brown");
  server.Store("jones.vcf", ForeignVCard("jones-uid", "Jones", "Mary", "(555) 0300"));
  const std::string book = Dump(a.session), state = StateBytes();
  const auto members = server.members().size();
  server.calls.clear();
  SyncOptions options;
  // A dry run still lists and fetches, but must not write the book, the state or any member.
  options.dry_run = true;
  const SyncSummary s = a.Sync(server, options);
  ASSERT_TRUE(s.ok()) << s.error;
  // The summary says what a real sync would do: Jones received, Smith sent, Brown deleted on the
  // server.
  EXPECT_EQ(s.Text(), "1 received, 1 sent, 1 deleted on the server");
  EXPECT_EQ(Dump(a.session), book);
  EXPECT_EQ(StateBytes(), state);
  EXPECT_EQ(server.members().size(), members);
  // Reading "put" and "delete" inserts them as zero when absent, so the sum is 0 unless either
  // request was made.
  EXPECT_EQ(server.calls["put"] + server.calls["delete"], 0);
}

TEST_F(SyncEngineTest, TheBookIsSavedBeforeTheStateAndAFailedSaveKeepsTheState) {
  FakeServer server;
  Device a(StatePath());
  a.Add("Smith", "John");
  ASSERT_TRUE(a.Sync(server).ok());
  server.Store("jones.vcf", ForeignVCard("jones-uid", "Jones", "Mary", "(555) 0300"));
  const std::string state = StateBytes();
  SyncOptions options;
  int saves = 0;
  // The callback runs while the state file is still unchanged. Returning false with an error makes
  // the sync fail and keeps the old state.
  options.save_book = [&](std::string& error) {
    ++saves;
    EXPECT_EQ(StateBytes(), state);  // not yet written
    error = "the disk is full";
    return false;
  };
  const SyncSummary s = a.Sync(server, options);
  EXPECT_EQ(saves, 1);
  EXPECT_NE(s.error.find("the disk is full"), std::string::npos) << s.error;
  EXPECT_EQ(StateBytes(), state);
  // Nothing received: no save is asked for.
  Device b(StatePath("b.json"));
  // B's first sync, without a callback, takes in Smith and Jones, so its next sync receives
  // nothing.
  ASSERT_TRUE(b.Sync(server).ok());
  saves = 0;
  // This callback counts its calls and returns true.
  options.save_book = [&](std::string&) { return ++saves > 0; };
  EXPECT_TRUE(b.Sync(server, options).ok());
  EXPECT_EQ(saves, 0);
}

TEST_F(SyncEngineTest, ADamagedStateIsReportedAndMakesAFullReconciliation) {
  FakeServer server;
  Device a(StatePath());
  a.Add("Smith", "John", "(555) 0100");
  ASSERT_TRUE(a.Sync(server).ok());
  // Each damaged text is written over the state file in turn; the loop checks the load result and
  // then a recovery sync.
  for (const char* damage : {"{\"format\": 1, \"url\": 3", "[]", "{\"format\": 99}", "\xff\xfe garbage"}) {
    SCOPED_TRACE(damage);
    ASSERT_TRUE(WriteFileAtomically(StatePath(), damage));
    SyncState state;
    const auto loaded = state.Load(StatePath());
    // Every damaged text must load as kDamaged, with an error that names the file and no cards.
    EXPECT_EQ(loaded.status, SyncState::LoadStatus::kDamaged);
    EXPECT_NE(loaded.error.find(StatePath()), std::string::npos) << loaded.error;
    EXPECT_TRUE(state.cards.empty());
    a.state = state;
    const SyncSummary s = a.Sync(server);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_TRUE(s.full);
    // With no state the sync is full, yet the card is matched to its member by UID: nothing is
    // sent and the server still holds 1 card.
    EXPECT_EQ(s.Text(), "0 received, 0 sent");
    EXPECT_EQ(ServerBook(server).cards(), 1);
    // The recovery sync leaves a state file that loads again.
    EXPECT_EQ(a.state.Load(StatePath()).status, SyncState::LoadStatus::kLoaded);
  }
}

TEST_F(SyncEngineTest, TheStateFileIsNamedForTheBookAndKeepsEveryField) {
  // VANTRY_DATA_DIR is set only around the two SyncStatePath calls and removed straight after, so
  // later tests do not inherit it.
  ASSERT_EQ(::setenv("VANTRY_DATA_DIR", (dir / "data").c_str(), 1), 0);
  const std::string one = sync::SyncStatePath((dir / "My Book.vnt").string());
  const std::string other = sync::SyncStatePath((dir / "sub" / "My Book.vnt").string());
  ::unsetenv("VANTRY_DATA_DIR");
  EXPECT_EQ(fs::path(one).parent_path(), dir / "data" / "sync");
  // The file name starts with the book's name, a space turned to '_', then '-'. Two books named
  // "My Book.vnt" in different folders still get different files.
  EXPECT_EQ(fs::path(one).filename().string().rfind("My_Book-", 0), 0u) << one;
  EXPECT_EQ(fs::path(one).extension(), ".json");
  EXPECT_NE(one, other);

  SyncState state;
  state.path = one;
  state.url = "https://dav.example/c/";
  state.token = "e0-v7";
  // u1's vCard holds bytes outside ASCII, and u2 has an empty ETag; both must survive a save and
  // load unchanged.
  state.cards["u1"] = {"u1", "/c/u1.vcf", "\"e1\"", "BEGIN:VCARD\r\nN:Sm\xc3\xafth;;;;\r\nEND:VCARD\r\n"};
  state.cards["u2"] = {"u2", "/c/u2.vcf", "", "BEGIN:VCARD\r\nEND:VCARD\r\n"};
  std::string error;
  ASSERT_TRUE(state.Save(&error)) << error;  // makes the folder
  SyncState read;
  ASSERT_EQ(read.Load(one).status, SyncState::LoadStatus::kLoaded);
  EXPECT_EQ(read.url, state.url);
  EXPECT_EQ(read.token, state.token);
  ASSERT_EQ(read.cards.size(), 2u);
  EXPECT_EQ(read.cards["u1"].vcard, state.cards["u1"].vcard);
  EXPECT_EQ(read.cards["u2"].etag, "");
  // Equal JSON checks every field, beyond the ones compared one by one above.
  EXPECT_EQ(read.ToJson(), state.ToJson());
  // A file that does not exist loads as kNone, distinct from kDamaged.
  EXPECT_EQ(SyncState().Load((dir / "none.json").string()).status, SyncState::LoadStatus::kNone);
}

// Review: undoing a Sync step takes back what the sync did to the book; the
// next sync must not turn that into deleting another device's new card on
// the server, or into sending the old value over another device's edit.
TEST_F(SyncEngineTest, UndoOfASyncThenSyncAgainKeepsTheOtherDevicesCards) {
  FakeServer server;
  Device a, b;
  a.Add("Smith", "John", "(555) 0100", "uid-smith");
  ASSERT_TRUE(a.Sync(server).ok());
  ASSERT_TRUE(b.Sync(server).ok());
  b.Edit("Smith", kHomePhone, "(555) 0111");
  b.Add("Jones", "Mary", "", "uid-jones");
  ASSERT_TRUE(b.Sync(server).ok());

  ASSERT_TRUE(a.Sync(server).ok());
  EXPECT_FALSE(a.session.CanUndo());  // a sync cannot be taken back
  // CanUndo is false just above, so this Undo has nothing to take back; the book stays as the sync
  // left it.
  a.session.Undo();
  const SyncSummary s = a.Sync(server);
  ASSERT_TRUE(s.ok()) << s.error;
  // The next sync must delete nothing on the server and leave B's phone and B's new card in place.
  EXPECT_EQ(s.deleted_there, 0) << s.Text();
  EXPECT_EQ(ServerBook(server).Count("Jones"), 1);
  EXPECT_EQ(ServerBook(server).Text("Smith", kHomePhone), "(555) 0111");
  ASSERT_TRUE(b.Sync(server).ok());
  EXPECT_EQ(b.Count("Jones"), 1);
}

// Review: a server whose listings give no ETag, or only weak ones (W/"..."),
// which If-Match never matches. The book's edit and deletion must reach the
// server, or the sync must say that they did not; here both are dropped
// after two 412s and the sync reports success.
class EtagMangler : public sync::Server {
 public:
  // Forwards every call to the FakeServer. ETags coming back from listings, fetches and PUT
  // answers are first passed through mangle.
  EtagMangler(FakeServer& inner, std::function<std::string(const std::string&)> mangle)
      : inner_(inner), mangle_(std::move(mangle)) {}
  const std::string& url() const override { return inner_.url(); }
  const std::string& error() const override { return inner_.error(); }
  int requests() const override { return inner_.requests(); }
  sync::Status Changes(const std::string& token, sync::Delta& out) override {
    const sync::Status status = inner_.Changes(token, out);
    for (sync::RemoteCard& c : out.changed) c.etag = mangle_(c.etag);
    return status;
  }
  sync::Status Fetch(const std::vector<std::string>& hrefs, std::vector<sync::RemoteCard>& out) override {
    const sync::Status status = inner_.Fetch(hrefs, out);
    for (sync::RemoteCard& c : out) c.etag = mangle_(c.etag);
    return status;
  }
  sync::PutResult Put(const std::string& href, const std::string& vcard, const std::string& etag) override {
    sync::PutResult r = inner_.Put(href, vcard, etag);
    r.etag = mangle_(r.etag);
    return r;
  }
  // Delete, like the ETag arguments of Put, reaches the fake unchanged, so the fake compares
  // whatever the engine sends against its own strong ETags.
  sync::Status Delete(const std::string& href, const std::string& etag) override { return inner_.Delete(href, etag); }

 private:
  FakeServer& inner_;
  std::function<std::string(const std::string&)> mangle_;
};

TEST_F(SyncEngineTest, EditsAndDeletionsReachAServerWithoutStrongEtags) {
  // One case blanks every ETag; the other prefixes W/ to each one that is not empty.
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> mangle;
  } cases[] = {
      {"no ETags", [](const std::string&) { return std::string(); }},
      {"weak ETags", [](const std::string& e) { return e.empty() ? e : "W/" + e; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer fake;
    EtagMangler server(fake, c.mangle);
    Device a;
    a.Add("Smith", "John", "(555) 0100");
    a.Add("Brown", "Ann", "(555) 0200");
    ASSERT_TRUE(a.Sync(server).ok());
    a.Edit("Smith", kHomePhone, "(555) 0111");
    a.Remove("Brown");
    const SyncSummary s = a.Sync(server);
    if (!s.ok()) continue;  // saying so is enough
    // When the sync reports success, the fake's members must hold the new phone and no longer hold
    // Brown.
    EXPECT_EQ(ServerBook(fake).Text("Smith", kHomePhone), "(555) 0111") << s.Text();
    EXPECT_EQ(ServerBook(fake).Count("Brown"), 0) << s.Text();
  }
}

// Review: the UID a sync gives a card is written into that one record, out
// of the undo step. Undoing an edit made before the first sync brings back
// the older record, which has no UID: the next sync deletes the member and
// puts the card again under a new UID, and with another device's edit of the
// card meanwhile every side ends with two cards.
TEST_F(SyncEngineTest, UndoOfAnEditMadeBeforeTheFirstSyncKeepsTheCardsUid) {
  FakeServer server;
  Device a, b;
  a.Add("Smith", "John", "(555) 0100");  // a card without a UID, as the editor adds it
  a.Edit("Smith", kCity, "Springfield");
  ASSERT_TRUE(a.Sync(server).ok());
  const std::string uid = a.Text("Smith", kUidSlot);
  ASSERT_FALSE(uid.empty());
  ASSERT_TRUE(b.Sync(server).ok());
  b.Edit("Smith", kHomePhone, "(555) 0111");
  EXPECT_FALSE(a.session.CanUndo());  // the edit before the sync stays, with the UID the sync gave
  a.session.Undo();
  // The UID the first sync gave must still be on the card, so the next sync matches the same
  // member.
  EXPECT_EQ(a.Text("Smith", kUidSlot), uid);
  ASSERT_TRUE(a.Sync(server).ok());
  ASSERT_TRUE(b.Sync(server).ok());
  // Three syncs carry B's edit of Smith through the server to A.
  ASSERT_TRUE(a.Sync(server).ok());
  EXPECT_EQ(a.Count("Smith"), 1);
  EXPECT_EQ(b.Count("Smith"), 1);
  EXPECT_EQ(ServerBook(server).Count("Smith"), 1);
}

TEST(SyncHelpers, HrefsUidsAndTheSummaryText) {
  // A slash is added when the collection url lacks one, and the UID is percent-encoded: "a/b c"
  // becomes "a%2Fb%20c.vcf".
  EXPECT_EQ(sync::NewMemberHref("https://h/c/", "a-1"), "https://h/c/a-1.vcf");
  EXPECT_EQ(sync::NewMemberHref("https://h/c", "a/b c"), "https://h/c/a%2Fb%20c.vcf");
  // The property is found behind the "item1." group prefix and its parameter, and the folded
  // continuation " d" is joined on. The leading space of the value is dropped, giving "abcd".
  EXPECT_EQ(sync::VCardUid("BEGIN:VCARD\r\nitem1.uid;VALUE=text: abc\r\n d\r\nEND:VCARD\r\n"), "abcd");
  // A vCard with no UID property gives an empty UID, even with bare line feeds as line ends.
  EXPECT_EQ(sync::VCardUid("BEGIN:VCARD\nN:x;;;;\nEND:VCARD\n"), "");
  SyncSummary s;
  s.received = 12;
  s.sent = 3;
  s.conflicts = {"Smith, John"};
  // With one conflict the text is singular ("conflict", "note"). Counts that are zero, such as
  // deleted_there here, are left out.
  EXPECT_EQ(s.Text(), "12 received, 3 sent, 1 conflict kept in the note of Smith, John");
  s.conflicts.push_back("Doe, Jane");
  s.deleted_there = 2;
  // With two conflicts the text turns plural and the names are joined by "; ". deleted_there now
  // appears as "deleted on the server".
  EXPECT_EQ(s.Text(), "12 received, 3 sent, 2 deleted on the server, 2 conflicts kept in the notes of Smith, John; Doe, Jane");
  const auto j = s.Json();
  EXPECT_EQ(j["received"], 12);
  EXPECT_EQ(j["conflicts"].size(), 2u);
  // Json gives the counts as numbers and the conflicts as an array; a summary with no error has a
  // null "error".
  EXPECT_TRUE(j["error"].is_null());
}

}  // namespace
}  // namespace vantry
