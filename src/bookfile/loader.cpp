// Reading book files: the program's own "V001" and "V002" files and every
// version of the older "1.00" to "1.19" files. Every tag but "V002" holds
// Windows-1252 texts, which become UTF-8 here.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "bookfile/book.h"
#include "bookfile/byte_io.h"
#include "bookfile/header_fields.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vantry {
namespace {

bool IsKnownTag(std::string_view tag) {
  if (tag == kLegacyTag || tag == kUnicodeTag) return true;
  return tag.size() == 4 && tag.substr(0, 2) == "1." &&
         ((tag[2] == '0' && tag[3] >= '0' && tag[3] <= '9') || (tag[2] == '1' && tag[3] >= '0' && tag[3] <= '9'));
}

// Reads header fields into a settings record. A field the data no longer
// holds keeps its value; texts and fixed texts are cut to their capacity.
class HeaderReader {
 public:
  HeaderReader(ByteReader& r, bool legacy) : r_(r), legacy_(legacy) {}

  void Text(std::string_view, int, std::string& value, std::size_t capacity) {
    std::uint16_t n = 0;
    std::string_view bytes;
    if (!r_.U16(n) || !r_.Take(n, bytes)) return;
    // The capacity counts characters (a Windows-1252 byte is one).
    bytes = bytes.substr(0, bytes.find('\0'));
    value = legacy_ ? Cp1252ToUtf8(bytes.substr(0, capacity)) : std::string(CutChars(bytes, capacity));
  }
  void U16(std::string_view, std::uint16_t& value) { r_.U16(value); }
  void I16(std::string_view, std::int16_t& value) { r_.I16(value); }
  void Bytes(std::string_view, std::span<std::uint8_t> field) {
    r_.Read(field.data(), field.size());  // leaves the field alone when the data ends
  }
  // Fixed fields are Windows-1252 in every tag and keep their bytes.
  void Fixed(std::string_view, std::span<char> field) {
    if (r_.Read(field.data(), field.size())) field.back() = '\0';  // a text that fills its field is cut to the capacity
  }
  void Display(int, DisplayItem& item) {
    DisplayItem read = item;
    if (r_.I16(read.shown) && r_.I16(read.weight)) item = read;
  }
  void ColumnLists(ColumnConfig& import, ColumnConfig& exported, int pool_count) {
    Codes(import.columns.data(), kColumnCount, pool_count);
    Codes(import.pool.data(), pool_count, pool_count);
    Codes(exported.columns.data(), kColumnCount, pool_count);
    Codes(exported.pool.data(), pool_count, pool_count);
  }

 private:
  void Codes(Label* entries, int count, int pool_count) {
    for (int i = 0; i < count; ++i) {
      std::int16_t code;
      if (!r_.I16(code)) return;
      if (auto label = DecodeLabel(code, pool_count)) entries[i] = *label;
    }
  }

