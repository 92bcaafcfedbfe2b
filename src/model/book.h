// The open book as the core sees it: its cards, its settings and the state
// that loading and saving touch. A book session owns one; the readers and
// writers of files, the find and the transfers work on it.
#pragma once

#include <string>

#include "model/book_settings.h"
#include "model/flags_selection.h"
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
  // The tag of that file ("" for a new book).
  std::string tag;
};

}  // namespace vantry
