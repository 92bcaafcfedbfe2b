// Writing books in the program's own layout: "V001" with Windows-1252 texts
// whenever they all fit, "V002" with UTF-8 texts otherwise.
#include <algorithm>
#include <vector>

#include "bookfile/book.h"
#include "bookfile/byte_io.h"
#include "bookfile/header_fields.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vantry {
namespace {

// How texts reach the file: as they are (UTF-8) or in Windows-1252.
class TextEncoder {
 public:
  explicit TextEncoder(bool legacy) : legacy_(legacy) {}
  std::string_view operator()(std::string_view text) {
    if (!legacy_ || text.empty() || IsAscii(text)) return text;
    std::size_t n = 0;
    buffer_ = Utf8ToCp1252(text, '?', &n);
    replaced_ += n;
    return buffer_;
  }
  std::size_t replaced() const { return replaced_; }

 private:
  bool legacy_;
  std::string buffer_;
  std::size_t replaced_ = 0;
};

class HeaderWriter {
 public:
  HeaderWriter(std::string& out, TextEncoder& encode) : out_(out), encode_(encode) {}

  void Text(std::string_view, int, std::string& value, std::size_t capacity) {
    std::string_view text(value);
    text = encode_(CutChars(text.substr(0, text.find('\0')), capacity));  // the capacity counts characters
    PutU16(out_, static_cast<std::uint16_t>(text.size()));
    out_.append(text);
  }
  void U16(std::string_view, std::uint16_t& value) { PutU16(out_, value); }
  void I16(std::string_view, std::int16_t& value) { PutU16(out_, static_cast<std::uint16_t>(value)); }
  void Bytes(std::string_view, std::span<std::uint8_t> field) {
    out_.append(reinterpret_cast<const char*>(field.data()), field.size());
  }
  void Fixed(std::string_view, std::span<char> field) { out_.append(field.data(), field.size()); }
  void Display(int, DisplayItem& item) {
    PutU16(out_, static_cast<std::uint16_t>(item.shown));
    PutU16(out_, static_cast<std::uint16_t>(item.weight));
  }
  void ColumnLists(ColumnConfig& import, ColumnConfig& exported, int) {
    for (const ColumnConfig* c : {&import, &exported}) {
      for (Label l : c->columns) PutU16(out_, static_cast<std::uint16_t>(EncodeLabel(l)));
      for (Label l : c->pool) PutU16(out_, static_cast<std::uint16_t>(EncodeLabel(l)));
    }
  }

 private:
  std::string& out_;
  TextEncoder& encode_;
};

// Cards that reach the file: everything but deleted cards (hidden marks are
// shown again by the save). Only the deleted bit decides: a card never loses
// its place in the file for a bit that means nothing.
bool Saved(const CardRecord& card) { return (card.flags & kFlagDeleted) == 0; }

// Writes one card and takes, in `plan`, what the loader will allocate for it:
// the record, then each text with its terminating zero, as it holds it in
// memory (UTF-8) whatever the file's encoding.
void WriteCard(std::string& out, const CardStore& store, CardRef card, std::uint16_t flags, ArenaPlan& plan,
               bool& fits, TextEncoder& encode) {
  const CardRecord& rec = store.Card(card);
  // The texts follow the record; its lengths are those of the texts as
  // written, so the record is filled in once they are.
  const std::size_t record = out.size();
  out.append(kRecordImageSize, '\0');
  fits = plan.Take(static_cast<int>(kRecordImageSize)) && fits;
  RecordImage image;
  for (int j = 0; j < kSlotCount; ++j) {
    const std::string_view text = store.RawText(rec, j);
    if (text.empty()) continue;  // most slots of most cards (the length stays 0)
    const std::size_t before = out.size();
    out.append(encode(text));
    image.len[j] = static_cast<std::int16_t>(out.size() - before);
    fits = plan.Take(static_cast<int>(text.size()) + 1) && fits;
  }
  image.flags = flags;
  image.mode = rec.mode;
  PackRecord(image, reinterpret_cast<unsigned char*>(out.data() + record));
}

// The image in one encoding, into `sink` a card at a time. With
// `stop_at_loss`, writing stops at the first character Windows-1252 lacks
// (what was written is then of no use).
void Serialize(Book& book, bool legacy, bool stop_at_loss, bool& fits, std::size_t& replaced, ByteSink& sink) {
  const std::string_view tag = legacy ? kLegacyTag : kUnicodeTag;
  TextEncoder encode(legacy);
  std::string out(tag);
  HeaderWriter header(out, encode);
  VisitBaseHeader(header, book.settings, tag);
  VisitExtension(header, book.settings);
  PutU16(out, static_cast<std::uint16_t>(kRecordImageSize));
  PutU16(out, static_cast<std::uint16_t>(kSlotCount));
  sink.Write(out);

  const CardStore& store = book.store;
  const std::vector<CardRef>& index = store.List();

  // Every card but the first is written with the "already written" mark
  // that the pass sets.
  ArenaPlan plan(store.arena().MaxBlocks());
  fits = true;
  const std::vector<std::uint32_t> order = FileOrder(index.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t k = order[i];
    if (stop_at_loss && encode.replaced()) break;
    if (i + CardStore::kPrefetchAhead < order.size()) store.Prefetch(index[order[i + CardStore::kPrefetchAhead]]);
    if (!Saved(store.Card(index[k]))) continue;
    // One card's image at a time: its record comes before its texts but is
    // filled in after them.
    out.clear();
    WriteCard(out, store, index[k], k == 0 ? 0 : kFlagWritten, plan, fits, encode);
    sink.Write(out);
  }
  replaced = encode.replaced();
}

// The whole image into `sink`: Windows-1252 first, as nearly every book
// fits it; a book that does not is written again in UTF-8. Returns whether
// the loader can hold it again; `replaced` as SerializeBook; `tag` the tag
// written.
bool WriteBook(Book& book, BookFormat format, ByteSink& sink, std::size_t* replaced,
               std::string_view* tag = nullptr) {
  bool fits = true;
  std::size_t lost = 0;
  Serialize(book, true, format == BookFormat::kAuto, fits, lost, sink);
  if (tag) *tag = kLegacyTag;
  if (format == BookFormat::kAuto && lost > 0) {
    sink.Restart();
    Serialize(book, false, false, fits, lost, sink);
    lost = 0;
    if (tag) *tag = kUnicodeTag;
  }
  if (replaced) *replaced = lost;
  return fits;
}

}  // namespace