  ByteReader& r_;
  bool legacy_;
};

struct CardLayout {
  std::uint16_t record_size = 0;
  std::uint16_t slot_count = 0;
  int mode_offset = 180;   // where the address-mode word sits in a stored image
  bool force_usa = false;  // files before "1.11" hold USA cards only
  bool legacy = true;      // texts in Windows-1252
};

enum class CardRead { kCard, kEnd, kTruncated, kOutOfMemory };

// Reads one card; `cut` is set when a Windows-1252 text is longer in UTF-8
// than a card text can be, and had to be cut.
CardRead ReadCard(ByteReader& r, CardStore& store, const CardLayout& layout, CardRef& out, bool& cut) {
  if (r.AtEnd()) return CardRead::kEnd;
  unsigned char image[kRecordImageSize] = {};
  const std::size_t stored = std::min<std::size_t>(layout.record_size, kRecordImageSize);
  if (!r.Read(image, stored)) return CardRead::kTruncated;

  const CardRef card = store.NewCard();
  if (card == kNoCard) return CardRead::kOutOfMemory;
  const RecordImage fields = UnpackRecord(image);
  // The record stays where it is while its texts are allocated (blocks
  // never move): it is resolved once.
  CardRecord& rec = store.Card(card);
  std::int16_t lens[kSlotCount];
  // (two plain loops, which the compiler does many slots at a time)
  for (int j = 0; j < kSlotCount; ++j) lens[j] = std::max<std::int16_t>(fields.len[j], 0);
  for (int j = layout.slot_count; j < kSlotCount; ++j) lens[j] = 0;  // slots the file's layout lacks
  rec.flags = 0;
  rec.mode = static_cast<std::int16_t>(image[layout.mode_offset] | (image[layout.mode_offset + 1] << 8));
  if (layout.force_usa) rec.mode = 1;

  StringArena& arena = store.arena();
  for (int j = 0; j < layout.slot_count; ++j) {
    if (lens[j] <= 0) continue;
    std::string_view bytes;
    if (!r.Take(static_cast<std::size_t>(lens[j]), bytes)) return CardRead::kTruncated;  // (the card is dropped)
    // Windows-1252 becomes UTF-8 straight in the arena, which gets exactly
    // the bytes the text needs.
    const bool convert = layout.legacy && !IsAscii(bytes);
    std::size_t size = convert ? Cp1252Utf8Length(bytes) : bytes.size();
    std::string whole;
    if (size > CardStore::kMaxText) [[unlikely]] {
      whole = Cp1252ToUtf8(bytes);
      bytes = CutBytes(whole, CardStore::kMaxText);
      size = bytes.size();
      cut = true;
    }
    const ArenaRef text = arena.Allocate(static_cast<int>(size) + 1);
    if (text == kNoRef) return CardRead::kOutOfMemory;
    char* dst = arena.Resolve(text);
    if (convert && whole.empty()) Cp1252ToUtf8(bytes, dst);
    else std::memcpy(dst, bytes.data(), size);
    dst[size] = '\0';
    rec.text[j] = text;
    lens[j] = static_cast<std::int16_t>(size);
  }
  std::memcpy(&rec.len, lens, sizeof lens);
  out = card;
  return CardRead::kCard;
}

void ShowError(Host& host, std::string_view text) {
  host.MessageBox(text, "Vantry", MbIcon::Stop, MbButtons::Ok);
}

// Reads a book from `r`: what LoadBook and LoadBookFromBytes share.
LoadResult Load(Book& book, ByteReader& r, bool append, bool merge);

}  // namespace

LoadResult LoadBook(Book& book, const std::string& path, bool append, bool merge, bool stamp_wanted) {
  // The file is read a piece at a time as the cards are made: a large book
  // is never whole in memory besides its cards. Its hash is taken on the way.
  FileStamp stamp;
  ContentHash hash;
  std::optional<ReadingFile> file = ReadingFile::Open(path, &stamp);
  if (!file) {
    ShowError(book.host, "File Does Not Exist");
    LoadResult result;
    result.status = LoadStatus::kCannotOpen;
    return result;
  }
  const bool hashed = stamp_wanted && !append;
  ByteReader r([&](char* buffer, std::size_t size) {
    const long got = file->Read(buffer, size);
    if (got > 0 && hashed) hash.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
    return got;
  });
  LoadResult result = Load(book, r, append, merge);
  if (!append && result.status != LoadStatus::kNotRecognized) {
    // What the loader left unread (after a damaged card) counts for the stamp too.
    if (!hashed || !file->HashRest(hash) || r.error() != 0) {
      stamp = {};  // unknown: a save must ask
    } else {
      stamp.size = hash.size();
      stamp.hash = hash.Value();
    }
    book.file = path;
    book.stamp = stamp;
  }
  return result;
}

LoadResult LoadBookFromBytes(Book& book, std::string_view bytes, bool append, bool merge) {
  ByteReader r(bytes);
  return Load(book, r, append, merge);
}

