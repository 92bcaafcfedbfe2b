#include "cli/cli.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "bookfile/book.h"
#include "cli/book_json.h"
#include "find/find.h"
#include "html/html.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"
#include "platform/ansi.h"
#include "platform/files.h"

#ifndef VANTRY_VERSION
#define VANTRY_VERSION "0.0.0"
#endif

namespace vantry {
namespace {

constexpr const char* kUsage = R"(Usage: vantry-cli COMMAND ...

Work with Vantry address books (.VNT, and the older .LRB) without a window.

Commands:
  dump BOOK          Print BOOK as one JSON object (UTF-8): its version tag, its
                     settings by name and its cards in name order, each with
                     "mode" (1 USA, 0 International), "flags" and its non-empty
                     fields keyed by label (Last_Name, First_Name, E_Mail ...).
  convert IN OUT     Open IN (any version) and write it to OUT as a current
                     .VNT book.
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
                     or simple site. Prints the path of the main file.
  import BOOK FILE [--out NEWBOOK]
                     Read the delimited text FILE into BOOK with the import
                     layout stored in BOOK (a FILE ending in vnt or VNT is
                     added as a book) and save BOOK, or NEWBOOK. When the
                     import stops early the cards read before are kept and
                     saved, and the exit status is 1.
  export BOOK FILE   Write BOOK's cards to FILE with its stored export layout.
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
                     BOOK, or NEWBOOK.
  vcard-export BOOK FILE
                     Write BOOK's cards to FILE as vCard 3.0.
  build JSON OUT     Make a book from a JSON object shaped like the output of
                     dump (settings not given keep their initial values; a card
                     without First_Name gets the blank placeholder, one without
                     a card key gets a new one) and write it to OUT.

Options:
  -h, --help         Show this help.
  --version          Show the version.

Exit status: 0 on success, 1 when a book cannot be read or written, 2 for
wrong arguments.
)";

// Opens a book as File Open does; false when it is not a readable book.
bool OpenBook(Book& book, const std::string& path, std::string* tag) {
  const LoadResult r = LoadBook(book, path, false, false);
  if (tag) *tag = r.tag;
  return r.status == LoadStatus::kOk;
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
  ConsoleHost host(err);
  Book book(host);
  std::string tag;
  if (!OpenBook(book, path, &tag)) return 1;
  out << BookToJson(book, tag).dump(2) << '\n';
  return out.good() ? 0 : 1;
}

int Convert(const std::string& in, const std::string& out_path, std::ostream& err) {
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, in, nullptr)) return 1;
  return SaveBook(book, out_path) ? 0 : 1;
}

int Build(const std::string& json_path, const std::string& out_path, std::ostream& err) {
  std::string read_error;
  const auto text = ReadWholeFile(json_path, &read_error);
  if (!text) {
    err << "vantry-cli: cannot read " << read_error << '\n';
    return 1;
  }
  const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) {
    err << "vantry-cli: " << json_path << " is not valid JSON\n";
    return 1;
  }
  ConsoleHost host(err);
  Book book(host);
  std::string error;
  if (!BookFromJson(book, json, error)) {
    err << "vantry-cli: " << json_path << ":\n" << error;
    return 1;
  }
  return SaveBook(book, out_path) ? 0 : 1;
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

