#include "cli/cli.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "bookfile/book.h"
#include "cli/book_json.h"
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
