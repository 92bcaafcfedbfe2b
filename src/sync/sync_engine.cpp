#include "sync/sync_engine.h"

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "store/card_store.h"
#include "transfer/vcard.h"

namespace vantry::sync {
namespace {

// The fields a sync compares and merges: every labelled slot. Slot 25 is the
// UID (the card's identity, never merged) and 26 belongs to no field.
constexpr int kFieldCount = kLabelledSlots;
constexpr int kSpareSlot = 26;

// "https://host/book" and "https://host/book/" are one collection.
std::string_view WithoutSlash(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

// A card's texts and layout, whether the book's, the server's or the last
// exchanged one.
struct Fields {
  std::array<std::string, kSlotCount> text;
  std::int16_t mode = 1;
  // Another program's vCard may carry neither the card key nor the layout;
  // the import makes them up then, so they tell nothing about a change.
  bool key_known = true;
  bool layout_known = true;

  const std::string& uid() const { return text[kUidSlot]; }
};

Fields FieldsOf(const CardStore& store, CardRef card) {
  Fields f;
  for (int slot = 0; slot < kSlotCount; ++slot) f.text[static_cast<std::size_t>(slot)] = store.Text(card, slot);
  f.mode = store.Card(card).mode;
  return f;
}

const std::string& At(const Fields& f, int slot) { return f.text[static_cast<std::size_t>(slot)]; }
std::string& At(Fields& f, int slot) { return f.text[static_cast<std::size_t>(slot)]; }

// Whether `other` says nothing different from `mine`: what it does not carry
// counts as agreeing.
bool Agrees(const Fields& other, const Fields& mine) {
  for (int slot = 0; slot < kFieldCount; ++slot) {
    if (slot == kCardKey && !other.key_known) continue;
    if (At(other, slot) != At(mine, slot)) return false;
  }
  return !other.layout_known || other.mode == mine.mode;
}

// Fills in what a server's vCard did not carry from `fallback` (the book's
// card or the last exchanged one), or leaves it to the book to make up.
Fields Completed(Fields f, const Fields* fallback) {
  if (!f.key_known) At(f, kCardKey) = fallback ? At(*fallback, kCardKey) : std::string();
  if (!f.layout_known) f.mode = fallback ? fallback->mode : 1;
  f.key_known = f.layout_known = true;
  return f;
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string CardName(const Fields& f) {
  std::string name = At(f, kLastName);
  const std::string& first = At(f, kFirstName);
  if (!IsBlank(first)) name += ", " + first;
  return name;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool HasLine(const std::vector<std::string_view>& lines, std::string_view line) {
  for (std::string_view l : lines)
    if (l == line) return true;
  return false;
}

// The three-way merge of one card, field by field, against the last
// exchanged card (none when both sides made the card on their own). A field
// changed on both sides takes the server's value; the book's goes to
// `kept`, as a line for the note.
Fields Merge(const Fields* base, const Fields& local, const Fields& remote, std::vector<std::string>& kept) {
  Fields out = local;  // the UID and the unused slot are the book's
  for (int slot = 0; slot < kFieldCount; ++slot) {
    const std::string& l = At(local, slot);
    const bool known = slot != kCardKey || remote.key_known;
    const std::string& r = known ? At(remote, slot) : (base ? At(*base, slot) : l);
    std::string& o = At(out, slot);
    if (l == r || (base && At(*base, slot) == r)) {
      o = l;
    } else if (base && At(*base, slot) == l) {
      o = r;
    } else if (slot == kNote) {
      // The note: the server's, with the lines the book added that it lacks.
      o = r;
      const auto theirs = Lines(r);
      const auto before = base ? Lines(At(*base, slot)) : std::vector<std::string_view>();
      for (std::string_view line : Lines(l))
        if (!IsBlank(line) && !HasLine(theirs, line) && !HasLine(before, line))
          kept.push_back("Before sync: Note " + std::string(line));
    } else {
      o = r;
      if (!IsBlank(l)) kept.push_back("Before sync: " + std::string(FieldName(slot)) + " " + l);
    }
  }
  if (remote.layout_known && remote.mode != local.mode && !(base && base->mode == remote.mode)) out.mode = remote.mode;
  std::string& note = At(out, kNote);
  const auto present = Lines(note);
  std::vector<std::string> added;
  for (const std::string& line : kept)
    if (!HasLine(present, line)) added.push_back(line);
  for (const std::string& line : added) note += (note.empty() ? "" : "\r\n") + line;
  out.key_known = out.layout_known = true;
  return out;
}

// Calls `each(NAME, value)` for the properties of a vCard's text, unfolded,
// NAME in upper case without its group; stops when `each` returns false.
template <class Each>
void ForEachProperty(std::string_view text, Each each) {
  std::string line;
  auto handle = [&]() {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return true;
    std::string name = line.substr(0, std::min(colon, line.find(';')));
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return each(name, std::string_view(line).substr(colon + 1));
  };
  bool started = false;
  for (std::string_view l : Lines(text)) {
    if (started && !l.empty() && (l[0] == ' ' || l[0] == '\t')) {
      line.append(l.substr(1));
      continue;
    }
    if (started && !handle()) return;
    line.assign(l);
    started = true;
  }
  if (started) handle();
}

bool HasProperty(std::string_view vcard, std::string_view name) {
  bool found = false;
  ForEachProperty(vcard, [&](const std::string& n, std::string_view) {
    found = n == name;
    return !found;
  });
  return found;
}

// One member's path, however it is written: the server answers with paths
// where the engine made whole URLs, and escapes in either case.
std::string HrefKey(std::string_view href) {
  if (const std::size_t scheme = href.find("://"); scheme != std::string_view::npos) {
    const std::size_t path = href.find('/', scheme + 3);
    href = path == std::string_view::npos ? std::string_view("/") : href.substr(path);
  }
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string key;
  for (std::size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%' && i + 2 < href.size() && hex(href[i + 1]) >= 0 && hex(href[i + 2]) >= 0) {
      const char c = static_cast<char>(hex(href[i + 1]) * 16 + hex(href[i + 2]));
      const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_' || c == '~';
      if (unreserved) {
        key += c;
      } else {
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
        key += escape;
      }
      i += 2;
    } else {
      key += href[i];
    }
  }
  return key;
}

// The last part of an href without ".vcf": the name of a member whose vCard gives no UID.
std::string HrefStem(std::string_view href) {
  while (!href.empty() && href.back() == '/') href.remove_suffix(1);
  std::string_view name = href.substr(href.rfind('/') == std::string_view::npos ? 0 : href.rfind('/') + 1);
  if (name.size() > 4 && name.substr(name.size() - 4) == ".vcf") name.remove_suffix(4);
  return std::string(name);
}

// Reads and writes single vCards through the book's own import and export,
// in a scratch book of one card.
class VCards {
 public:
  explicit VCards(Host& host) : scratch_(host) {}

  std::optional<Fields> Read(std::string_view vcard) {
    scratch_.store.Clear();
    CardRef card = kNoCard;
    ImportVCards(scratch_, vcard, false, [&](CardRef c) {
      if (card == kNoCard) card = c;
    });
    if (card == kNoCard) return std::nullopt;
    Fields f = FieldsOf(scratch_.store, card);
    At(f, kUidSlot) = VCardUid(vcard);
    f.key_known = HasProperty(vcard, "X-VANTRY-KEY");
    f.layout_known = HasProperty(vcard, "X-VANTRY-LAYOUT");
    return f;
  }

  std::string Write(const Fields& f) {
    scratch_.store.Clear();
    CardStore& store = scratch_.store;
    const CardRef card = store.NewCard();
    if (card == kNoCard) return {};
    for (int slot = 0; slot < kSlotCount; ++slot) store.SetText(card, slot, At(f, slot));
    store.Card(card).mode = f.mode;
    store.InsertPlain(card);
    std::string text = ExportVCards(scratch_);
    // A server files a card by its UID; an export that leaves it out gets it here.
    if (!f.uid().empty() && !HasProperty(text, "UID")) {
      const std::size_t end = text.rfind("END:VCARD");
      if (end != std::string::npos) text.insert(end, "UID:" + f.uid() + "\r\n");
    }
    return text;
  }

 private:
  Book scratch_;
};

// A card of the book as the sync sees it.
struct Local {
  CardRef card = kNoCard;
  bool new_uid = false;  // the card had no UID (or another card's): it gets this one
  Fields fields;
  std::string vcard;
};

// A member of the collection as fetched.
struct Remote {
  std::string href, etag, vcard;
  Fields fields;
};

// Everything the sync knows and decides about one UID.
struct Item {
  std::string uid;
  const SyncedCard* base = nullptr;
  std::optional<Fields> base_fields;
  Local* local = nullptr;
  bool local_changed = false;
  std::optional<Remote> remote;
  bool remote_removed = false;

  // What becomes of it.
  std::optional<Fields> result;  // the card as it ends in the book; none: no card
  std::vector<std::string> kept;  // note lines kept from the book
  bool put = false, del = false;
  std::string href, etag;  // the member, and the ETag its request is conditional on
  bool in_state = false;   // the card is on both sides when the sync ends
  std::string state_etag;
  bool sent = false, deleted = false;
  bool state_from_remote = false;  // the upload did not happen: the state holds the server's card
  CardRef final_card = kNoCard;
};

const char* StatusText(Status status) {
  switch (status) {
    case Status::kOk: return "no error";
    case Status::kTokenInvalid: return "the server refused the sync token";
    case Status::kPrecondition: return "the card changed on the server meanwhile";
    case Status::kNotFound: return "not found on the server";
    case Status::kAuth: return "the server refused the user name or password";
    case Status::kFailed: return "the request failed";
  }
  return "the request failed";
}

class Engine {
 public:
  Engine(BookSession& session, Server& server, SyncState& state, const SyncOptions& options, SyncSummary& summary)
      : session_(session), store_(session.store()), server_(server), state_(state), options_(options),
        summary_(summary), vcards_(session.host()) {}

  void Run() {
    if (!Gather() || !AskChanges() || !FetchChanged()) return;
    Pair();
    for (Item& it : items_) Decide(it);
    if (options_.dry_run) {
      Count();
      return;
    }
    if (!Send()) return;
    Count();
    if (!Apply()) return;
    Commit();
  }

 private:
  bool Fail(const std::string& doing, Status status) {
    std::string why = server_.error();
    if (why.empty()) why = StatusText(status);
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();  // the sentence goes on
    summary_.error = doing + ": " + why + "; the book and its sync state were not changed";
    return false;
  }

  // The book's cards, each with a UID (a card without one, or with another
  // card's, gets a new one, which the book takes only when the sync ends).
  bool Gather() {
    base_ = state_;
    if (WithoutSlash(base_.url) != WithoutSlash(server_.url())) {
      // A state of another collection (or none) is no base: compare everything.
      base_.cards.clear();
      base_.token.clear();
    }
    for (const auto& [uid, card] : base_.cards) by_href_[HrefKey(card.href)] = uid;
    for (CardRef c = store_.First(); c != kNoCard; c = store_.Next(c)) {
      if (store_.Card(c).flags & kFlagDeleted) continue;
      Local local;
      local.card = c;
      local.fields = FieldsOf(store_, c);
      std::string uid(store_.Text(c, kUidSlot));
      if (uid.empty() || locals_.count(uid)) {
        uid = NewUid();
        local.new_uid = true;
        At(local.fields, kUidSlot) = uid;
      }
      local.vcard = vcards_.Write(local.fields);
      locals_.emplace(uid, std::move(local));
    }
    return true;
  }

  bool AskChanges() {
    Status status = server_.Changes(base_.token, delta_);
    summary_.full = base_.token.empty();
    if (status == Status::kTokenInvalid && !base_.token.empty()) {
      // The server forgot the token: once, the whole collection.
      delta_ = Delta();
      summary_.full = true;
      status = server_.Changes("", delta_);
    }
    if (status != Status::kOk) return Fail("Asking the server what changed", status);
    summary_.full = summary_.full || delta_.complete;
    return true;
  }

  bool FetchChanged() {
    std::vector<std::string> hrefs;
    std::set<std::string> asked;
    auto ask = [&](const std::string& href) {
      if (asked.insert(HrefKey(href)).second) hrefs.push_back(href);
    };
    std::set<std::string> listed;
    for (const RemoteCard& m : delta_.changed) {
      const std::string key = HrefKey(m.href);
      listed.insert(key);
      const auto known = by_href_.find(key);
      // Our own upload comes back with the ETag we already hold.
      if (known != by_href_.end()) {
        const SyncedCard& had = base_.cards.at(known->second);
        if (!had.etag.empty() && had.etag == m.etag) continue;
      }
      ask(m.href);
    }
    std::set<std::string> removed;
    if (summary_.full) {
      for (const auto& [key, uid] : by_href_)
        if (!listed.count(key)) removed.insert(key);
    } else {
      for (const std::string& href : delta_.removed) removed.insert(HrefKey(href));
    }
    // A card put without an ETag in the answer: its ETag (and the server's
    // form of it) comes now.
    for (const auto& [uid, card] : base_.cards)
      if (card.etag.empty() && !removed.count(HrefKey(card.href))) ask(card.href);

    std::vector<RemoteCard> got;
    if (!hrefs.empty()) {
      const Status status = server_.Fetch(hrefs, got);
      if (status != Status::kOk) return Fail("Fetching the changed cards", status);
    }
    std::set<std::string> arrived;
    for (RemoteCard& r : got) {
      arrived.insert(HrefKey(r.href));
      fetched_.push_back(std::move(r));
    }
    // Gone between the listing and the fetch: as good as removed.
    for (const std::string& href : hrefs)
      if (!arrived.count(HrefKey(href))) removed.insert(HrefKey(href));
    for (const std::string& key : removed) {
      const auto known = by_href_.find(key);
      if (known != by_href_.end()) removed_uids_.insert(known->second);
    }
    return true;
  }

  std::optional<Remote> ReadRemote(RemoteCard&& r, const std::string* listed_etag = nullptr) {
    std::optional<Fields> fields = vcards_.Read(r.vcard);
    if (!fields) return std::nullopt;
    Remote remote;
    remote.href = std::move(r.href);
    remote.etag = r.etag.empty() && listed_etag ? *listed_etag : std::move(r.etag);
    remote.vcard = std::move(r.vcard);
    remote.fields = std::move(*fields);
    return remote;
  }

  // Puts the book's cards, the server's and the last exchanged ones together by UID.
  void Pair() {
    std::map<std::string, std::string> listed_etags;
    for (const RemoteCard& m : delta_.changed) listed_etags[HrefKey(m.href)] = m.etag;
    std::map<std::string, Remote> remotes;
    for (RemoteCard& r : fetched_) {
      const std::string key = HrefKey(r.href);
      const auto listed = listed_etags.find(key);
      std::optional<Remote> remote = ReadRemote(std::move(r), listed == listed_etags.end() ? nullptr : &listed->second);
      if (!remote) {
        ++summary_.skipped;
        continue;
      }
      const auto known = by_href_.find(key);
      std::string uid = known != by_href_.end() ? known->second : remote->fields.uid();
      if (uid.empty()) uid = HrefStem(key);
      At(remote->fields, kUidSlot) = uid;
      if (!remotes.emplace(uid, std::move(*remote)).second) {
        ++summary_.skipped;  // a second member with the same UID: the first one is the card
        continue;
      }
      removed_uids_.erase(uid);  // a member that moved is no removed one
    }
    MatchByContent(remotes);

    std::set<std::string> uids;
    for (const auto& [uid, card] : base_.cards) uids.insert(uid);
    for (const auto& [uid, local] : locals_) uids.insert(uid);
    for (const auto& [uid, remote] : remotes) uids.insert(uid);
    items_.reserve(uids.size());
    for (const std::string& uid : uids) {
      Item it;
      it.uid = uid;
      if (auto b = base_.cards.find(uid); b != base_.cards.end()) it.base = &b->second;
      if (auto l = locals_.find(uid); l != locals_.end()) it.local = &l->second;
      if (auto r = remotes.find(uid); r != remotes.end()) it.remote = std::move(r->second);
      it.remote_removed = removed_uids_.count(uid) > 0;
      // The last exchanged card is read only when a side may have changed.
      const bool local_differs = it.local && it.base && it.local->vcard != it.base->vcard;
      if (it.base && (local_differs || it.remote)) {
        it.base_fields = vcards_.Read(it.base->vcard);
        if (it.base_fields) At(*it.base_fields, kUidSlot) = uid;
      }
      // (an export of another version may write the same fields otherwise)
      it.local_changed = local_differs && !(it.base_fields && Agrees(*it.base_fields, it.local->fields));
      items_.push_back(std::move(it));
    }
  }

  // Cards that came to the book without a UID and members the state does not
  // know that hold the very same fields are one card: a sync that failed
  // after putting new cards left them on the server but gave the book no UID.
  void MatchByContent(std::map<std::string, Remote>& remotes) {
    std::unordered_map<std::string, std::vector<std::string>> unnamed;  // fields -> UIDs of the book's new cards
    auto key_of = [](const Fields& f) {
      std::string key;
      for (int slot = 0; slot < kFieldCount; ++slot)
        if (slot != kCardKey) key.append(At(f, slot)).push_back('\x1f');
      return key;
    };
    for (const auto& [uid, local] : locals_)
      if (local.new_uid && !base_.cards.count(uid)) unnamed[key_of(local.fields)].push_back(uid);
    if (unnamed.empty()) return;
    for (auto& [uid, remote] : remotes) {
      if (base_.cards.count(uid) || locals_.count(uid)) continue;
      auto same = unnamed.find(key_of(remote.fields));
      if (same == unnamed.end()) continue;
      for (auto it = same->second.begin(); it != same->second.end(); ++it) {
        Local& local = locals_.at(*it);
        if (!Agrees(remote.fields, local.fields)) continue;
        Local taken = std::move(local);
        locals_.erase(*it);
        same->second.erase(it);
        At(taken.fields, kUidSlot) = uid;
        taken.vcard = vcards_.Write(taken.fields);
        locals_.emplace(uid, std::move(taken));
        break;
      }
    }
  }

  // What becomes of one card on each side.
  void Decide(Item& it) {
    it.result.reset();
    it.kept.clear();
    it.put = it.del = it.in_state = false;
    const Fields* base = it.base_fields ? &*it.base_fields : nullptr;
    const Local* local = it.local;
    const Remote* remote = it.remote ? &*it.remote : nullptr;
    const bool remote_changed = remote && (!it.base || !base || !Agrees(remote->fields, *base));
    const bool local_changed = local && (!it.base || it.local_changed);
    it.href = remote ? remote->href : it.base ? it.base->href : NewMemberHref(server_.url(), it.uid);
    const std::string etag = remote ? remote->etag : it.base ? it.base->etag : std::string();
    const bool on_server = remote || (it.base && !it.remote_removed);
    auto keep = [&](std::string state_etag) {
      it.in_state = true;
      it.state_etag = std::move(state_etag);
    };
    auto put = [&](std::string if_match) {
      it.put = true;
      it.etag = std::move(if_match);
    };
    // The condition for a member the server has: its ETag when that is a
    // strong one, else "*" (it exists, whatever it holds): a server that gives
    // no usable ETags still takes our changes, never as new members.
    auto on_server_condition = [](const std::string& e) {
      return e.empty() || e.starts_with("W/") ? std::string("*") : e;
    };
    if (local) {
      if (!on_server) {
        // New here, or deleted there and changed here: it goes (back) to the server.
        if (it.base && !local_changed) return;  // deleted there, unchanged here: deleted here too
        it.result = local->fields;
        put("");
        keep("");
        return;
      }
      if (!remote_changed) {
        it.result = local->fields;
        keep(etag);
        if (local_changed) put(on_server_condition(etag));
        return;
      }
      if (it.base && !local_changed) {
        it.result = Completed(remote->fields, &local->fields);
        At(*it.result, kUidSlot) = it.uid;
        At(*it.result, kSpareSlot) = At(local->fields, kSpareSlot);
        keep(remote->etag);
        return;
      }
      it.result = Merge(base, local->fields, remote->fields, it.kept);
      keep(remote->etag);
      if (!Agrees(remote->fields, *it.result)) put(on_server_condition(remote->etag));
      return;
    }
    if (remote && remote_changed) {
      // New on the server, or deleted here and changed there: the card stays.
      it.result = Completed(remote->fields, base);
      At(*it.result, kUidSlot) = it.uid;
      keep(remote->etag);
      return;
    }
    if (it.base && on_server) {
      it.del = true;
      it.etag = on_server_condition(etag);
    }
  }

  // The server's answer to a conditional request that failed: the member as
  // it is now, and the card decided again with it.
  bool Refetch(Item& it) {
    std::vector<RemoteCard> got;
    const Status status = server_.Fetch({it.href}, got);
    if (status != Status::kOk) return Fail("Fetching a card that changed on the server", status);
    it.remote.reset();
    it.remote_removed = true;
    if (!got.empty()) {
      std::optional<Remote> remote = ReadRemote(std::move(got.front()));
      if (remote && !remote->fields.uid().empty() && remote->fields.uid() != it.uid) {
        // Another card holds that href: this one stays in the book only.
        ++summary_.skipped;
        it.result = it.local ? std::optional<Fields>(it.local->fields) : std::nullopt;
        it.put = it.del = it.in_state = false;
        return true;
      }
      if (remote) {
        At(remote->fields, kUidSlot) = it.uid;
        it.remote = std::move(remote);
        it.remote_removed = false;
      }
    }
    Decide(it);
    return true;
  }

  // Every upload and deletion; nothing of the book or the state changes here.
  bool Send() {
    for (Item& it : items_) {
      for (int attempt = 0; it.put || it.del; ++attempt) {
        if (attempt == 2) {
          // Changed again meanwhile: the book keeps its side, which goes up
          // (or is deleted) on the next sync against the server's card,
          // held as the base.
          it.put = it.del = false;
          it.in_state = it.state_from_remote = it.remote.has_value();
          break;
        }
        Status status;
        if (it.put) {
          const PutResult answer = server_.Put(it.href, vcards_.Write(*it.result), it.etag);
          status = answer.status;
          if (status == Status::kOk) {
            it.sent = true;
            it.state_etag = answer.etag;  // none given: fetched on the next sync, never the old one
            break;
          }
        } else {
          status = server_.Delete(it.href, it.etag);
          if (status == Status::kOk || status == Status::kNotFound) {
            it.deleted = true;
            break;
          }
        }
        if (status != Status::kPrecondition && status != Status::kNotFound)
          return Fail(it.put ? "Sending " + CardName(*it.result) : std::string("Deleting a card on the server"), status);
        if (!Refetch(it)) return false;
      }
    }
    return true;
  }

  // The book side of each decision: what is added, changed, deleted.
  enum class BookChange { kNone, kUid, kAdd, kReplace, kDelete };
  BookChange ChangeOf(const Item& it) const {
    if (!it.local) return it.result ? BookChange::kAdd : BookChange::kNone;
    if (!it.result) return BookChange::kDelete;
    const Fields& now = it.local->fields;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (slot != kUidSlot && At(now, slot) != At(*it.result, slot)) return BookChange::kReplace;
    if (now.mode != it.result->mode) return BookChange::kReplace;
    return it.local->new_uid ? BookChange::kUid : BookChange::kNone;
  }

  void Count() {
    for (const Item& it : items_) {
      switch (ChangeOf(it)) {
        case BookChange::kAdd:
        case BookChange::kReplace: ++summary_.received; break;
        case BookChange::kDelete: ++summary_.deleted_here; break;
        default: break;
      }
      if (!it.kept.empty()) summary_.conflicts.push_back(CardName(*it.result));
      if (options_.dry_run) {
        summary_.sent += it.put;
        summary_.deleted_there += it.del;
      } else {
        summary_.sent += it.sent;
        summary_.deleted_there += it.deleted;
      }
    }
  }

  // Makes `fields` a card of the book; kNoCard when the book is full.
  CardRef Build(const Fields& fields) {
    const CardRef card = store_.NewCard();
    if (card == kNoCard) return kNoCard;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (!store_.SetText(card, slot, At(fields, slot))) return kNoCard;
    if (At(fields, kFirstName).empty() && !store_.SetText(card, kFirstName, " ")) return kNoCard;
    store_.Card(card).mode = fields.mode;
    if (At(fields, kCardKey).empty() &&
        !MakeCardKey(store_, card, session_.book().settings.card_key_counter))
      return kNoCard;
    store_.InsertPlain(card);
    return card;
  }

  // The book's side, as one step (which ends the undo history).
  bool Apply() {
    bool full = false;
    session_.BeginChange();
    for (Item& it : items_) {
      const BookChange change = ChangeOf(it);
      if (it.local) it.final_card = it.local->card;
      switch (change) {
        case BookChange::kNone:
          break;
        case BookChange::kUid:
          // The UID is the card's identity, not a change of what it says:
          // it stays when the step is undone.
          full = full || !store_.SetText(it.local->card, kUidSlot, it.uid);
          uids_given_ = true;
          break;
        case BookChange::kAdd:
        case BookChange::kReplace: {
          const CardRef card = Build(*it.result);
          if (card == kNoCard) {
            full = true;
            break;
          }
          if (change == BookChange::kReplace) {
            if (store_.current() == it.local->card) store_.set_current(card);
            store_.Delete(it.local->card);
          }
          it.final_card = card;
          break;
        }
        case BookChange::kDelete:
          store_.Delete(it.local->card);
          it.final_card = kNoCard;
          break;
      }
      if (full) break;
    }
    if (store_.current() == kNoCard || (store_.Card(store_.current()).flags & kFlagDeleted))
      store_.set_current(store_.FirstVisibleFrom(store_.First()));
    const bool stepped = session_.CommitChange("Sync");
    if (full) {
      if (stepped) session_.Undo();
      summary_.error = "The book is full: the cards from the server do not fit; the book and its sync state were not changed";
      return false;
    }
    summary_.book_changed = stepped || uids_given_;
    // Undoing what the server sent (or an edit from before the UIDs were
    // given, which would bring back a record without one) would reach the
    // server as the user's own deletions and edits: a sync ends the history.
    session_.ForgetHistory(uids_given_);
    if (stepped) session_.Notify(kRefreshCards | kRefreshTitle);
    return true;
  }

  // The book saved, then the state that describes it.
  void Commit() {
    if (summary_.book_changed && options_.save_book) {
      std::string why;
      if (!options_.save_book(why)) {
        summary_.error = "The book could not be saved" + (why.empty() ? std::string() : ": " + why) +
                         "; its sync state was not changed";
        return;
      }
    }
    SyncState next;
    next.url = server_.url();
    next.token = delta_.token;
    next.path = state_.path;
    for (const Item& it : items_) {
      if (!it.in_state) continue;
      SyncedCard card;
      card.uid = it.uid;
      card.href = it.href;
      if (it.state_from_remote) {
        card.etag = it.remote->etag;
        card.vcard = vcards_.Write(Completed(it.remote->fields, it.base_fields ? &*it.base_fields : nullptr));
      } else {
        card.etag = it.state_etag;
        if (it.final_card != kNoCard) {
          // (the book's own card, unchanged: its vCard was made with its UID already)
          card.vcard = it.local && it.final_card == it.local->card ? it.local->vcard
                                                                   : vcards_.Write(FieldsOf(store_, it.final_card));
        }
      }
      next.cards.emplace(it.uid, std::move(card));
    }
    state_ = std::move(next);
    std::string why;
    if (!state_.Save(&why))
      summary_.error = "The book was synced, but its sync state could not be written (" + why +
                       "); the next sync compares the whole collection again";
  }

  BookSession& session_;
  CardStore& store_;
  Server& server_;
  SyncState& state_;
  const SyncOptions& options_;
  SyncSummary& summary_;
  VCards vcards_;

  SyncState base_;
  std::map<std::string, std::string> by_href_;  // href key -> UID, of the state
  std::map<std::string, Local> locals_;         // by UID
  Delta delta_;
  std::vector<RemoteCard> fetched_;
  std::set<std::string> removed_uids_;
  std::vector<Item> items_;
  bool uids_given_ = false;
};

}  // namespace

std::string_view FieldName(int slot) {
  static constexpr std::array<std::string_view, kLabelledSlots> kNames = {
      "Address",      "Address line 2", "City",       "Work address", "Work address line 2",
      "Work city",    "Last name",      "First name", "Home phone",   "Work phone",
      "Fax",          "Cell phone",     "State",      "Zip code",     "Work state",
      "Work zip code", "Flags",         "Note",       "Title",        "ID number",
      "Birthday",     "Entry date",     "Web page",   "Card key",     "E-mail"};
  return slot >= 0 && slot < kLabelledSlots ? kNames[static_cast<std::size_t>(slot)] : std::string_view("Field");
}

std::string NewMemberHref(const std::string& collection_url, const std::string& uid) {
  std::string href = collection_url;
  if (href.empty() || href.back() != '/') href += '/';
  for (unsigned char c : uid) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      href += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      href += escape;
    }
  }
  return href + ".vcf";
}

std::string VCardUid(std::string_view vcard) {
  std::string uid;
  ForEachProperty(vcard, [&](const std::string& name, std::string_view value) {
    if (name != "UID") return true;
    const std::size_t start = value.find_first_not_of(" \t");
    const std::size_t end = value.find_last_not_of(" \t");
    if (start != std::string_view::npos) uid = std::string(value.substr(start, end - start + 1));
    return false;
  });
  return uid;
}

std::string SyncSummary::Text() const {
  auto count = [](int n, std::string_view what) { return std::to_string(n) + " " + std::string(what); };
  std::string text = count(received, "received") + ", " + count(sent, "sent");
  if (deleted_here) text += ", " + count(deleted_here, "deleted here");
  if (deleted_there) text += ", " + count(deleted_there, "deleted on the server");
  if (skipped) text += ", " + count(skipped, skipped == 1 ? "server card left out" : "server cards left out");
  if (!conflicts.empty()) {
    text += ", " + count(static_cast<int>(conflicts.size()), conflicts.size() == 1 ? "conflict" : "conflicts") +
            (conflicts.size() == 1 ? " kept in the note of " : " kept in the notes of ");
    for (std::size_t i = 0; i < conflicts.size(); ++i) text += (i ? "; " : "") + conflicts[i];
  }
  return text;
}

nlohmann::ordered_json SyncSummary::Json() const {
  nlohmann::ordered_json j;
  j["received"] = received;
  j["sent"] = sent;
  j["deleted_here"] = deleted_here;
  j["deleted_there"] = deleted_there;
  j["skipped"] = skipped;
  j["conflicts"] = conflicts;
  j["requests"] = requests;
  j["full"] = full;
  j["error"] = error.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(error);
  return j;
}

SyncSummary Sync(BookSession& session, Server& server, SyncState& state, const SyncOptions& options) {
  SyncSummary summary;
  const int before = server.requests();
  Engine(session, server, state, options, summary).Run();
  summary.requests = server.requests() - before;
  return summary;
}

}  // namespace vantry::sync