int Find(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string text, fields, mode = "contains", flags, method;
  bool have_text = false, have_flags = false, match_case = false, reverse = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--text") ok = value(text), have_text = true;
    else if (a == "--fields") ok = value(fields);
    else if (a == "--mode") ok = value(mode);
    else if (a == "--flags") ok = value(flags), have_flags = true;
    else if (a == "--method") ok = value(method);
    else if (a == "--match-case") match_case = true;
    else if (a == "--not") reverse = true;
    else ok = false;
    if (!ok) {
      err << "vantry-cli: find: unexpected '" << a << "'; see vantry-cli --help\n";
      return 2;
    }
  }
  if (have_text == have_flags) {
    err << "vantry-cli: find needs either --text or --flags\n";
    return 2;
  }
  SearchState search;
  int mode_number = kContains;
  if (have_text) {
    text = Utf8ToCp1252(text);
    if (text.empty()) {
      err << "vantry-cli: find: the search text is empty\n";
      return 2;
    }
    const std::string lowered = Lower(fields);
    std::size_t start = 0;
    while (start <= lowered.size() && !lowered.empty()) {
      const std::size_t comma = lowered.find(',', start);
      const std::string_view name = Trim(std::string_view(lowered).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      bool known = name == "all";
      for (const FindField& f : kFindFields)
        if (name == "all" || Lower(f.text) == name) search.boxes[f.id] = known = true;
      if (!known) {
        err << "vantry-cli: find: unknown field '" << name << "'\n";
        return 2;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (search.boxes.empty()) {
      err << "vantry-cli: find: name the fields to search with --fields\n";
      return 2;
    }
    search.boxes[kMatchCaseId] = match_case;
    const std::map<std::string, int> modes = {{"contains", kContains}, {"starts", kStartsWith}, {"ends", kEndsWith}, {"equals", kEquals}};
    auto m = modes.find(mode);
    if (m == modes.end()) {
      err << "vantry-cli: find: --mode is contains, starts, ends or equals\n";
      return 2;
    }
    mode_number = m->second;
  } else if (method != "and" && method != "or" && method != "seq") {
    err << "vantry-cli: find: --method is and, or or seq\n";
    return 2;
  }

  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  if (have_text) {
    RunFind(book.store, search, text.substr(0, 24), mode_number, kFindNew);
  } else {
    const std::string chars = Utf8ToCp1252(flags).substr(0, 19);
    if (!chars.empty()) {
      if (method == "and") SelectFlagsAll(book.store, chars, reverse);
      else if (method == "or") SelectFlagsAny(book.store, chars, reverse);
      else SelectFlagsSequence(book.store, chars, reverse);
    }
  }
  int shown = 0;
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c)) {
    if (!IsVisible(book.store.Card(c))) continue;
    out << Cp1252ToUtf8(EntryText(book.store, c)) << '\n';
    ++shown;
  }
  if (shown == 0) err << "No Records Found\n";
  return shown ? 0 : 1;
}

int Html(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string style, dir, key;
  bool have_key = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--style" && has_value) style = args[++i];
    else if (a == "--out" && has_value) dir = args[++i];
    else if (a == "--card" && has_value) key = args[++i], have_key = true;
    else {
      err << "vantry-cli: html: unexpected '" << a << "'; see vantry-cli --help\n";
      return 2;
    }
  }
  if (dir.empty() || (style != "card" && style != "row" && style != "col" && style != "simple")) {
    err << "vantry-cli: html needs --style card|row|col|simple and --out DIR\n";
    return 2;
  }
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const CardStore& store = book.store;
  const CardRef first = store.FirstVisibleFrom(store.First());
  if (first == kNoCard) {
    err << "vantry-cli: html: the book has no card to write\n";
    return 1;
  }
  if (style == "card") {
    CardRef card = first;
    if (have_key) {
      const std::string wanted = Utf8ToCp1252(key);
      card = kNoCard;
      for (CardRef c = store.First(); c != kNoCard && card == kNoCard; c = store.Next(c))
        if (IsVisible(store.Card(c)) && store.Text(c, kCardKey) == wanted) card = c;
      if (card == kNoCard) {
        err << "vantry-cli: html: no card has the key " << key << "\n";
        return 1;
      }
    }
    const std::string path = (std::filesystem::path(dir) / PageFileName(store, card)).string();
    if (!WriteCardPage(path, store, card, kInitialRecordBody)) {
      err << "vantry-cli: cannot write " << path << "\n";
      return 1;
    }
    out << path << '\n';
    return 0;
  }
  const SiteStyle site = style == "row" ? SiteStyle::kRow : style == "col" ? SiteStyle::kColumn : SiteStyle::kSimple;
  const BookSettings& s = book.settings;
  const std::string& record_body =
      site == SiteStyle::kRow ? s.row_record_body : site == SiteStyle::kColumn ? s.col_record_body : s.simple_record_body;
  const std::string main_path = (std::filesystem::path(dir) / std::string(SiteMainFile(site))).string();
  const SiteResult result = WriteSite(book, site, main_path, std::string(record_body));
  for (const std::string& f : result.failed) err << "vantry-cli: cannot write " << f << '\n';
  out << main_path << '\n';
  return result.failed.empty() ? 0 : 1;
}

