// The open book as the core sees it: its cards, its settings and the state
// that loading and saving touch. The desktop program and vantry-cli each own one.
#pragma once

#include <string>
#include <string_view>

#include "bookfile/book_settings.h"
#include "find/flags_selection.h"
#include "platform/host.h"
#include "store/card_store.h"

namespace vantry {

struct Book {
  explicit Book(Host& h, int max_blocks = StringArena::kMaxBlocks) : host(h), store(h, max_blocks) {}

  Host& host;
  CardStore store;
  BookSettings settings;
  FlagsSelection flags_selection;
};

enum class LoadStatus {
  kOk,             // read to the end (a book may still hold no card)
  kCannotOpen,     // "File Does Not Exist"
  kNotRecognized,  // "File Format Not Recognized"
  kOutOfMemory,    // the arena ran out; the cards read before were kept
};

struct LoadResult {
  CardRef root = kNoCard;
  LoadStatus status = LoadStatus::kOk;
  std::string tag;
  int cards_read = 0;
  bool truncated = false;  // the file ended inside a card; that card was dropped
};

// Opens (append = false), appends (append = true) or merges (append and merge)
// the book file at `path`. Opening releases the open book first and takes the
// file's settings; appending and merging keep the open book's settings.
LoadResult LoadBook(Book& book, const std::string& path, bool append, bool merge);
// The same from bytes in memory.
LoadResult LoadBookFromBytes(Book& book, std::string_view bytes, bool append, bool merge);

// The "V001" image of the book: header, then every card that is not deleted in
// midpoint-first order. Shows every hidden card again first (as saving does).
std::string SerializeBook(Book& book);
// Writes the book crash-safely: the old file stays intact unless the whole new
// one was written. On failure the user is told why and the result is false.
bool SaveBook(Book& book, const std::string& path);

}  // namespace vantry
