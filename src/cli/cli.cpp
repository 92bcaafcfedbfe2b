#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "bookfile/book.h"
#include "cli/book_json.h"
#include "find/find.h"
#include "html/html.h"
#include "transfer/csv_import.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "session/book_session.h"
#ifndef VANTRY_SYNC_HELPER
#include "sync/carddav.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#endif

#ifndef VANTRY_VERSION
#define VANTRY_VERSION "0.0.0"
#endif

namespace vantry {
namespace {

constexpr const char* kUsage = R"usage(Usage: vantry-cli COMMAND ...

Work with Vantry address books (.VNT, and the older .LRB) without a window.

Commands:
  dump BOOK          Print BOOK as one JSON object (UTF-8): its version tag, its
                     settings by name and its cards in name order, each with
                     "mode" (1 USA, 0 International), "flags" and its non-empty
                     fields keyed by label (Last_Name, First_Name, E_Mail ...).
  convert IN OUT [--format V001 [--allow-loss]]
                     Open IN (any version) and write it to OUT as a current
                     .VNT book: "V001" when every text fits Windows-1252,
                     else "V002" (UTF-8), which older programs cannot read.
                     --format V001 writes the older form for them, with "?"
                     for each character it cannot hold; when there is any,
                     nothing is written (exit status 1) unless --allow-loss
                     is given. The count goes to standard error either way.
  find BOOK --text TEXT --fields LIST [--mode contains|starts|ends|equals]
            [--match-case]
  find BOOK --flags CHARS --method and|or|seq [--not]
                     Print the names of the cards a search leaves shown, one
                     per line, in name order. LIST is a comma-separated list
                     of the find dialog's fields (Home Phone, Work Phone, Fax
                     Number, ID Number, Entry Date, Address, Zip Code, Cell
                     Phone, Birthday, Notes, Title, Last Name, First Name,
                     Flags, Email; any case) or "all". Exit status 1 when no
                     card matches.
  html BOOK --style card|row|col|simple --out DIR [--card KEY]
                     Write BOOK as web pages into DIR with the book's own
                     settings: one card's page (the card whose card key is
                     KEY, or the first card), or the frame-row, frame-column
                     or simple site. Prints the path of the main file once
                     every file was written.
  import BOOK FILE [--out NEWBOOK] [--encoding utf-8|cp1252]
                     Read the delimited text FILE into BOOK with the import
                     layout stored in BOOK (a FILE ending in vnt or VNT is
                     added as a book) and save BOOK, or NEWBOOK. FILE is read
                     as UTF-8 when it starts with a UTF-8 byte-order mark or
                     is valid UTF-8 beyond ASCII, else as Windows-1252;
                     --encoding says which. When the import stops early the
                     cards read before are kept and saved, and the exit
                     status is 1.
  import-csv BOOK FILE [--out NEWBOOK] [--encoding utf-8|cp1252]
             [--delimiter ,|;|tab] [--no-header] [--map "COLUMN=FIELD,..."]
             [--dry-run]
                     Read a CSV file as mail programs and web services write
                     it (Google, Outlook, Thunderbird, Apple exports, abook,
                     Vantry's own labels) into BOOK and save BOOK, or NEWBOOK.
                     The header row's column names decide the fields; a value
                     with no field of its own becomes a labelled line of the
                     note. The delimiter (comma, semicolon or tab) and the
                     encoding are guessed unless given. --map sets the field
                     of a column named by its header (or its number from 1):
                     Last_Name, First_Name, Middle_Name, Full_Name,
                     Organization, Department, Title, E_Mail, Home_Phone,
                     Work_Phone, Cell_Phone, FAX, Phone (by its type column),
                     URL, Birth_Day, Note, Categories, Home_Street,
                     Work_City, Adr_Postal_Code (by type) ..., Note_Line or
                     Skip. A row with no name, organisation or e-mail makes
                     no card; such rows are counted and their lines named.
                     --dry-run writes nothing and prints, as JSON, the
                     mapping, the counts and the first cards.
  export BOOK FILE [--encoding cp1252|utf-8]
                     Write BOOK's cards to FILE with its stored export layout,
                     in Windows-1252 (the default) or UTF-8. In Windows-1252
                     a character it cannot hold is written as "?", and the
                     count goes to standard error.
  merge BOOK SIBLING [--out NEWBOOK]
                     Merge an older book into BOOK (cards of the same name
                     are updated) and save BOOK, or NEWBOOK.
  mapping BOOK [--import|--export] [--set LIST] [--tab|--comma|--quoted|
          --separator S] [--usa|--international]
                     Show the import (default) or export layout stored in
                     BOOK, or change it and save BOOK. LIST names the
                     columns in order by field label (Last_Name, First_Name,
                     E_Mail, Home_Adr3 ...), "skip" for a skipped column.
  vcard-import BOOK FILE [--merge] [--out NEWBOOK]
                     Read the vCards of FILE (2.1, 3.0 or 4.0) into BOOK,
                     merging cards of the same name with --merge, and save
                     BOOK, or NEWBOOK. NEWBOOK is written even when FILE
                     held no card (BOOK's cards and settings).
  vcard-export BOOK FILE
                     Write BOOK's cards to FILE as vCard 3.0.
  sync BOOK --url URL [--user NAME] [--password-file F] [--ca-file F]
       [--dry-run] [--json]
                     Sync BOOK both ways with the CardDAV address book at URL:
                     cards are matched by their UID; what changed on either
                     side since the last sync goes to the other; a card
                     deleted on one side and changed on the other is kept
                     with the change; a field changed on both sides takes
                     the server's value and the book's is kept in the card's
                     note ("Before sync: Home phone ..."). The password is
                     the first line of F, or VANTRY_PASSWORD; it is never
                     taken from the command line. --ca-file names the
                     certificates (PEM) of a private CA. BOOK is saved when
                     the sync changed it; what the sync knows is kept in
                     $XDG_DATA_HOME/vantry/sync. --dry-run asks the server
                     what changed and says what a sync would do, changing
                     nothing. Prints "3 received, 1 sent ...", or the same
                     as one JSON object with --json.
  build JSON OUT     Make a book from a JSON object shaped like the output of
                     dump (settings not given keep their initial values; a card
                     without First_Name gets the blank placeholder, one without
                     a card key gets a new one) and write it to OUT.

Options:
  --allow-truncate   Write a book even when a text had to be cut to the
                     32767 bytes a card field holds (each cut is reported).
  -h, --help         Show this help.
  --version          Show the version.

Safety: no command writes over its own input; a book being changed is
locked against a second Vantry ("BOOK is in use by another Vantry (pid N)");
a book changed on disk by another program since it was read, or read only
in part, is not written over; every file is written whole or not at all.

Exit status: 0 on success; 1 when a book or file cannot be read or written,
when a book was read only in part, when a text would be cut (without
--allow-truncate), or when nothing matched (find); 2 for wrong arguments.
)usage";

// ---- what vantry-cli says ----

// vantry-cli's own messages start with its name.
std::ostream& Say(std::ostream& err) { return err << "vantry-cli: "; }

// A wrong command line: what is wrong and where the help is; the exit status 2.
int WrongArguments(std::ostream& err, std::string_view what) {
  Say(err) << what << "; see vantry-cli --help\n";
  return 2;
}

// The value of the option at `i` (the next argument), moving `i` onto it;
// false when the command line ends first.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string& into) {
  if (i + 1 >= args.size()) return false;
  into = args[++i];
  return true;
}

