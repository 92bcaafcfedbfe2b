#include "transfer/text_transfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bookfile/book.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/text.h"
#include "transfer/card_draft.h"

namespace vantry {
namespace {

constexpr std::size_t kLineLimit = 3071;
constexpr std::size_t kFieldLimit = 49;
constexpr int kMaxColumns = 50;

const char* const kLineTooLongText =
    "     Aborting Import !!\n\n"
    "A record read from you import file\n"
    "exceeded 3072 characters. This exceeds\n"
    "the internal space available.\n";
const char* const kNoLastNameText =
    "          Aborting Import !!\n\n"
    "A record was received that did NOT \n"
    "have a Last Name field. Each record\n"
    "must contain this field since it is\n"
    "used for sorting data\n";

bool EndsWithBookExtension(std::string_view path) {
  return path.size() >= 3 && (path.substr(path.size() - 3) == "vnt" || path.substr(path.size() - 3) == "VNT");
}

// "\r" written by the export stands for a line break.
std::string RestoreLineBreaks(std::string note) {
  for (std::size_t i = 0; i + 1 < note.size(); ++i)
    if (note[i] == '\\' && note[i + 1] == 'r') note[i] = '\r', note[i + 1] = '\n';
  return note;
}

enum class Record { kCard, kSkip, kStop, kOutOfMemory };

// `controls`: the line holds control characters, which its fields drop.
// What one line is split into; reused from line to line.
struct LineFields {
  std::vector<std::string_view> fields;
  std::string storage;  // pieced-together fields that the views may point into
  std::string changed;  // a field's text when it is not the field as it stands
};

Record BuildCard(Book& book, std::string_view line, bool controls, LineFields& split, CardRef& out,
                 ImportStop& stop) {
  CardStore& store = book.store;
  const ColumnConfig& config = book.settings.import_config;
  const CardRef card = store.NewCard();
  if (card == kNoCard) return Record::kOutOfMemory;
  SplitImportLine(line, config, split.fields, split.storage);
  const std::vector<std::string_view>& fields = split.fields;
  std::string& changed = split.changed;
  for (std::size_t col = 0; col < fields.size(); ++col) {
    const int slot = config.slot_map[col];
    if (slot < 0 || fields[col].empty()) continue;
    std::string_view text = fields[col];
    if (controls) text = changed = DropControlCharacters(text);
    if (text.empty()) continue;
    if (!config.quoted && slot != kNote) text = CutChars(text, kFieldLimit);
    if (slot == kNote && text.find("\\r") != std::string_view::npos)
      text = changed = RestoreLineBreaks(std::string(text));
    if (!store.SetText(card, slot, text)) return Record::kOutOfMemory;
  }
  if (store.Card(card).len[kFirstName] <= 0 && !store.SetText(card, kFirstName, " ")) return Record::kOutOfMemory;
  if (store.Card(card).len[kLastName] <= 0) {
    book.host.MessageBox(kNoLastNameText, "IMPORT", MbIcon::None, MbButtons::Ok);
    stop = ImportStop::kLastNameMissing;
    return Record::kStop;
  }
  if (store.Card(card).len[kCardKey] <= 0 && !MakeCardKey(store, card, book.settings.card_key_counter))
    return Record::kOutOfMemory;
  out = card;
  return Record::kCard;
}

}  // namespace

void SplitImportLine(std::string_view line, const ColumnConfig& config, std::vector<std::string_view>& fields,
                     std::string& storage) {
  fields.clear();
  storage.clear();
  std::size_t pos = 0;
  if (config.quoted) {
    // A field with a doubled quote is pieced together in `storage`, never
    // longer than the line: the views into it stay put.
    storage.reserve(line.size());
    while (pos < line.size() && fields.size() < kMaxColumns) {
      ++pos;  // the opening quote, whatever character stands there
      if (pos >= line.size()) break;
      const std::size_t start = pos;
      std::size_t pieced = std::string::npos;  // where the field starts in `storage`, once it has a doubled quote
      bool closed = false;
      while (pos < line.size()) {
        // Up to the next quote in one piece.
        const std::size_t quote = std::min(line.find('"', pos), line.size());
        if (pieced != std::string::npos) storage.append(line.substr(pos, quote - pos));
        pos = quote;
        if (pos == line.size()) break;
        // A doubled quote inside a field stands for one quote.
        if (pos + 1 < line.size() && line[pos + 1] == '"') {
          if (pieced == std::string::npos) {
            pieced = storage.size();
            storage.append(line.substr(start, pos - start));
          }
          storage += '"';
          pos += 2;
          continue;
        }
        closed = true;
        break;
      }
      fields.push_back(pieced == std::string::npos ? line.substr(start, pos - start)
                                                   : std::string_view(storage).substr(pieced));
      if (!closed) break;  // a missing closing quote: the field runs to the end of the line
      pos += 2;            // the closing quote and the character after it
    }
    return;
  }
  const std::string separator = FixedValue(config.separator);
  while (pos < line.size() && fields.size() < kMaxColumns) {
    if (separator.empty()) {  // nothing to split at: every field is empty
      fields.emplace_back();
      continue;
    }
    const std::size_t found = line.find(separator, pos);
    if (found == std::string_view::npos) {
      fields.push_back(line.substr(pos));
      pos = line.size();
    } else {
      fields.push_back(line.substr(pos, found - pos));
      pos = found + separator.size();
    }
  }
}

std::vector<std::string> SplitImportLine(std::string_view line, const ColumnConfig& config) {
  std::vector<std::string_view> views;
  std::string storage;
  SplitImportLine(line, config, views, storage);
  return {views.begin(), views.end()};
}

std::string_view DecodeText(std::string_view bytes, TextEncoding encoding, std::string& storage,
                            std::size_t* not_utf8) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const bool bom = bytes.substr(0, 3) == kBom;
  if (encoding == TextEncoding::kGuess) {
    if (!bom && IsUtf8(bytes)) return bytes;  // ASCII reads the same either way
    encoding = bom ? TextEncoding::kUtf8 : TextEncoding::kCp1252;
  }
  if (encoding == TextEncoding::kCp1252) return storage = Cp1252ToUtf8(bytes);
  if (bom) bytes.remove_prefix(3);
  // What is not UTF-8 in a file said to be is no character.
  return ValidUtf8(bytes, storage, not_utf8);
}