std::vector<std::uint32_t> FileOrder(std::size_t n) {
  std::vector<std::uint32_t> order;
  order.reserve(n);
  std::vector<bool> taken(n, false);
  for (std::size_t step = n / 2; step > 0; step /= 2) {
    for (std::size_t k = step; k < n; k += step) {
      if (taken[k]) continue;
      taken[k] = true;
      order.push_back(static_cast<std::uint32_t>(k));
    }
  }
  if (n > 0) order.push_back(0);
  return order;
}

std::string SettingsImage(const BookSettings& settings) {
  BookSettings copy = settings;  // the header visitors take what they visit by reference
  TextEncoder encode(false);
  std::string out;
  HeaderWriter header(out, encode);
  VisitBaseHeader(header, copy, kUnicodeTag);
  VisitExtension(header, copy);
  return out;
}

std::string SerializeBook(Book& book, bool* loadable, BookFormat format, std::size_t* replaced) {
  StringSink sink;
  const bool fits = WriteBook(book, format, sink, replaced);
  if (loadable) *loadable = fits;
  return std::move(sink.bytes());
}

bool ChangedOnDisk(const Book& book, const std::string& path) {
  return !book.file.empty() && SameFile(book.file, path) && ChangedSince(book.file, book.stamp);
}

bool SaveBook(Book& book, const std::string& path, WriteFailure* why, BookFormat format, bool stamp) {
  WaitCursor wait(book.host);
  // The image goes to the file as it is made: a large book is never whole
  // in memory a second time.
  bool loadable = true;
  std::string_view tag;
  ContentHash hash;
  const WriteResult written = SafeWriteFile(
      path,
      [&](ByteSink& file) {
        loadable = WriteBook(book, format, file, nullptr, &tag);
        return loadable;
      },
      {}, stamp ? &hash : nullptr);
  if (!loadable) {
    if (why) *why = WriteFailure::kIo;
    book.host.MessageBox(
        "The book is too large to be opened again: its cards need more card memory than Vantry has. It was not "
        "saved; remove some cards or long notes and save again.\n" + path,
        "Vantry", MbIcon::Stop, MbButtons::Ok);
    return false;
  }
  if (why) *why = written.failure;
  if (!written.ok()) {
    book.host.MessageBox("The book could not be saved; the file on disk is unchanged.\n" + written.error, "Vantry",
                         MbIcon::Stop, MbButtons::Ok);
    return false;
  }
  if (written.had_links)
    book.host.MessageBox("The book was saved as a new file. Its other names (hard links) still hold the version "
                         "before this save.\n" + path,
                         "Vantry", MbIcon::Information, MbButtons::Ok);
  book.file = path;
  book.tag = tag;
  book.stamp = stamp ? StampOf(path, hash) : FileStamp{};
  book.complete = true;
  ResetFlagsSelection(book.store, book.flags_selection);
  return true;
}

}  // namespace vantry
