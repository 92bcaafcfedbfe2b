// vCard in and out of the book: reads vCard 2.1, 3.0 and 4.0 (UTF-8, UTF-16
// and the charsets 2.1 names) and writes
// vCard 3.0, so that contacts move between Vantry and phones, mail programs
// and web services. Slots no standard property carries travel as
// X-VANTRY-... properties, so a book survives the round trip whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/book.h"
#include "platform/files.h"

namespace vantry {

struct VCardResult {
  int cards = 0;          // cards read into the book, or written
  int skipped = 0;        // vCards with no name, organisation or e-mail address
  int named_from_other = 0;  // cards with no name, named from their organisation or e-mail address
  std::size_t not_utf8 = 0;  // sequences said to be UTF-8 that are none, read as U+FFFD
  std::string error;      // what stopped the reading early, or empty
};

// Reads every vCard of `text` into the book (with the merging insertion when
// `merge`); cards read before an error stay. A UID that a card of the book
// already has is replaced by a new one: two cards never share a UID. A card
// merged into another leaves it its own UID.
VCardResult ImportVCards(Book& book, std::string_view text, bool merge,
                         const std::function<void(CardRef)>& added = {});
// The same from a file, read a window of `window` bytes at a time (more
// for a longer line) that ends at a line feed: a large file with LF or
// CR LF line ends is never whole in memory. (A file in UTF-16, or one
// with lone CR line ends, is read whole.)
VCardResult ImportVCardFile(Book& book, const std::string& path, bool merge,
                            const std::function<void(CardRef)>& added = {}, std::size_t window = 1 << 20);

// The visible cards as vCard 3.0 (UTF-8, CRLF, folded at 75 octets), with
// their UIDs when they have one.
std::string ExportVCards(const Book& book, int* cards = nullptr);
// The same into `sink`, a piece at a time.
void ExportVCards(const Book& book, ByteSink& sink, int* cards = nullptr);
VCardResult WriteVCardFile(const Book& book, const std::string& path);

}  // namespace vantry