int Unexpected(std::ostream& err, std::string_view command, std::string_view argument) {
  return WrongArguments(err, std::string(command) + ": unexpected '" + std::string(argument) + "'");
}

// "1 card", "3 cards".
template <class N>
std::string Count(N n, std::string_view one, std::string_view many) {
  return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
}

// "BOOK was not read completely: 3 cards were read".
void SayPartlyRead(std::ostream& err, const std::string& path, int cards, std::string_view done) {
  Say(err) << path << " was not read completely: " << Count(cards, "card was", "cards were") << ' ' << done << '\n';
}

// False, with the file and the reason printed, when `path` cannot be read.
bool Readable(const std::string& path, std::ostream& err) {
  std::string why;
  if (ReadWholeFile(path, &why, 1)) return true;
  Say(err) << "cannot read " << why << '\n';
  return false;
}

// Prints a message of a kind the first few times only, then counts the rest,
// so that one fault in 50,000 cards is not 50,000 lines.
class Reporter {
 public:
  explicit Reporter(std::ostream& err) : err_(err) {}
  ~Reporter() { Flush(); }
  void Tell(const std::string& kind, const std::string& text) {
    if (++counts_[kind] <= kShown) Say(err_) << text << '\n';
  }
  void Flush() {
    for (const auto& [kind, count] : counts_)
      if (count > kShown) Say(err_) << "... and " << (count - kShown) << " more: " << kind << '\n';
    counts_.clear();
  }

 private:
  static constexpr int kShown = 3;
  std::ostream& err_;
  std::map<std::string, int> counts_;
};

// A book's life in one command: the lock while it may be written, the load,
// and every check before a file is written, so that no command can lose what
// a book holds. The book itself lives in a session, as in the desktop
// program, and every change to it is a step of that session. The session's
// own Open and Save are not used: they ask where vantry-cli refuses.
class CliBook {
 public:
  CliBook(std::ostream& err, bool allow_truncate)
      : err_(err), host_(err), session_(host_), allow_truncate_(allow_truncate) {}

  Book& book() { return session_.book(); }
  BookSession& session() { return session_; }

  // Runs `change` on the book as one step of the session, named after the
  // cards it added or changed; returns what `change` returns.
  template <class Change>
  auto Step(std::string_view what, Change&& change) {
    session_.BeginChange();
    auto result = change(book());
    session_.CommitChange([what](const CardChanges& c) {
      return BookSession::CountStepName(what, c.added.size() + static_cast<std::size_t>(c.changed));
    });
    return result;
  }

  // Opens BOOK as File Open does. `lock` when the command will write it back.
  bool Open(const std::string& path, bool lock) {
    path_ = path;
    inputs_.push_back({path, true});
    if (lock && !Lock(path, book_lock_)) return false;
    // A book read only (no lock) is never saved: no stamp to check against.
    const LoadResult r = LoadBook(book(), path, false, false, lock);
    tag_ = r.tag;
    if (!Loaded(r, path)) return false;
    if (!r.Complete()) {
      partial_ = true;
      SayPartlyRead(err_, path, r.cards_read, "read");
    }
    return true;
  }

  // False, with the file named, when a load found no book to read.
  bool Loaded(const LoadResult& r, const std::string& path) {
    if (r.status == LoadStatus::kCannotOpen) {
      Readable(path, err_);
      return false;
    }
    if (r.status != LoadStatus::kNotRecognized) return true;
    Say(err_) << path << ": not a Vantry book (.VNT) or an older .LRB book\n";
    return false;
  }

  // Another file the command reads; no output may be written over it.
  void AddInput(const std::string& path) { inputs_.push_back({path, false}); }

  // False (with the reason printed) when `target` is the book or an input;
  // `in_place` allows the book's own file (a save back).
  bool CheckOutput(const std::string& target, bool in_place = false) {
    for (const auto& [input, is_book] : inputs_) {
      if (!SameFile(target, input) || (in_place && is_book)) continue;
      Say(err_) << target << " is " << (is_book ? "the book " : "the input ") << input
                << " itself; nothing was written\n";
      return false;
    }
    // A book another Vantry has open is no place for an export either.
    long holder = 0;
    const bool own = in_place && !path_.empty() && SameFile(target, path_);
    if (!own && BookLock::HeldByAnother(target, &holder)) {
      Say(err_) << BookLock::InUseText(target, holder) << "; nothing was written\n";
      return false;
    }
    return true;
  }

  // Writes the book to `target` once every check passed. `again` when the
  // command may save the book once more (which checks this save's stamp).
  bool Save(const std::string& target, BookFormat format = BookFormat::kAuto, bool again = false) {
    if (!CheckOutput(target, true)) return false;
    const bool own_file = !path_.empty() && SameFile(target, path_);
    if (own_file && partial_) {
      Say(err_) << path_ << " was not read completely, so it is not written over; "
                << (rescue_.empty() ? "give --out NEWBOOK to save what was read" : rescue_) << '\n';
      return false;
    }
    if (!own_file || !book_lock_.held()) {
      if (!Lock(target, out_lock_)) return false;
    }
    if (ChangedOnDisk(book(), target)) {
      Say(err_) << target << " was changed by another program while this command ran; "
                << "nothing was written\n";
      return false;
    }
    if (!ReportCuts()) return false;
    return SaveBook(book(), target, nullptr, format, again);
  }

  // Reports the texts that had to be cut; false when that stops the write.
  bool ReportCuts() {
    CardStore& store = book().store;
    const auto& cuts = store.cuts();
    if (cuts.empty()) return true;
    Reporter report(err_);
    for (const CardStore::TextCut& cut : cuts)
      report.Tell("texts cut", "card \"" + std::string(CutChars(EntryText(store, cut.card), 60)) + "\": " +
                                  std::string(SlotLabel(cut.slot)) + " cut from " + std::to_string(cut.length) +
                                  " to " + std::to_string(CardStore::kMaxText) + " bytes");
    report.Flush();
    store.ClearCuts();
    if (allow_truncate_) return true;
    Say(err_) << "a card field holds at most " << CardStore::kMaxText
              << " bytes; nothing was written (--allow-truncate writes the cut texts)\n";
    return false;
  }

