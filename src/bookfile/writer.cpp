// Writing books in the program's own "V001" layout.
#include <algorithm>
#include <vector>

#include "bookfile/book.h"
#include "bookfile/byte_io.h"
#include "bookfile/header_fields.h"
#include "platform/files.h"

namespace vantry {
namespace {

class HeaderWriter {
 public:
  explicit HeaderWriter(std::string& out) : out_(out) {}

  void Text(std::string_view, int, std::string& value, std::size_t capacity) {
    std::string_view text(value);
    text = text.substr(0, std::min(text.find('\0'), capacity));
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
};

// Cards that reach the file: everything but deleted cards (hidden marks are
// shown again by the save). Only the deleted bit decides: a card never loses
// its place in the file for a bit that means nothing.
bool Saved(const CardRecord& card) { return (card.flags & kFlagDeleted) == 0; }

// Writes one card and takes, in `plan`, what the loader will allocate for it:
// the record, then each text with its terminating zero.
void WriteCard(std::string& out, const CardStore& store, CardRef card, std::uint16_t flags, ArenaPlan& plan,
               bool& fits) {
  const CardRecord& rec = store.Card(card);
  RecordImage image;
  for (int j = 0; j < kSlotCount; ++j) image.len[j] = std::max<std::int16_t>(rec.len[j], 0);
  image.flags = flags;
  image.mode = rec.mode;
  unsigned char bytes[kRecordImageSize];
  PackRecord(image, bytes);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  fits = plan.Take(static_cast<int>(kRecordImageSize)) && fits;
  for (int j = 0; j < kSlotCount; ++j) {
    const std::string_view text = store.RawText(card, j);
    out.append(text);
    if (!text.empty()) fits = plan.Take(static_cast<int>(text.size()) + 1) && fits;
  }
}

}  // namespace

std::string SerializeBook(Book& book, bool* loadable) {
  std::string out;
  out += "V001";
  HeaderWriter header(out);
  VisitBaseHeader(header, book.settings, "V001");
  VisitExtension(header, book.settings);
  PutU16(out, static_cast<std::uint16_t>(kRecordImageSize));
  PutU16(out, static_cast<std::uint16_t>(kSlotCount));

  const CardStore& store = book.store;
  std::vector<CardRef> index;
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) index.push_back(c);

  // Midpoint-first order: reloading inserts the cards in this order, which
  // keeps the rebuilt tree close to balanced. Every card but the first is
  // written with the "already written" mark that the pass sets.
  const std::size_t n = index.size();
  std::vector<bool> written(n, false);
  ArenaPlan plan(store.arena().MaxBlocks());
  bool fits = true;
  out.reserve(out.size() + n * 300);
  for (std::size_t step = n / 2; step > 0; step /= 2) {
    for (std::size_t k = step; k < n; k += step) {
      if (written[k] || !Saved(store.Card(index[k]))) continue;
      written[k] = true;
      WriteCard(out, store, index[k], kFlagWritten, plan, fits);
    }
  }
  if (n > 0 && Saved(store.Card(index[0]))) WriteCard(out, store, index[0], 0, plan, fits);
  if (loadable) *loadable = fits;
  return out;
}

bool ChangedOnDisk(const Book& book, const std::string& path) {
  return !book.file.empty() && SameFile(book.file, path) && ChangedSince(book.file, book.stamp);
}

bool SaveBook(Book& book, const std::string& path, WriteFailure* why) {
  WaitCursor wait(book.host);
  bool loadable = true;
  const std::string bytes = SerializeBook(book, &loadable);
  if (!loadable) {
    if (why) *why = WriteFailure::kIo;
    book.host.MessageBox(
        "The book is too large to be opened again: its cards need more card memory than Vantry has. It was not "
        "saved; remove some cards or long notes and save again.\n" + path,
        "Vantry", MbIcon::Stop, MbButtons::Ok);
    return false;
  }
  const WriteResult written = SafeWriteFile(path, bytes);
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
  book.stamp = StampOf(path, bytes);
  book.complete = true;
  ResetFlagsSelection(book.store, book.flags_selection);
  return true;
}

}  // namespace vantry
