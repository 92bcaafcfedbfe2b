// Writing the book as web pages: one card's page, and the frame-row,
// frame-column and simple (index-only) sites. Card text is escaped; the body
// tags and titles the user types are HTML by design and go out as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/book.h"

namespace vantry {

inline constexpr std::string_view kInitialRecordBody = "<body bgcolor=#FFFFCC>";

// Card text as HTML element text or attribute value.
std::string EscapeHtml(std::string_view text);

// A web address from a card becomes a link only when it cannot run or embed
// anything: http:, https:, ftp: or mailto: (any case, read past blanks and
// control characters as a browser reads it), or no scheme at all.
bool IsSafeLink(std::string_view url);
// One "@" with text on both sides, no blank, control character or markup.
bool LooksLikeEmailAddress(std::string_view text);
// Body tags are markup by design, but only one BODY start tag with plain
// attributes: no other element, no event handler, no script or data URL.
bool BodyTagIsSafe(std::string_view tag);
// The tag itself when it is safe, else a plain "<body>".
std::string SafeBodyTag(std::string_view tag);

// The note conversion's two steps on plain text: on success `text` is cut at
// the start of the first address, `link` holds the link markup and `rest`
// what follows the address.
bool MakeUrlLink(std::string& text, std::string& link, std::string& rest);
bool MakeMailLink(std::string& text, std::string& link, std::string& rest);
// A note as page lines: web and e-mail addresses linked, text escaped, each
// line followed by "<br>\n".
std::string ConvertNote(std::string_view note);

// The card's page file name (UTF-8): its card key with every byte that could
// leave the folder or confuse a file system ('/', '\\', a leading '.', control
// characters) replaced by '_', then ".htm".
std::string PageFileName(const CardStore& store, CardRef card);
// A page's file name as an attribute value that a browser resolves to that
// file: UTF-8, controls and the URL delimiters '#', '?', '%' percent-encoded,
// then HTML-escaped; an ASCII name is written as it is.
std::string PageLink(std::string_view file_name);
// The page names of a site's visible cards, in list order: each card's page
// name, with "~2", "~3" ... added where it would be the same file as one of
// the site's own files or an earlier card's page (compared without case).
std::vector<std::string> SitePageNames(const Book& book, const std::string& main_path);
// The file-name part of a path, cut to 19 characters.
std::string IndexFileNameOf(std::string_view path);

std::string CardPageHtml(const CardStore& store, CardRef card, std::string_view record_body);
// Writes one card's page; false when the file could not be written.
bool WriteCardPage(const std::string& path, const CardStore& store, CardRef card, std::string_view record_body);

enum class SiteStyle { kRow, kColumn, kSimple };

// The default name of a style's main file.
std::string_view SiteMainFile(SiteStyle style);

struct SiteResult {
  int cards = 0;                     // visible cards written into the index
  std::vector<std::string> failed;   // files that could not be written
  std::vector<std::string> unsafe_bodies;  // pages whose body tag was replaced by "<body>"
};

// Writes the site of the visible cards with the book's settings for the
// style; `main_path` is the frameset or index page, every other file goes
// beside it. Sets IndexFileName. `record_body` is the body tag of card pages.
SiteResult WriteSite(Book& book, SiteStyle style, const std::string& main_path, std::string_view record_body);
// Every file WriteSite would write, so that none is checked after the first is written.
std::vector<std::string> SiteFiles(const Book& book, SiteStyle style, const std::string& main_path);

}  // namespace vantry