  // How to keep what was read of a partly read book, when the command has
  // no --out of its own.
  void set_rescue(std::string rescue) { rescue_ = std::move(rescue); }

  // The exit status, made 1 when the book was read only in part.
  int Finish(int code) const { return partial_ && code == 0 ? 1 : code; }

  const std::string& tag() const { return tag_; }

 private:
  bool Lock(const std::string& path, BookLock& lock) {
    long holder = 0;
    std::string error;
    switch (lock.Acquire(path, &holder, &error)) {
      case BookLock::Status::kHeld:
      case BookLock::Status::kUnavailable:  // a folder nobody can write: the save itself will say so
        return true;
      case BookLock::Status::kBusy:
        break;
      case BookLock::Status::kFailed:
        Say(err_) << "cannot lock " << error << "; nothing was written\n";
        return false;
    }
    Say(err_) << BookLock::InUseText(path, holder) << '\n';
    return false;
  }

  std::ostream& err_;
  ConsoleHost host_;
  BookSession session_;
  bool allow_truncate_;
  bool partial_ = false;
  std::string rescue_;
  std::string path_;
  std::string tag_;
  std::vector<std::pair<std::string, bool>> inputs_;  // every file read; true for the book
  BookLock book_lock_;
  BookLock out_lock_;
};

// What every command is given besides its arguments.
struct Io {
  std::ostream& out;
  std::ostream& err;
  bool allow_truncate = false;
};

// ---- the book a command reads, or reads, changes and writes ----

// Opens BOOK for a command that only reads it (it takes no lock); the exit
// status is what `run` returns, made 1 when BOOK was read only in part.
int ReadBook(const std::string& path, Io& io, const std::function<int(CliBook&)>& run) {
  CliBook cli(io.err, io.allow_truncate);
  if (!cli.Open(path, false)) return 1;
  return cli.Finish(run(cli));
}

// What a command that changes a book works on.
struct BookChange {
  std::string book;
  std::string input;  // the file read into the book; empty when there is none
  std::string out;    // where the book goes: BOOK itself or --out NEWBOOK
  // A file to be imported is found readable before BOOK is locked; a sibling
  // book is not, as its own load names what is wrong with it.
  bool check_input = true;
  bool writes = true;  // false when the book is only shown (a dry run, a layout)
  std::string rescue;  // how to keep a partly read BOOK, for a command without --out
};

// What a command's own work on the book decided.
struct Outcome {
  int code = 0;      // the exit status once the book is written (or stays as it is)
  bool save = true;  // false: nothing is written
  std::function<void()> said;  // what is said once the book was written
};

Outcome Saved(int code, std::function<void()> said = {}) { return {code, true, std::move(said)}; }
Outcome Unsaved(int code) { return {code, false, {}}; }

// True when OUT is BOOK itself: the command writes its book back.
bool InPlace(const std::string& out, const std::string& book) { return out == book || SameFile(out, book); }

// Opens the book (locked when it is written back), makes sure the output
// may be written, runs the command's own work and writes the book: what
// every command that changes a book does around that work.
int ChangeBook(const BookChange& change, Io& io, const std::function<Outcome(CliBook&)>& run) {
  if (!change.input.empty() && change.check_input && !Readable(change.input, io.err)) return 1;
  CliBook cli(io.err, io.allow_truncate);
  cli.set_rescue(change.rescue);
  if (!change.input.empty()) cli.AddInput(change.input);
  if (!cli.Open(change.book, change.writes && InPlace(change.out, change.book))) return 1;
  if (change.writes && !cli.CheckOutput(change.out, true)) return 1;
  const Outcome outcome = run(cli);
  if (outcome.save) {
    if (!cli.Save(change.out)) return 1;
    if (outcome.said) outcome.said();
  }
  return cli.Finish(outcome.code);
}

// "BOOK FILE [--out NEWBOOK]": the book, the file read into it and where the
// book goes; false (after saying why) for any other argument.
bool ParseChange(const std::vector<std::string>& args, BookChange& change, std::ostream& err) {
  change.book = args[1];
  change.input = args[2];
  change.out = args[1];
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size()) {
      change.out = args[++i];
    } else {
      Unexpected(err, args[0], args[i]);
      return false;
    }
  }
  return true;
}

