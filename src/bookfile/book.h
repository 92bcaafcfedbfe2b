// The open book as the core sees it: its cards, its settings and the state
// that loading and saving touch. The desktop program and vantry-cli each own one.
#pragma once

#include <string>
#include <string_view>

#include "bookfile/book_settings.h"
#include "find/flags_selection.h"
#include "platform/files.h"
#include "platform/host.h"
#include "store/card_store.h"

namespace vantry {

struct Book {
  explicit Book(Host& h, int max_blocks = StringArena::kMaxBlocks) : host(h), store(h, max_blocks) {}

  Host& host;
  CardStore store;
  BookSettings settings;
  FlagsSelection flags_selection;
  // The file the book was last opened from or saved to, as it was then; a
  // save over it first checks that nobody has written it since.
  std::string file;
  FileStamp stamp;
  // False after an opening that ended early (damaged file, full card
  // memory): the file holds more than the book, so it must not be saved over.
  bool complete = true;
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
  // Every card of the file was read.
  bool Complete() const { return status == LoadStatus::kOk && !truncated; }
};

// Opens (append = false), appends (append = true) or merges (append and merge)
// the book file at `path`. Opening releases the open book first and takes the
// file's settings; appending and merging keep the open book's settings.
LoadResult LoadBook(Book& book, const std::string& path, bool append, bool merge);
// The same from bytes in memory.
LoadResult LoadBookFromBytes(Book& book, std::string_view bytes, bool append, bool merge);

// The "V001" image of the book: header, then every card that is not deleted in
// midpoint-first order. `loadable` tells whether the loader's card memory
// can hold the image again (it allocates in file order, which wastes block
// ends differently from the order the cards were made in).
std::string SerializeBook(Book& book, bool* loadable = nullptr);

// True when `path` is the file the book came from and someone has written it
// since (another program, another Vantry): saving would lose their changes.
bool ChangedOnDisk(const Book& book, const std::string& path);

// Writes the book crash-safely: the old file stays intact unless the whole new
// one was written. On failure the user is told why and the result is false;
// `why` tells the caller what failed (kReadOnly lets it offer another name).
// A book the loader could not read back whole is not written.
bool SaveBook(Book& book, const std::string& path, WriteFailure* why = nullptr);

}  // namespace vantry