std::optional<TextEncoding> TextEncodingByName(std::string_view name) {
  std::string n;
  for (const char c : name)
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (n == "utf8") return TextEncoding::kUtf8;
  if (n == "cp1252" || n == "windows1252" || n == "ansi") return TextEncoding::kCp1252;
  return std::nullopt;
}

namespace {

// Reads the lines of `bytes` into new cards, which it adds to `made` for
// the caller to insert.
ImportResult ReadText(Book& book, std::string_view bytes, TextEncoding encoding, std::vector<CardRef>& made) {
  ImportResult result;
  std::string decoded;
  const std::string_view text = DecodeText(bytes, encoding, decoded, &result.not_utf8);
  BuildSlotMap(book.settings.import_config);
  WaitCursor wait(book.host);
  LineFields split;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
    if (line.size() >= kLineLimit && CharCount(line) >= kLineLimit) {
      book.host.MessageBox(kLineTooLongText, "IMPORT", MbIcon::None, MbButtons::Ok);
      result.stop = ImportStop::kLineTooLong;
      break;
    }
    // A blank line holds no record, nor does one of nothing but control characters.
    const bool controls = HasControlCharacters(line);
    if (line.empty() || (controls && DropControlCharacters(line).empty())) continue;
    CardRef card = kNoCard;
    const Record r = BuildCard(book, line, controls, split, card, result.stop);
    if (r == Record::kOutOfMemory) {
      book.host.MessageBox("Malloc Problem: Import Aborted", "Vantry", MbIcon::Exclamation, MbButtons::Ok);
      result.stop = ImportStop::kOutOfMemory;
      break;
    }
    if (r == Record::kStop) break;
    book.store.Card(card).mode = book.settings.import_config.usa ? 1 : 0;
    made.push_back(card);
    ++result.cards;
  }
  return result;
}

}  // namespace

ImportResult ImportText(Book& book, std::string_view bytes, const std::function<void(CardRef)>& added,
                        TextEncoding encoding) {
  std::vector<CardRef> made;
  const ImportResult result = ReadText(book, bytes, encoding, made);
  InsertNewCards(book, made, added);
  return result;
}

ImportResult ImportTextFile(Book& book, const std::string& path, const std::function<void(CardRef)>& added,
                            TextEncoding encoding) {
  ImportResult result;
  if (EndsWithBookExtension(path)) {
    result.was_book = true;
    const int before = book.store.CountAll();
    const LoadResult loaded = LoadBook(book, path, true, false);
    result.cards = book.store.CountAll() - before;
    if (!loaded.Complete()) result.stop = ImportStop::kBookNotRead;  // a book read in part stopped early
    return result;
  }
  std::vector<CardRef> made;
  {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
      result.stop = ImportStop::kCannotOpen;
      return result;
    }
    result = ReadText(book, *bytes, encoding, made);
  }  // the file's bytes are let go before the sort takes its room
  InsertNewCards(book, made, added);
  return result;
}