// Takes "--encoding NAME" out of `args`; false (after saying why) for a name
// it does not know or a missing one.
bool TakeEncoding(std::vector<std::string>& args, std::optional<TextEncoding>& encoding, std::ostream& err) {
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] != "--encoding") continue;
    encoding = i + 1 < args.size() ? TextEncodingByName(args[i + 1]) : std::nullopt;
    if (!encoding) {
      Say(err) << args[0] << ": --encoding takes utf-8 or cp1252\n";
      return false;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The items of a comma-separated list, each without the blanks around it;
// nothing for an empty list, and an empty item between two commas.
std::vector<std::string> CommaList(std::string_view list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  for (;;) {
    const std::size_t comma = list.find(',');
    items.emplace_back(Trim(list.substr(0, comma)));
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

// ---- the commands that read a book ----

int Dump(std::vector<std::string> args, Io& io) {
  return ReadBook(args[1], io, [&](CliBook& cli) {
    WriteBookJson(cli.book(), cli.tag(), io.out);
    io.out << '\n';
    return 0;
  });
}

int Convert(std::vector<std::string> args, Io& io) {
  BookFormat format = BookFormat::kAuto;
  bool allow_loss = false;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--allow-loss") {
      allow_loss = true;
    } else if (args[i] == "--format" && i + 1 < args.size() && (args[i + 1] == "V001" || args[i + 1] == "auto")) {
      format = args[++i] == "V001" ? BookFormat::kLegacy : BookFormat::kAuto;
    } else {
      return Unexpected(io.err, "convert", args[i]);
    }
  }
  return ReadBook(args[1], io, [&](CliBook& cli) {
    if (!cli.CheckOutput(args[2])) return 1;
    if (format == BookFormat::kLegacy) {
      std::size_t replaced = 0;
      SerializeBook(cli.book(), nullptr, format, &replaced);
      if (replaced > 0) {
        io.err << Count(replaced, "character", "characters") << " cannot be held by the V001 format and "
               << (allow_loss ? "were" : "would be") << " written as \"?\"\n";
        if (!allow_loss) {
          Say(io.err) << "nothing was written (--allow-loss writes them as \"?\")\n";
          return 1;
        }
      }
    }
    return cli.Save(args[2], format) ? 0 : 1;
  });
}

// The search a find command line describes; false (after saying why, exit
// status 2) when it describes none.
struct FindRequest {
  bool text = false;  // a text search; else a flags search
  FindQuery query;
  std::string flags, method;
  bool reverse = false;
};

bool ParseFind(const std::vector<std::string>& args, FindRequest& find, std::ostream& err) {
  std::string text, fields, mode = "contains";
  bool have_text = false, have_flags = false, match_case = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) { return OptionValue(args, i, into); };
    bool ok = true;
    if (a == "--text") ok = value(text), have_text = true;
    else if (a == "--fields") ok = value(fields);
    else if (a == "--mode") ok = value(mode);
    else if (a == "--flags") ok = value(find.flags), have_flags = true;
    else if (a == "--method") ok = value(find.method);
    else if (a == "--match-case") match_case = true;
    else if (a == "--not") find.reverse = true;
    else ok = false;
    if (!ok) {
      Unexpected(err, "find", a);
      return false;
    }
  }
  if (have_text == have_flags) {
    Say(err) << "find needs either --text or --flags\n";
    return false;
  }
  find.text = have_text;
  if (!have_text) {
    if (find.method == "and" || find.method == "or" || find.method == "seq") return true;
    Say(err) << "find: --method is and, or or seq\n";
    return false;
  }
  FindQuery& query = find.query;
  if (text.empty()) {
    Say(err) << "find: the search text is empty\n";
    return false;
  }
  for (const std::string& name : CommaList(Lower(fields))) {
    if (name == "all") {
      for (const FindFieldInfo& f : kFindFields) query.fields.insert(f.field);
    } else if (const std::optional<FindField> field = FindFieldNamed(name)) {
      query.fields.insert(*field);
    } else {
      Say(err) << "find: unknown field '" << name << "'\n";
      return false;
    }
  }
  if (query.fields.empty()) {
    Say(err) << "find: name the fields to search with --fields\n";
    return false;
  }
  query.match_case = match_case;
  const std::map<std::string, FindMode> modes = {{"contains", kContains}, {"starts", kStartsWith}, {"ends", kEndsWith}, {"equals", kEquals}};
  auto m = modes.find(mode);
  if (m == modes.end()) {
    Say(err) << "find: --mode is contains, starts, ends or equals\n";
    return false;
  }
  query.mode = m->second;
  query.text = CutChars(text, 24);
  return true;
}

int Find(std::vector<std::string> args, Io& io) {
  FindRequest find;
  if (!ParseFind(args, find, io.err)) return 2;
  return ReadBook(args[1], io, [&](CliBook& cli) {
    CardStore& store = cli.book().store;
    if (find.text) {
      RunFind(store, find.query);
    } else {
      const std::string chars(CutChars(find.flags, 19));
      if (!chars.empty()) {
        if (find.method == "and") SelectFlagsAll(store, chars, find.reverse);
        else if (find.method == "or") SelectFlagsAny(store, chars, find.reverse);
        else SelectFlagsSequence(store, chars, find.reverse);
      }
    }
    int shown = 0;
    for (CardRef c : store.List()) {
      if (!IsVisible(store.Card(c))) continue;
      io.out << EntryText(store, c) << '\n';
      ++shown;
    }
    if (shown == 0) io.err << "No Records Found\n";
    return shown ? 0 : 1;
  });
}

// One card's page: the card whose card key is `key`, or the first.
int WriteHtmlCard(CliBook& cli, const std::string& dir, const std::optional<std::string>& key, Io& io) {
  const CardStore& store = cli.book().store;
  CardRef card = store.FirstVisibleFrom(store.First());
  if (key) {
    card = kNoCard;
    for (CardRef c = store.First(); c != kNoCard && card == kNoCard; c = store.Next(c))
      if (IsVisible(store.Card(c)) && store.Text(c, kCardKey) == *key) card = c;
    if (card == kNoCard) {
      Say(io.err) << "html: no card has the key " << *key << "\n";
      return 1;
    }
  }
  const std::string path = (std::filesystem::path(dir) / PageFileName(store, card)).string();
  if (!cli.CheckOutput(path)) return 1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!WriteCardPage(path, store, card, kInitialRecordBody)) {
    Say(io.err) << "cannot write " << path << "\n";
    return 1;
  }
  io.out << path << '\n';
  return 0;
}

// The frame-row, frame-column or simple site, every file checked before the
// first is written.
int WriteHtmlSite(CliBook& cli, const std::string& dir, SiteStyle site, Io& io) {
  Book& book = cli.book();
  const BookSettings& s = book.settings;
  const std::string record_body(site == SiteStyle::kRow      ? s.row_record_body
                                : site == SiteStyle::kColumn ? s.col_record_body
                                                             : s.simple_record_body);
  const std::string main_path = (std::filesystem::path(dir) / std::string(SiteMainFile(site))).string();
  for (const std::string& file : SiteFiles(book, site, main_path))
    if (!cli.CheckOutput(file)) return 1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const SiteResult result = WriteSite(book, site, main_path, record_body);
  for (const std::string& role : result.unsafe_bodies)
    Say(io.err) << "the body tag of the " << role
                << " holds more than a plain BODY tag; the pages were written with <body> instead\n";
  Reporter report(io.err);
  for (const std::string& f : result.failed) report.Tell("files that could not be written", "cannot write " + f);
  report.Flush();
  if (!result.failed.empty()) return 1;
  io.out << main_path << '\n';
  return 0;
}

int Html(std::vector<std::string> args, Io& io) {
  std::string style, dir;
  std::optional<std::string> key;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--style" && has_value) style = args[++i];
    else if (a == "--out" && has_value) dir = args[++i];
    else if (a == "--card" && has_value) key = args[++i];
    else return Unexpected(io.err, "html", a);
  }
  if (dir.empty() || (style != "card" && style != "row" && style != "col" && style != "simple")) {
    Say(io.err) << "html needs --style card|row|col|simple and --out DIR\n";
    return 2;
  }
  return ReadBook(args[1], io, [&](CliBook& cli) {
    const CardStore& store = cli.book().store;
    if (store.FirstVisibleFrom(store.First()) == kNoCard) {
      Say(io.err) << "html: the book has no card to write\n";
      return 1;
    }
    if (style == "card") return WriteHtmlCard(cli, dir, key, io);
    return WriteHtmlSite(cli, dir, style == "row" ? SiteStyle::kRow : style == "col" ? SiteStyle::kColumn : SiteStyle::kSimple, io);
  });
}

