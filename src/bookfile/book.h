// Reading and writing books: the loader and the crash-safe writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/book.h"
#include "platform/files.h"

namespace vantry {

// The program's own tags: "V001" holds Windows-1252 texts, as every older
// tag does; "V002" has the same layout with every text in UTF-8, and is
// written only for a book that holds a character Windows-1252 lacks.
inline constexpr std::string_view kLegacyTag = "V001";
inline constexpr std::string_view kUnicodeTag = "V002";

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
// An opened book keeps a stamp of its file (size and hash) that a save
// checks against; `stamp` = false leaves it unknown, for a reader that
// never saves the book and need not hash the whole file.
LoadResult LoadBook(Book& book, const std::string& path, bool append, bool merge, bool stamp = true);
// The same from bytes in memory.
LoadResult LoadBookFromBytes(Book& book, std::string_view bytes, bool append, bool merge);

// Which tag a book is written with.
enum class BookFormat {
  kAuto,    // "V001" when every text fits Windows-1252, else "V002"
  kLegacy,  // "V001", characters Windows-1252 lacks written as "?"
};

// The order of a book's cards in its file, as positions in its list (of
// `n` cards): the middle first, then the middles of the halves and so on,
// the first card last. Reloading inserts the cards in this order, which
// keeps the rebuilt tree close to balanced.
std::vector<std::uint32_t> FileOrder(std::size_t n);

// The image of the book: tag, header, then every card that is not deleted in
// midpoint-first order. `loadable` tells whether the loader's card memory
// can hold the image again (it allocates in file order, which wastes block
// ends differently from the order the cards were made in). `replaced`
// counts the characters that the legacy format had to write as "?".
std::string SerializeBook(Book& book, bool* loadable = nullptr, BookFormat format = BookFormat::kAuto,
                          std::size_t* replaced = nullptr);

// The settings as the book file's header holds them: two settings that
// give the same image are the same to the file.
std::string SettingsImage(const BookSettings& settings);

// True when `path` is the file the book came from and someone has written it
// since (another program, another Vantry): saving would lose their changes.
bool ChangedOnDisk(const Book& book, const std::string& path);

// Writes the book crash-safely: the old file stays intact unless the whole new
// one was written. On failure the user is told why and the result is false;
// `why` tells the caller what failed (kReadOnly lets it offer another name).
// A book the loader could not read back whole is not written.
// `format` kLegacy writes "?" for what Windows-1252 lacks; callers that offer
// it count the loss first with SerializeBook. The saved book keeps a stamp
// of its file for the next save; `stamp` = false leaves it unknown, for a
// caller that never saves the book again and need not hash what it wrote.
bool SaveBook(Book& book, const std::string& path, WriteFailure* why = nullptr,
              BookFormat format = BookFormat::kAuto, bool stamp = true);

}  // namespace vantry