namespace {

// The first byte from `from` on that a field is not written as: a CR of a
// note, a quote inside quotes. (One byte is looked for with memchr; the
// standard find_first_of would call it once for every byte of the text.)
std::size_t NextSpecial(std::string_view text, std::size_t from, bool note, bool quoted) {
  if (!note) return quoted ? text.find('"', from) : std::string_view::npos;
  if (!quoted) return text.find('\r', from);
  for (; from < text.size(); ++from)
    if (text[from] == '\r' || text[from] == '"') return from;
  return std::string_view::npos;
}

// Copies `text` to `out` as a field is written: a note's line breaks
// become "\\r"; in quotes, an embedded quote is doubled, as spreadsheets
// read it. At most twice the text's bytes.
char* PutField(char* out, std::string_view text, bool note, bool quoted) {
  std::size_t done = 0;
  for (std::size_t i = NextSpecial(text, 0, note, quoted); i < text.size(); i = NextSpecial(text, i + 1, note, quoted)) {
    const bool crlf = text[i] == '\r';
    if (crlf && (i + 1 >= text.size() || text[i + 1] != '\n')) continue;  // a lone CR stays
    std::memcpy(out, text.data() + done, i - done);
    out += i - done;
    *out++ = crlf ? '\\' : '"';
    *out++ = crlf ? 'r' : '"';
    if (crlf) ++i;
    done = i + 1;
  }
  if (done < text.size()) {
    std::memcpy(out, text.data() + done, text.size() - done);
    out += text.size() - done;
  }
  return out;
}

// Writes the export's rows (UTF-8) and hands them to `flush` in chunks of
// about `chunk` bytes, always whole rows. Each field is written straight
// into the buffer, which first gets room for the longest it can be.
template <class Flush>
void WriteExportRows(Book& book, std::size_t chunk, Flush flush) {
  ColumnConfig& config = book.settings.export_config;
  BuildSlotMap(config);
  int last = kColumnCount - 1;
  while (last >= 0 && config.slot_map[static_cast<std::size_t>(last)] == -1) --last;
  const std::string separator = FixedValue(config.separator);
  const bool quoted = config.quoted;
  const CardStore& store = book.store;
  std::vector<char> buffer(chunk + 4096);
  std::size_t used = 0;
  const std::vector<CardRef>& list = store.List();
  for (std::size_t i = 0; i < list.size(); ++i) {
    store.PrefetchAhead(list, i);
    const CardRef c = list[i];
    if (!IsVisible(store.Card(c))) continue;
    std::size_t at = used;
    for (int col = 0; col <= last; ++col) {
      const int slot = config.slot_map[static_cast<std::size_t>(col)];
      const std::string_view text = slot >= 0 ? store.Text(c, slot) : std::string_view();
      // Room for the field doubled, its quotes and comma or separator, and
      // the row's end.
      const std::size_t room = 2 * text.size() + 3 + separator.size() + 1;
      if (at + room > buffer.size()) buffer.resize(std::max(2 * buffer.size(), at + room));
      char* out = buffer.data() + at;
      const bool note = slot == kNote;
      if (quoted) {
        if (col > 0) *out++ = ',';
        *out++ = '"';
        out = PutField(out, text, note, true);
        *out++ = '"';
      } else {
        if (note) {
          out = PutField(out, text, true, false);
        } else if (!text.empty()) {
          std::memcpy(out, text.data(), text.size());
          out += text.size();
        }
        if (separator.size() == 1) *out++ = separator[0];
        else out = std::copy(separator.begin(), separator.end(), out);
      }
      at = static_cast<std::size_t>(out - buffer.data());
    }
    buffer[at++] = '\n';  // the room of the last field, or the chunk's slack
    used = at;
    if (used >= chunk) {
      flush(std::string_view(buffer.data(), used));
      used = 0;
    }
  }
  flush(std::string_view(buffer.data(), used));
}

// The export in `encoding` into `sink`, a chunk of rows at a time: it is
// never whole in memory, nor held twice, once in UTF-8 and once converted.
void WriteExport(Book& book, TextEncoding encoding, ByteSink& sink, std::size_t* replaced) {
  if (replaced) *replaced = 0;
  constexpr std::size_t kChunk = 64 * 1024;
  WriteExportRows(book, kChunk, [&](std::string_view chunk) {
    if (chunk.empty()) return;
    if (encoding == TextEncoding::kUtf8) {
      sink.Write(chunk);
    } else {
      std::size_t count = 0;
      sink.Write(Utf8ToCp1252(chunk, '?', &count));
      if (replaced) *replaced += count;
    }
  });
}

}  // namespace

std::string ExportText(Book& book) { return ExportBytes(book, TextEncoding::kUtf8); }

std::string ExportBytes(Book& book, TextEncoding encoding, std::size_t* replaced) {
  StringSink sink;
  WriteExport(book, encoding, sink, replaced);
  return std::move(sink.bytes());
}

bool WriteTextExport(Book& book, const std::string& path, TextEncoding encoding) {
  std::size_t replaced = 0;
  WriteResult written;
  {
    WaitCursor wait(book.host);
    written = SafeWriteFile(path, [&](ByteSink& sink) {
      WriteExport(book, encoding, sink, &replaced);
      return true;
    });
  }
  if (!written.ok()) {
    book.host.MessageBox("The export file could not be written.\n" + written.error, "Save_Export", MbIcon::Stop,
                         MbButtons::Ok);
    return false;
  }
  std::string text = "Export File Written";
  if (replaced > 0)
    text += "\n\n" + std::to_string(replaced) + (replaced == 1 ? " character" : " characters") +
            " that Windows-1252 cannot hold became \"?\". Export as UTF-8 to keep them.";
  book.host.MessageBox(text, "Save_Export", replaced > 0 ? MbIcon::Exclamation : MbIcon::None, MbButtons::Ok);
  return true;
}

}  // namespace vantry