int Export(std::vector<std::string> args, Io& io) {
  std::optional<TextEncoding> encoding;
  if (!TakeEncoding(args, encoding, io.err)) return 2;
  if (args.size() != 3) return WrongArguments(io.err, "export takes a book and a file");
  return ReadBook(args[1], io, [&](CliBook& cli) {
    if (!cli.CheckOutput(args[2])) return 1;
    return WriteTextExport(cli.book(), args[2], encoding.value_or(TextEncoding::kCp1252)) ? 0 : 1;
  });
}

int VCardExport(std::vector<std::string> args, Io& io) {
  return ReadBook(args[1], io, [&](CliBook& cli) {
    if (!cli.CheckOutput(args[2])) return 1;
    const VCardResult result = WriteVCardFile(cli.book(), args[2]);
    if (!result.error.empty()) {
      Say(io.err) << result.error << '\n';
      return 1;
    }
    io.err << Count(result.cards, "card", "cards") << " written\n";
    return 0;
  });
}

// ---- the commands that change a book ----

// What the text imports say of bytes that were no UTF-8, read as U+FFFD.
void SayNotUtf8(std::ostream& err, std::size_t not_utf8, const std::string& file) {
  if (not_utf8)
    err << not_utf8 << " byte sequences of " << file
        << " are not UTF-8 and were read as U+FFFD (--encoding cp1252 reads the file as Windows-1252)\n";
}

// What the CSV and vCard imports say of cards named by organisation or e-mail.
void SayNamedFromOther(std::ostream& err, int named_from_other) {
  if (named_from_other)
    err << Count(named_from_other, "card", "cards")
        << " had no name and are named by their organisation or e-mail address\n";
}

int Import(std::vector<std::string> args, Io& io) {
  std::optional<TextEncoding> encoding;
  BookChange change;
  if (!TakeEncoding(args, encoding, io.err) || !ParseChange(args, change, io.err)) return 2;
  return ChangeBook(change, io, [&](CliBook& cli) {
    const ImportResult result = cli.Step("Import", [&](Book& book) {
      return ImportTextFile(book, change.input, {}, encoding.value_or(TextEncoding::kGuess));
    });
    if (result.stop == ImportStop::kCannotOpen) {
      Say(io.err) << "cannot read " << change.input << '\n';
      return Unsaved(1);
    }
    return Saved(result.stop == ImportStop::kEnd ? 0 : 1, [&io, result, file = change.input] {
      io.err << Count(result.cards, "card", "cards") << " imported\n";
      SayNotUtf8(io.err, result.not_utf8, file);
    });
  });
}

// "Name=Field,Other=Field" into pairs; false for an entry without "=".
bool ParseCsvMap(std::string_view text, std::vector<std::pair<std::string, std::string>>& map) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    const std::size_t eq = entry.rfind('=');
    if (eq == std::string_view::npos) return false;
    map.emplace_back(Trim(entry.substr(0, eq)), Trim(entry.substr(eq + 1)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return true;
}

void WriteCsvDryRun(const CsvResult& r, std::ostream& out) {
  nlohmann::ordered_json j;
  j["encoding"] = r.utf8 ? "utf-8" : "windows-1252";
  j["delimiter"] = r.delimiter == '\t' ? std::string("tab") : std::string(1, r.delimiter);
  j["header"] = r.header;
  if (r.preamble) j["lines_before_header"] = r.preamble;
  auto& columns = j["columns"] = nlohmann::ordered_json::array();
  for (const CsvColumn& c : r.columns) columns.push_back({{"name", c.name}, {"field", CsvTargetName(c)}});
  j["rows"] = r.rows;
  j["cards"] = r.cards;
  j["skipped_lines"] = r.skipped_lines;
  j["named_from_other"] = r.named_from_other;
  j["note_values"] = r.note_values;
  j["not_utf8"] = r.not_utf8;
  j["read_as_windows_1252"] = r.cp1252_bytes;
  j["unclosed_quotes"] = r.unclosed_quotes;
  j["left_out_of_full_notes"] = r.beyond_note;
  auto& preview = j["preview"] = nlohmann::ordered_json::array();
  for (const auto& card : r.preview) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const auto& [label, text] : card) fields[label] = text;
    preview.push_back(std::move(fields));
  }
  if (!r.error.empty()) j["error"] = r.error;
  out << JsonText(j) << '\n';
}

// What a CSV import that was written says of what it read.
void SayCsvImport(const CsvResult& result, const std::string& file, std::ostream& err) {
  err << Count(result.cards, "card", "cards") << " imported from " << Count(result.rows, "row", "rows") << '\n';
  if (result.preamble) err << Count(result.preamble, "record", "records") << " above the header row were passed over\n";
  if (!result.skipped_lines.empty()) {
    err << Count(result.skipped_lines.size(), "row", "rows")
        << " with no name, organisation or e-mail address made no card; line";
    if (result.skipped_lines.size() > 1) err << 's';
    for (std::size_t i = 0; i < result.skipped_lines.size() && i < 20; ++i)
      err << (i ? ", " : " ") << result.skipped_lines[i];
    err << (result.skipped_lines.size() > 20 ? " ...\n" : "\n");
  }
  SayNamedFromOther(err, result.named_from_other);
  if (result.note_values)
    err << result.note_values
        << (result.note_values == 1 ? " value with no field of its own went into a note as a labelled line\n"
                                    : " values with no field of their own went into notes as labelled lines\n");
  SayNotUtf8(err, result.not_utf8, file);
  if (result.cp1252_bytes)
    err << result.cp1252_bytes << " bytes of " << file
        << " are not UTF-8 and were read as Windows-1252 (--encoding says how to read the whole file)\n";
  if (result.beyond_note)
    err << result.beyond_note << " values were left out: their card's note was full long before them\n";
  if (result.unclosed_quotes)
    err << Count(result.unclosed_quotes, "quote was", "quotes were")
        << " never closed; the field was read as it stands, up to the next delimiter\n";
  if (!result.error.empty()) Say(err) << result.error << '\n';
}