// "--out NEWBOOK" among the arguments after the two operands, or BOOK itself.
bool OutputPath(const std::vector<std::string>& args, std::string& out, std::ostream& err) {
  out = args[1];
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else {
      err << "vantry-cli: " << args[0] << ": unexpected '" << args[i] << "'; see vantry-cli --help\n";
      return false;
    }
  }
  return true;
}

int Import(const std::vector<std::string>& args, std::ostream& err) {
  std::string out;
  if (!OutputPath(args, out, err)) return 2;
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  const ImportResult result = ImportTextFile(book, args[2]);
  if (result.stop == ImportStop::kCannotOpen) {
    err << "vantry-cli: cannot read " << args[2] << '\n';
    return 1;
  }
  if (!SaveBook(book, out)) return 1;
  err << result.cards << (result.cards == 1 ? " card" : " cards") << " imported\n";
  return result.stop == ImportStop::kEnd ? 0 : 1;
}

int Export(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 3) {
    err << "vantry-cli: export takes a book and a file; see vantry-cli --help\n";
    return 2;
  }
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  return WriteTextExport(book, args[2]) ? 0 : 1;
}

int Merge(const std::vector<std::string>& args, std::ostream& err) {
  std::string out;
  if (!OutputPath(args, out, err)) return 2;
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  const LoadResult merged = LoadBook(book, args[2], true, true);
  if (merged.status != LoadStatus::kOk) return 1;
  return SaveBook(book, out) ? 0 : 1;
}

void PrintMapping(const ColumnConfig& c, std::ostream& out) {
  std::string delimiter = c.quoted ? "quoted" : c.tab ? "tab" : c.comma ? "comma" : "separator";
  out << "delimiter: " << delimiter;
  if (!c.quoted && !c.tab && !c.comma) out << " \"" << Cp1252ToUtf8(FixedText(c.separator)) << "\"";
  out << "\naddressing: " << (c.usa ? "USA" : "International") << "\ncolumns:";
  int last = kColumnCount - 1;
  while (last >= 0 && c.columns[static_cast<std::size_t>(last)] == kNoLabel) --last;
  for (int i = 0; i <= last; ++i) {
    const Label l = c.columns[static_cast<std::size_t>(i)];
    out << (i ? "," : " ") << (l == kNoLabel ? std::string("skip") : std::string(LabelText(l)));
  }
  out << '\n';
}

