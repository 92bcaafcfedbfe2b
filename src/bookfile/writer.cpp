// Writing books in the program's own "V001" layout.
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
// shown again by the save).
bool Saved(const CardRecord& card) { return (card.flags & ~(kFlagHidden | kFlagWritten)) == 0; }

void WriteCard(std::string& out, const CardStore& store, CardRef card, std::uint16_t flags) {
  const CardRecord& rec = store.Card(card);
  RecordImage image;
  for (int j = 0; j < kSlotCount; ++j) image.len[j] = rec.len[j] > 0 ? rec.len[j] : 0;
  image.flags = flags;
  image.mode = rec.mode;
  unsigned char bytes[kRecordImageSize];
  PackRecord(image, bytes);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  for (int j = 0; j < kSlotCount; ++j) out.append(store.RawText(card, j));
}

}  // namespace

std::string SerializeBook(Book& book) {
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
  out.reserve(out.size() + n * 300);
  for (std::size_t step = n / 2; step > 0; step /= 2) {
    for (std::size_t k = step; k < n; k += step) {
      if (written[k] || !Saved(store.Card(index[k]))) continue;
      written[k] = true;
      WriteCard(out, store, index[k], kFlagWritten);
    }
  }
  if (n > 0 && Saved(store.Card(index[0]))) WriteCard(out, store, index[0], 0);
  return out;
}

bool SaveBook(Book& book, const std::string& path) {
  WaitCursor wait(book.host);
  std::string error;
  if (!WriteFileAtomically(path, SerializeBook(book), &error)) {
    book.host.MessageBox("The book could not be saved; the file on disk is unchanged.\n" + error, "Vantry",
                         MbIcon::Stop, MbButtons::Ok);
    return false;
  }
  ResetFlagsSelection(book.store, book.flags_selection);
  return true;
}

}  // namespace vantry