int ImportCsvCommand(std::vector<std::string> args, Io& io) {
  std::optional<TextEncoding> encoding;
  if (!TakeEncoding(args, encoding, io.err)) return 2;
  CsvOptions options;
  options.encoding = encoding.value_or(TextEncoding::kGuess);
  bool dry_run = false;
  std::vector<std::string> rest = {args[0], args[1], args[2]};
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dry-run") {
      dry_run = true;
    } else if (a == "--no-header") {
      options.header = false;
    } else if (a == "--delimiter" && i + 1 < args.size()) {
      const std::string& d = args[++i];
      if (d == "tab" || d == "\t") options.delimiter = '\t';
      else if (d == "," || d == ";" || d == "|" || d == "comma" || d == "semicolon")
        options.delimiter = d == "comma" ? ',' : d == "semicolon" ? ';' : d[0];
      else {
        Say(io.err) << "import-csv: --delimiter takes , ; | or tab\n";
        return 2;
      }
    } else if (a == "--map" && i + 1 < args.size()) {
      if (!ParseCsvMap(args[++i], options.map)) {
        Say(io.err) << "import-csv: --map takes \"Column Name=Field,...\"\n";
        return 2;
      }
    } else {
      rest.push_back(a);
    }
  }
  for (const auto& [column, field] : options.map) {
    CsvColumn probe;
    if (!SetCsvTarget(probe, field))
      return WrongArguments(io.err, "import-csv: '" + field + "' is no field a column can fill");
  }
  BookChange change;
  if (!ParseChange(rest, change, io.err)) return 2;
  change.writes = !dry_run;
  options.preview_rows = dry_run ? 5 : 0;
  return ChangeBook(change, io, [&](CliBook& cli) {
    CsvResult result = cli.Step("Import", [&](Book& book) { return ImportCsvFile(book, change.input, options); });
    if (dry_run) {
      WriteCsvDryRun(result, io.out);
      return Unsaved(result.error.empty() ? 0 : 1);
    }
    if (result.rows == 0 && !result.error.empty()) {
      Say(io.err) << change.input << ": " << result.error << '\n';
      return Unsaved(1);
    }
    const int code = result.error.empty() ? 0 : 1;
    return Saved(code, [&io, result = std::move(result), file = change.input] { SayCsvImport(result, file, io.err); });
  });
}

int Merge(std::vector<std::string> args, Io& io) {
  BookChange change;
  if (!ParseChange(args, change, io.err)) return 2;
  change.check_input = false;
  return ChangeBook(change, io, [&](CliBook& cli) {
    const LoadResult merged = cli.session().Merge(change.input);
    if (!cli.Loaded(merged, change.input)) return Unsaved(1);
    if (!merged.Complete())
      SayPartlyRead(io.err, change.input, merged.cards_read, "merged");
    return Saved(merged.Complete() ? 0 : 1);
  });
}

void PrintMapping(const ColumnConfig& c, std::ostream& out) {
  std::string delimiter = c.quoted ? "quoted" : c.tab ? "tab" : c.comma ? "comma" : "separator";
  out << "delimiter: " << delimiter;
  if (!c.quoted && !c.tab && !c.comma) out << " \"" << FixedValue(c.separator) << "\"";
  out << "\naddressing: " << (c.usa ? "USA" : "International") << "\ncolumns:";
  int last = kColumnCount - 1;
  while (last >= 0 && c.columns[static_cast<std::size_t>(last)] == kNoLabel) --last;
  for (int i = 0; i <= last; ++i) {
    const Label l = c.columns[static_cast<std::size_t>(i)];
    out << (i ? "," : " ") << (l == kNoLabel ? std::string("skip") : std::string(LabelText(l)));
  }
  out << '\n';
}

// What a mapping command line asks of the import or export layout.
struct LayoutEdit {
  bool exported = false;
  bool changed = false;
  std::string set, separator, delimiter, addressing;
};

bool ParseLayoutEdit(const std::vector<std::string>& args, LayoutEdit& edit, std::ostream& err) {
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--import" || a == "--export") edit.exported = a == "--export";
    else if (a == "--set" && i + 1 < args.size()) edit.set = args[++i], edit.changed = true;
    else if (a == "--tab" || a == "--comma" || a == "--quoted") edit.delimiter = a, edit.changed = true;
    else if (a == "--separator" && i + 1 < args.size()) edit.delimiter = a, edit.separator = args[++i], edit.changed = true;
    else if (a == "--usa" || a == "--international") edit.addressing = a, edit.changed = true;
    else {
      Unexpected(err, "mapping", a);
      return false;
    }
  }
  return true;
}

// Makes the edit in `c`; false (after saying why) when the layout cannot
// be as asked.
bool EditLayout(ColumnConfig& c, const LayoutEdit& edit, std::ostream& err) {
  if (!edit.addressing.empty()) Relabel(c, edit.addressing == "--usa");
  if (!edit.delimiter.empty()) {
    c.tab = edit.delimiter == "--tab";
    c.comma = edit.delimiter == "--comma";
    c.quoted = edit.delimiter == "--quoted";
    const std::string text = c.tab ? "\t" : c.comma ? "," : c.quoted ? "\"\"" : edit.separator;
    if (text.empty() || !SetFixedValue(c.separator, text)) {
      Say(err) << "mapping: a separator is one or two characters of Windows-1252\n";
      return false;
    }
  }
  if (edit.set.empty()) return true;
  ClearAllFields(c);
  if (!c.usa) {  // the pool offers the International labels again
    c.usa = 1;
    Relabel(c, false);
  }
  std::size_t column = 0;
  for (const std::string& name : CommaList(edit.set)) {
    if (column >= kColumnCount) {
      Say(err) << "mapping: at most 50 columns\n";
      return false;
    }
    if (Lower(name) != "skip" && !name.empty()) {
      bool placed = false;
      for (int r = 0; r < kFieldTableRows && !placed; ++r) {
        Label& pool = c.pool[static_cast<std::size_t>(r)];
        if (IsHiddenFieldRow(r) || pool == kNoLabel || LabelText(pool) != name) continue;
        c.columns[column] = pool;
        pool = kNoLabel;
        placed = true;
      }
      if (!placed) {
        Say(err) << "mapping: '" << name << "' is no field of this layout, or is used twice\n";
        return false;
      }
    }
    ++column;
  }
  return true;
}

int Mapping(std::vector<std::string> args, Io& io) {
  LayoutEdit edit;
  if (!ParseLayoutEdit(args, edit, io.err)) return 2;
  BookChange change;
  change.book = change.out = args[1];
  change.writes = edit.changed;
  // mapping has no --out: what was read of a partly read book is kept by a convert.
  change.rescue = "vantry-cli convert " + args[1] + " NEWBOOK saves what was read";
  return ChangeBook(change, io, [&](CliBook& cli) {
    // The layout is edited in a copy and becomes the book's in one step.
    ColumnConfig& stored = edit.exported ? cli.book().settings.export_config : cli.book().settings.import_config;
    ColumnConfig c = stored;
    if (!EditLayout(c, edit, io.err)) return Unsaved(2);
    BuildSlotMap(c);
    PrintMapping(c, io.out);
    if (!edit.changed) return Unsaved(0);
    cli.session().Change(edit.exported ? "Export Mapping" : "Import Mapping", [&] { stored = c; });
    return Saved(0);
  });
}