int Mapping(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool exported = false, changed = false;
  std::string set, separator, delimiter, addressing;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--import" || a == "--export") exported = a == "--export";
    else if (a == "--set" && i + 1 < args.size()) set = args[++i], changed = true;
    else if (a == "--tab" || a == "--comma" || a == "--quoted") delimiter = a, changed = true;
    else if (a == "--separator" && i + 1 < args.size()) delimiter = a, separator = args[++i], changed = true;
    else if (a == "--usa" || a == "--international") addressing = a, changed = true;
    else {
      err << "vantry-cli: mapping: unexpected '" << a << "'; see vantry-cli --help\n";
      return 2;
    }
  }
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  ColumnConfig& c = exported ? book.settings.export_config : book.settings.import_config;
  if (!addressing.empty()) Relabel(c, addressing == "--usa");
  if (!delimiter.empty()) {
    c.tab = delimiter == "--tab";
    c.comma = delimiter == "--comma";
    c.quoted = delimiter == "--quoted";
    const std::string text = c.tab ? "\t" : c.comma ? "," : c.quoted ? "\"\"" : Utf8ToCp1252(separator);
    if (text.empty() || text.size() > 2) {
      err << "vantry-cli: mapping: a separator is one or two characters\n";
      return 2;
    }
    SetFixedText(c.separator, text);
  }
  if (!set.empty()) {
    ClearAllFields(c);
    if (!c.usa) {  // the pool offers the International labels again
      c.usa = 1;
      Relabel(c, false);
    }
    std::size_t column = 0, start = 0;
    while (start <= set.size()) {
      const std::size_t comma = set.find(',', start);
      const std::string name(Trim(std::string_view(set).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (column >= kColumnCount) {
        err << "vantry-cli: mapping: at most 50 columns\n";
        return 2;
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
          err << "vantry-cli: mapping: '" << name << "' is no field of this layout, or is used twice\n";
          return 2;
        }
      }
      ++column;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  BuildSlotMap(c);
  PrintMapping(c, out);
  if (changed && !SaveBook(book, args[1])) return 1;
  return 0;
}

int VCardImport(const std::vector<std::string>& args, std::ostream& err) {
  std::vector<std::string> rest = {args[0], args[1], args[2]};
  bool merge = false;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--merge") merge = true;
    else rest.push_back(args[i]);
  }
  std::string out;
  if (!OutputPath(rest, out, err)) return 2;
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  const VCardResult result = ImportVCardFile(book, args[2], merge);
  err << result.cards << (result.cards == 1 ? " card" : " cards") << " read\n";
  if (result.lossy_cards)
    err << result.lossy_cards << " of them held characters a card cannot store (now \"?\")\n";
  if (result.skipped) err << result.skipped << " vCards without a name were left out\n";
  if (!result.error.empty()) err << "vantry-cli: " << result.error << '\n';
  if (result.cards > 0 && !SaveBook(book, out)) return 1;
  return result.error.empty() ? 0 : 1;
}

int VCardExport(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 3) {
    err << "vantry-cli: vcard-export takes a book and a file; see vantry-cli --help\n";
    return 2;
  }
  ConsoleHost host(err);
  Book book(host);
  if (!OpenBook(book, args[1], nullptr)) return 1;
  const VCardResult result = WriteVCardFile(book, args[2]);
  if (!result.error.empty()) {
    err << "vantry-cli: " << result.error << '\n';
    return 1;
  }
  err << result.cards << (result.cards == 1 ? " card" : " cards") << " written\n";
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  if (command == "-h" || command == "--help" || command == "help") {
    out << kUsage;
    return 0;
  }
  if (command == "--version") {
    out << "vantry-cli " << VANTRY_VERSION << '\n';
    return 0;
  }
  if (command == "import" || command == "merge") {
    if (args.size() < 3) {
      err << "vantry-cli: " << command << " takes a book and a file; see vantry-cli --help\n";
      return 2;
    }
    return command == "import" ? Import(args, err) : Merge(args, err);
  }
  if (command == "export") return Export(args, err);
  if (command == "vcard-import") {
    if (args.size() < 3) {
      err << "vantry-cli: vcard-import takes a book and a file; see vantry-cli --help\n";
      return 2;
    }
    return VCardImport(args, err);
  }
  if (command == "vcard-export") return VCardExport(args, err);
  if (command == "mapping") {
    if (args.size() < 2) {
      err << "vantry-cli: mapping takes a book; see vantry-cli --help\n";
      return 2;
    }
    return Mapping(args, out, err);
  }
  if (command == "html") {
    if (args.size() < 2) {
      err << "vantry-cli: html takes a book; see vantry-cli --help\n";
      return 2;
    }
    return Html(args, out, err);
  }
  if (command == "find") {
    if (args.size() < 2) {
      err << "vantry-cli: find takes a book; see vantry-cli --help\n";
      return 2;
    }
    return Find(args, out, err);
  }
  const struct { const char* name; std::size_t operands; } kCommands[] = {{"dump", 1}, {"convert", 2}, {"build", 2}};
  for (const auto& c : kCommands) {
    if (command != c.name) continue;
    if (args.size() != c.operands + 1) {
      err << "vantry-cli: " << command << " takes " << c.operands << (c.operands == 1 ? " file" : " files")
          << "; see vantry-cli --help\n";
      return 2;
    }
    if (command == "dump") return Dump(args[1], out, err);
    if (command == "convert") return Convert(args[1], args[2], err);
    return Build(args[1], args[2], err);
  }
  err << "vantry-cli: unknown command '" << command << "'; see vantry-cli --help\n";
  return 2;
}

}  // namespace vantry