namespace {

LoadResult Load(Book& book, ByteReader& r, bool append, bool merge) {
  LoadResult result;
  CardStore& store = book.store;
  if (!append) store.Clear();

  char tag_bytes[4];
  const bool have_tag = r.Read(tag_bytes, 4);
  const std::string tag = have_tag ? std::string(tag_bytes, 4) : std::string();
  auto refuse = [&] {
    if (!append) {
      store.set_current(kNoCard);
      book.file.clear();
      book.complete = true;
    }
    ShowError(book.host, "File Format Not Recognized");
    result.status = LoadStatus::kNotRecognized;
    result.root = store.root();
    return result;
  };
  if (!have_tag || !IsKnownTag(tag)) return refuse();
  result.tag = tag;

  // The header is read into a copy, which becomes the book's settings only
  // when opening, and only once the file proved to be a book we can read.
  BookSettings settings = book.settings;
  const bool legacy = tag != kUnicodeTag;
  HeaderReader header(r, legacy);
  VisitBaseHeader(header, settings, tag);
  if (tag == kLegacyTag || tag == kUnicodeTag) VisitExtension(header, settings);

  CardLayout layout;
  const bool have_layout = r.U16(layout.record_size) && r.U16(layout.slot_count);
  if (have_layout && (layout.record_size == 0 || layout.record_size > kRecordImageSize ||
                      layout.slot_count > kSlotCount))
    return refuse();
  if (!append) book.settings = std::move(settings);

  layout.force_usa = tag < "1.11";
  layout.legacy = legacy;
  // Files of the 22-slot layout keep the mode word at offset 150.
  if ((tag >= "1.13" && tag <= "1.15") || ((tag == "1.11" || tag == "1.12") && layout.record_size == 152))
    layout.mode_offset = 150;

  if (!have_layout) {
    // The file ends inside its settings (or a damaged length ran past its
    // end): whatever cards it holds were not read, so it is not complete.
    result.truncated = true;
    book.host.MessageBox("The book file ends inside its settings; no card could be read from it.", "Vantry",
                         MbIcon::Exclamation, MbButtons::Ok);
  }
  std::uint16_t& counter = book.settings.card_key_counter;
  bool cut = false;
  std::vector<CardRef> read_cards;  // inserted together once read (not when merging)
  for (;;) {
    CardRef card = kNoCard;
    const CardRead read = have_layout ? ReadCard(r, store, layout, card, cut) : CardRead::kEnd;
    if (read == CardRead::kTruncated) {
      result.truncated = true;
      if (r.error() != 0)
        book.host.MessageBox("The book file could not be read to its end (" + std::string(std::strerror(r.error())) +
                                 "). The cards before were read.",
                             "Vantry", MbIcon::Exclamation, MbButtons::Ok);
      else
        book.host.MessageBox("The book file ends in the middle of a card. The cards before it were read.",
                             "Vantry", MbIcon::Exclamation, MbButtons::Ok);
    }
    if (read == CardRead::kOutOfMemory) result.status = LoadStatus::kOutOfMemory;
    if (read != CardRead::kCard) break;
    if (store.Card(card).len[kCardKey] <= 0 && !MakeCardKey(store, card, counter)) {
      result.status = LoadStatus::kOutOfMemory;
      break;
    }
    if (merge) store.InsertMerging(card);
    else read_cards.push_back(card);
    ++result.cards_read;
  }
  // A book this program wrote holds its cards in a known order: the
  // cards' order by name is then known too, unless the file came from
  // elsewhere or the names sort differently here (which the store finds).
  const std::vector<std::uint32_t> file_order = FileOrder(read_cards.size());
  std::vector<std::uint32_t> by_name(read_cards.size());
  for (std::uint32_t i = 0; i < file_order.size(); ++i) by_name[file_order[i]] = i;
  store.InsertPlainAll(read_cards, by_name);

  if (cut) {
    // Only a note of many thousands of accented letters can grow so much.
    result.truncated = true;
    book.host.MessageBox("A text in this book is too long to be held in Unicode and was cut. The book will not be "
                         "saved over its file; use Save As to keep the cut version.",
                         "Vantry", MbIcon::Exclamation, MbButtons::Ok);
  }
  book.flags_selection.Clear();
  book.settings.dialer.enable_dialing = 0;
  result.root = store.root();
  if (!append) {
    book.file.clear();
    book.stamp = {};
    book.complete = result.Complete();
    book.tag = tag;
  }
  return result;
}

}  // namespace

}  // namespace vantry