int VCardImport(std::vector<std::string> args, Io& io) {
  std::vector<std::string> rest = {args[0], args[1], args[2]};
  bool merge = false;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--merge") merge = true;
    else rest.push_back(args[i]);
  }
  BookChange change;
  if (!ParseChange(rest, change, io.err)) return 2;
  const bool in_place = InPlace(change.out, change.book);
  return ChangeBook(change, io, [&](CliBook& cli) {
    const VCardResult result = cli.Step("Import", [&](Book& book) { return ImportVCardFile(book, change.input, merge); });
    io.err << Count(result.cards, "card", "cards") << " read\n";
    if (result.skipped)
      io.err << Count(result.skipped, "vCard", "vCards")
             << " with no name, organisation or e-mail address made no card\n";
    SayNamedFromOther(io.err, result.named_from_other);
    if (result.not_utf8) io.err << result.not_utf8 << " byte sequences said to be UTF-8 are none and were read as U+FFFD\n";
    if (!result.error.empty()) Say(io.err) << result.error << '\n';
    // A book named with --out is always written, so that a script finds it;
    // the book itself is only written back when something came in.
    const int code = result.error.empty() ? 0 : 1;
    return result.cards > 0 || !in_place ? Saved(code) : Unsaved(code);
  });
}

#ifdef VANTRY_SYNC_HELPER
// Sync is done by a helper program: the HTTP and XML libraries it needs
// (and theirs: TLS, Kerberos, LDAP ...) would otherwise be loaded by every
// command, which costs each run milliseconds and megabytes. The helper is
// this program with sync built in; it gets the same command line.
int SyncCommand(std::vector<std::string> args, Io& io) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::vector<std::filesystem::path> candidates;
  if (!ec) {
    candidates.push_back(self.parent_path() / "vantry-cli-sync");  // beside it, as built
    candidates.push_back(self.parent_path() / VANTRY_SYNC_HELPER);  // as installed
  }
  io.out.flush();
  // The whole command line, with what the reader of it took for itself.
  std::vector<std::string> argv_text{"vantry-cli"};
  if (io.allow_truncate) argv_text.push_back("--allow-truncate");
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string tried = candidates.empty() ? std::string("/proc/self/exe") : candidates.back().lexically_normal().string();
  int err = ENOENT;
  for (const std::filesystem::path& helper : candidates) {
    if (::access(helper.c_str(), X_OK) != 0) continue;
    ::execv(helper.c_str(), argv.data());
    err = errno;  // only reached when the helper could not be started
    tried = helper.lexically_normal().string();
    break;
  }
  Say(io.err) << "sync: the sync helper could not be started (" << tried << ": " << std::strerror(err) << ")\n";
  return 1;
}
#else
// What a sync command line asks; false (after saying why) when it asks nothing sensible.
struct SyncRequest {
  std::string url, user, password_file, ca_file;
  bool dry_run = false, json = false;
};

bool ParseSync(const std::vector<std::string>& args, SyncRequest& sync, std::ostream& err) {
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) { return OptionValue(args, i, into); };
    bool ok = true;
    if (a == "--url") ok = value(sync.url);
    else if (a == "--user") ok = value(sync.user);
    else if (a == "--password-file") ok = value(sync.password_file);
    else if (a == "--ca-file") ok = value(sync.ca_file);
    else if (a == "--dry-run") sync.dry_run = true;
    else if (a == "--json") sync.json = true;
    else if (a == "--password" || a.rfind("--password=", 0) == 0) {
      // (the value is not repeated: it is a password)
      WrongArguments(err, "sync: a password is never given on the command line; use --password-file F or VANTRY_PASSWORD");
      return false;
    } else ok = false;
    if (!ok) {
      Unexpected(err, "sync", a);
      return false;
    }
  }
  if (sync.url.empty()) {
    WrongArguments(err, "sync needs --url URL, the address book collection");
    return false;
  }
  if (sync.url.rfind("https://", 0) != 0 && sync.url.rfind("http://", 0) != 0) {
    WrongArguments(err, "sync: --url takes an http:// or https:// address");
    return false;
  }
  return true;
}

// The password: the first line of --password-file, else VANTRY_PASSWORD, else none.
bool ReadPassword(const SyncRequest& sync, std::string& password, std::ostream& err) {
  if (sync.password_file.empty()) {
    const char* given = std::getenv("VANTRY_PASSWORD");
    password = given ? given : "";
    return true;
  }
  std::string why;
  const auto text = ReadWholeFile(sync.password_file, &why, 4096);
  if (!text) {
    Say(err) << "cannot read " << why << '\n';
    return false;
  }
  password = text->substr(0, text->find_first_of("\r\n"));
  return true;
}

int SyncCommand(std::vector<std::string> args, Io& io) {
  SyncRequest request;
  if (!ParseSync(args, request, io.err)) return 2;
  sync::HttpOptions http;
  http.user = request.user;
  http.ca_file = request.ca_file;
  if (!ReadPassword(request, http.password, io.err)) return 1;
  if (!request.ca_file.empty() && !Readable(request.ca_file, io.err)) return 1;
  BookChange change;
  change.book = change.out = args[1];
  change.writes = !request.dry_run;
  change.rescue = "vantry-cli convert " + args[1] + " NEWBOOK saves what was read";
  return ChangeBook(change, io, [&](CliBook& cli) {
    // Cards missing from a book read in part would look deleted, and be
    // deleted from the server.
    if (!cli.book().complete) {
      Say(io.err) << args[1] << " was not read completely, so it is not synced\n";
      return Unsaved(1);
    }
    // URL may name the server or the account as well as the address book.
    std::string error;
    const std::vector<sync::Collection> found = sync::Discover(request.url, http, &error);
    if (found.empty()) {
      while (!error.empty() && (error.back() == '.' || error.back() == ' ')) error.pop_back();
      Say(io.err) << (error.empty() ? "no address book was found at " + request.url : error)
                  << "; the book and its sync state were not changed\n";
      return Unsaved(1);
    }
    const sync::Collection* chosen = &found.front();
    if (found.size() > 1) {
      chosen = nullptr;
      for (const sync::Collection& c : found)
        if (c.url == request.url || c.url == request.url + "/") chosen = &c;
      if (!chosen) {
        Say(io.err) << request.url << " holds " << found.size() << " address books; name one with --url:\n";
        for (const sync::Collection& c : found) io.err << "  " << c.url << (c.name.empty() ? "" : "  (" + c.name + ")") << '\n';
        return Unsaved(2);
      }
    }
    std::unique_ptr<sync::Server> server = sync::OpenServer(chosen->url, http);
    sync::SyncState state;
    const sync::SyncState::LoadResult loaded = state.Load(sync::SyncStatePath(args[1]));
    if (loaded.status == sync::SyncState::LoadStatus::kDamaged)
      Say(io.err) << "the sync state " << loaded.error << "; this sync compares the whole book with the server\n";
    sync::SyncOptions options;
    options.dry_run = request.dry_run;
    // The book is written before the state that describes it (its own messages say why not).
    options.save_book = [&](std::string&) { return cli.Save(change.out, BookFormat::kAuto, true); };
    const sync::SyncSummary summary = sync::Sync(cli.session(), *server, state, options);
    if (request.json) {
      nlohmann::ordered_json j = summary.Json();
      j["dry_run"] = request.dry_run;
      io.out << JsonText(j) << '\n';
    } else if (summary.ok()) {
      io.out << summary.Text() << (request.dry_run ? " (dry run: nothing was changed)" : "") << '\n';
    }
    if (!summary.ok()) Say(io.err) << summary.error << '\n';
    return Unsaved(summary.ok() ? 0 : 1);
  });
}

#endif

// Makes a new book of a JSON document: there is no book to open.
int Build(std::vector<std::string> args, Io& io) {
  const std::string& json_path = args[1];
  const std::string& out_path = args[2];
  CliBook cli(io.err, io.allow_truncate);
  cli.AddInput(json_path);
  if (!cli.CheckOutput(out_path)) return 1;
  std::string read_error;
  const auto text = ReadWholeFile(json_path, &read_error);
  if (!text) {
    Say(io.err) << "cannot read " << read_error << '\n';
    return 1;
  }
  const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) {
    Say(io.err) << json_path << " is not valid JSON\n";
    return 1;
  }
  std::string error;
  if (!cli.Step("Build", [&](Book& book) { return BookFromJson(book, json, error); })) {
    Say(io.err) << json_path << ":\n" << error;
    return 1;
  }
  return cli.Save(out_path) ? 0 : 1;
}

// ---- the command line ----

// The lines of the help that describe `command` (find has two forms), or
// nothing for a name that is no command.
std::string CommandUsage(std::string_view command) {
  const std::string_view usage = kUsage;
  std::string out;
  bool in_commands = false, in_block = false;
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = std::min(usage.find('\n', start), usage.size());
    const std::string_view line = usage.substr(start, end - start);
    start = end + 1;
    if (line == "Commands:") {
      in_commands = true;
      continue;
    }
    if (!in_commands) continue;
    if (!line.empty() && line[0] != ' ') break;  // the options follow
    // A command's first line is indented by two blanks; what follows it by more.
    if (line.size() > 2 && line.substr(0, 2) == "  " && line[2] != ' ') {
      const std::string_view name = line.substr(2, line.find(' ', 2) == std::string_view::npos ? std::string_view::npos
                                                                                               : line.find(' ', 2) - 2);
      in_block = name == command;
    }
    if (in_block) out.append(line).append("\n");
  }
  return out;
}

struct Command {
  std::string_view name;
  std::size_t operands;  // how many the command needs at least (exactly, when `exact`)
  bool exact;
  const char* takes;     // what the message names when they are not there
  int (*run)(std::vector<std::string> args, Io& io);
};

constexpr Command kCommands[] = {
    {"dump", 1, true, "1 file", Dump},
    {"convert", 2, false, "2 files", Convert},
    {"find", 1, false, "a book", Find},
    {"html", 1, false, "a book", Html},
    {"import", 2, false, "a book and a file", Import},
    {"import-csv", 2, false, "a book and a file", ImportCsvCommand},
    {"export", 2, false, "a book and a file", Export},
    {"merge", 2, false, "a book and a file", Merge},
    {"mapping", 1, false, "a book", Mapping},
    {"vcard-import", 2, false, "a book and a file", VCardImport},
    {"vcard-export", 2, true, "a book and a file", VCardExport},
    {"build", 2, true, "2 files", Build},
    {"sync", 1, false, "a book", SyncCommand},
};

int Dispatch(const std::vector<std::string>& args, Io& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  if (command == "-h" || command == "--help" || (command == "help" && args.size() == 1)) {
    out << kUsage;
    return 0;
  }
  // "vantry-cli COMMAND --help" and "vantry-cli help COMMAND": that command's usage.
  const bool asks_help = args.size() >= 2 && (command == "help" || std::any_of(args.begin() + 1, args.end(), [](const std::string& a) {
                                                 return a == "--help" || a == "-h";
                                               }));
  if (asks_help) {
    const std::string& name = command == "help" ? args[1] : command;
    const std::string usage = CommandUsage(name);
    if (usage.empty()) {
      return WrongArguments(err, "unknown command '" + name + "'");
    }
    out << "Usage: vantry-cli COMMAND ...\n\n" << usage << "\nvantry-cli --help describes every command and option.\n";
    return 0;
  }
  if (command == "--version") {
    out << "vantry-cli " << VANTRY_VERSION << '\n';
    return 0;
  }
  for (const Command& c : kCommands) {
    if (command != c.name) continue;
    const std::size_t given = args.size() - 1;
    if (given < c.operands || (c.exact && given != c.operands)) {
      return WrongArguments(err, command + " takes " + c.takes);
    }
    return c.run(args, io);
  }
  return WrongArguments(err, "unknown command '" + command + "'");
}

}  // namespace

bool FdOutput::Drain() {
  const char* p = pbase();
  while (p < pptr()) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error_ == 0) error_ = n < 0 ? errno : EIO;
      setp(buffer_.data(), buffer_.data() + buffer_.size());
      return false;
    }
    p += n;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdOutput::sync() { return Drain() ? 0 : -1; }

// The name order that vantry.ini's [intl] collation= chooses (the default
// order when it names none).
void ApplyCollationSetting(std::ostream& err) {
  ProfileFile profile(SettingsDirectory() + "/vantry.ini");
  std::string language;
  if (profile.Load()) profile.GetString("intl", "collation", "", language);
  if (CollationIs(language)) return;  // (the default order is made only once a name is compared)
  if (!SetCollation(language))
    Say(err) << "vantry.ini names the collation '" << language
             << "', which is not known; names are in the default order\n";
}

int RunCli(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
  Io io{out, err};
  std::vector<std::string> args;
  for (const std::string& a : given) {
    if (a == "--allow-truncate") io.allow_truncate = true;
    else args.push_back(a);
  }
#ifdef VANTRY_SYNC_HELPER
  // The helper reads the settings itself (and would say twice what is wrong with them).
  if (args.empty() || args[0] != "sync")
#endif
    ApplyCollationSetting(err);
  int code = Dispatch(args, io);
  // A full disk or a closed pipe behind standard output is a failure too.
  out.flush();
  if (!out.good()) {
    const auto* fd = dynamic_cast<const FdOutput*>(out.rdbuf());
    const int why = fd ? fd->error() : 0;
    Say(err) << "cannot write to standard output" << (why ? std::string(": ") + std::strerror(why) : "") << '\n';
    code = code == 0 ? 1 : code;
  }
  return code;
}

}  // namespace vantry
