/*
 * Builds a small web site from a book's visible cards: one page per card, an index or name table,
 * and, for the row and column styles, a frameset and a title strip. RunSite walks the store once
 * in list order, and SitePageNames gives each visible card a unique page name in that same order,
 * so index links and card pages match by position. Card text is escaped, notes become lines with
 * web and mail links, and each body tag from the settings goes through a strict parser and becomes
 * a plain "<body>" if refused. SiteFiles runs the same walk but only collects paths. WriteSite
 * writes the files and reports failed writes and refused body tags.
 */
#include "html/html.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

// A blank, CR or LF ends a web or mail address inside a note; a tab does not.
bool IsBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// A piece of a converted note: plain text, or link markup already made.
struct Piece {
  // For a link piece this is finished, escaped markup; plain text is escaped later, in
  // ConvertNote.
  std::string text;
  // Tells ConvertNote not to escape this piece a second time.
  bool link;
};

// Field escapes the slot's text, so each shown value can go straight into markup. Present tests
// the stored length, so an empty field is left out or shown as an empty cell.
std::string Field(const CardStore& store, CardRef card, int slot) { return EscapeHtml(store.Text(card, slot)); }
bool Present(const CardStore& store, CardRef card, int slot) { return store.Card(card).len[slot] > 0; }

}  // namespace

// True for a link with no scheme, which counts as relative, or with http, https, ftp or mailto in
// any case. False for an empty link, a control character or any other scheme. Example: "
// JaVa\tScript:x" skips the blank and drops the tab, which gives the scheme "javascript", so the
// result is false.
bool IsSafeLink(std::string_view url) {
  // Read the scheme as a browser does: leading blanks and control characters
  // are passed over, tabs and line breaks anywhere are ignored.
  std::size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20) ++start;
  std::string seen;
  for (const char c : url.substr(start)) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    const auto b = static_cast<unsigned char>(c);
    // Controls other than tab, CR and LF refuse the whole link; the leading ones were already
    // skipped above.
    if (b < 0x20 || b == 0x7F) return false;  // nothing a person typed
    seen += c;
  }
  if (seen.empty()) return false;
  std::size_t end = 0;
  while (end < seen.size() && (std::isalnum(static_cast<unsigned char>(seen[end])) || seen[end] == '+' ||
                               seen[end] == '-' || seen[end] == '.'))
    ++end;
  // Example: "page.htm#a:b" stops scanning at '#', where no ':' follows, so it counts as relative
  // and returns true.
  if (end == seen.size() || seen[end] != ':' || end == 0 || !std::isalpha(static_cast<unsigned char>(seen[0])))
    return true;  // no scheme: a reference relative to the page
  std::string scheme = seen.substr(0, end);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

// Requires exactly one '@', neither first nor last, and no blanks, controls, quotes, angle
// brackets, backticks or backslashes. No dot is needed, so "a@b" passes, unlike in MakeMailLink.
bool LooksLikeEmailAddress(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size() || text.find('@', at + 1) != std::string_view::npos)
    return false;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '<' || c == '>' || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
  }
  return true;
}

bool BodyTagIsSafe(std::string_view tag) {
  // A strict reading: "<body", then attributes, each a plain name with an
  // optional value (quoted without that quote inside, or a bare word), then
  // ">". Anything a browser could read another way is refused.
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  std::string t;
  for (const char c : tag) t += lower(c);
  // The tag is lowercased first, so "ONLOAD" below is caught as "onload". The bare "<body>" has i
  // == end at once and is accepted.
  if (t.rfind("<body", 0) != 0 || t.size() < 6 || t.back() != '>') return false;
  std::size_t i = 5;
  const std::size_t end = t.size() - 1;
  // After "<body" there must be a blank or the closing '>', so "<bodyx>" is refused.
  if (i < end && !space(t[i])) return false;
  while (true) {
    while (i < end && space(t[i])) ++i;
    if (i == end) return true;
    const std::size_t name_start = i;
    if (!std::isalpha(static_cast<unsigned char>(t[i]))) return false;
    while (i < end && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '-')) ++i;
    const std::string name = t.substr(name_start, i - name_start);
    // Any name that starts with "on" is refused.
    if (name.rfind("on", 0) == 0) return false;  // an event handler
    std::size_t j = i;
    while (j < end && space(t[j])) ++j;
    // A bare attribute with no '=' must be followed by a blank or the '>'. Then the loop starts
    // again at i and skips the blanks.
    if (j == end || t[j] != '=') {
      if (i < end && !space(t[i])) return false;  // a name runs straight into something else
      continue;
    }
    i = j + 1;
    while (i < end && space(t[i])) ++i;
    std::string value;
    // A quoted value ends at the next matching quote before the final '>'. A missing closing
    // quote, or anything other than a blank right after it, is refused.
    if (i < end && (t[i] == '"' || t[i] == '\'')) {
      const char quote = t[i++];
      const std::size_t close = t.find(quote, i);
      if (close == std::string::npos || close >= end) return false;
      value = t.substr(i, close - i);
      i = close + 1;
      if (i < end && !space(t[i])) return false;
    } else {
      while (i < end && !space(t[i])) {
        if (std::string_view("\"'=<>`").find(t[i]) != std::string_view::npos) return false;
        value += t[i++];
      }
      // An empty unquoted value, as in "bgcolor= >", is refused.
      if (value.empty()) return false;
    }
    // No script, no embedded document, and no character reference that
    // could spell either.
    std::string squeezed;
    // Blanks and controls are dropped before the check, so "vb script:x" becomes "vbscript:x",
    // contains "script:", and is refused. Refusing '&' also rules out any character reference.
    for (const char c : value)
      if (static_cast<unsigned char>(c) > 0x20) squeezed += c;
    for (const char* bad : {"script:", "data:", "expression(", "&", "<", ">"})
      if (squeezed.find(bad) != std::string::npos) return false;
  }
}

// Returns the tag unchanged when BodyTagIsSafe accepts it, and otherwise a bare "<body>".
std::string SafeBodyTag(std::string_view tag) { return BodyTagIsSafe(tag) ? std::string(tag) : std::string("<body>"); }

// Escapes &, <, > and the double quote but not the single quote. The output fits text and
// double-quoted attributes.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool MakeUrlLink(std::string& text, std::string& link, std::string& rest) {
  link.clear();
  rest.clear();
  const std::size_t start = text.find("http://");
  if (start == std::string::npos) return false;
  std::size_t end = start;
  while (end < text.size() && !IsBreak(text[end])) ++end;
  const std::string address = text.substr(start, end - start);
  link = "<A HREF=\"" + EscapeHtml(address) + "\">" + EscapeHtml(address) + "</A>";
  rest = text.substr(end);
  text.resize(start);
  return true;
}

bool MakeMailLink(std::string& text, std::string& link, std::string& rest) {
  link.clear();
  rest.clear();
  const std::size_t at = text.find('@');
  if (at == std::string::npos || at == 0 || IsBreak(text[at - 1])) return false;
  std::size_t start = at;
  while (start > 0 && !IsBreak(text[start - 1])) --start;
  std::size_t end = at + 1;
  while (end < text.size() && !IsBreak(text[end])) ++end;
  if (text.substr(at + 1, end - at - 1).find('.') == std::string::npos) return false;
  const std::string address = text.substr(start, end - start);
  link = "<A HREF=\"mailto:" + EscapeHtml(address) + "\">" + EscapeHtml(address) + "</A>";
  rest = text.substr(end);
  text.resize(start);
  return true;
}

// The note is cut at its first NUL and passed through CutChars with 4094. Each line then ends in
// "<br>\n".
std::string ConvertNote(std::string_view note) {
  note = CutChars(note.substr(0, note.find('\0')), 4094);
  // Web links first, then e-mail links in the plain text between them; an
  // "@" that makes no address ends the e-mail pass.
  std::vector<Piece> pieces;
  std::string text(note), link, rest;
  while (MakeUrlLink(text, link, rest)) {
    pieces.push_back({text, false});
    pieces.push_back({link, true});
    text = rest;
  }
  // The pieces alternate between text and link and always end with the text after the last link.
  pieces.push_back({text, false});

  std::vector<Piece> linked;
  bool mail_done = false;
  for (Piece& p : pieces) {
    // Link pieces are copied as they are. Once the e-mail pass has ended, every later piece is
    // also copied as it is.
    if (p.link || mail_done) {
      linked.push_back(p);
      continue;
    }
    std::string part = p.text;
    while (true) {
      const bool has_at = part.find('@') != std::string::npos;
      if (!MakeMailLink(part, link, rest)) {
        // An '@' that MakeMailLink refused stops the search in every later part. A part without
        // any '@' does not.
        if (has_at) mail_done = true;
        break;
      }
      linked.push_back({part, false});
      linked.push_back({link, true});
      part = rest;
    }
    linked.push_back({part, false});
  }

  std::string converted;
  // Only plain pieces are escaped here, because the link markup was escaped when it was made.
  for (const Piece& p : linked) converted += p.link ? p.text : EscapeHtml(p.text);

  std::string out;
  std::size_t pos = 0;
  bool first = true;
  // Lines split at CR, and an LF right after it is consumed. Example: "a\r\nb" gives
  // "a<br>\nb<br>\n". "a\r\n" gives only "a<br>\n", and an empty note gives one "<br>\n".
  while (true) {
    const std::size_t cr = converted.find('\r', pos);
    if (cr == std::string::npos) {
      if (first || pos < converted.size()) out += converted.substr(pos) + "<br>\n";
      break;
    }
    out += converted.substr(pos, cr - pos) + "<br>\n";
    first = false;
    pos = cr + 1;
    if (pos < converted.size() && converted[pos] == '\n') ++pos;
  }
  return out;
}

namespace {

// The card key with every byte that could leave the folder or confuse a file
// system replaced by '_'.
std::string PageStem(const CardStore& store, CardRef card) {
  std::string name(store.Text(card, kCardKey));
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A leading '.' is replaced so the name cannot begin with one. Example: "../x" becomes "_._x".
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || (i == 0 && c == '.')) name[i] = '_';
  }
  if (name.empty()) name = "_";
  return name;
}

// Two names that a case-insensitive file system would take for one file.
std::string FoldName(std::string_view utf8) { return FoldCase(utf8); }

}  // namespace

// Gives the same stem plus ".htm", without the "~n" that SitePageNames adds on a clash.
std::string PageFileName(const CardStore& store, CardRef card) { return PageStem(store, card) + ".htm"; }

// Percent-encodes the name first and then HTML-escapes it, so '%' is never escaped twice. Example:
// " a b#" becomes "%20a b%23". The inner blank stays as it is.
std::string PageLink(std::string_view file_name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // A browser drops blanks at either end of a link, so those are encoded.
  const std::size_t first = file_name.find_first_not_of(' ');
  const std::size_t last = file_name.find_last_not_of(' ');
  for (std::size_t i = 0; i < file_name.size(); ++i) {
    const char c = file_name[i];
    const auto b = static_cast<unsigned char>(c);
    // If the name is all blanks, first is npos and every blank is encoded.
    if (c == ' ' && (i < first || first == std::string_view::npos || i > last)) {
      out += "%20";
      continue;
    }
    // Only what a browser would read otherwise: bytes beyond ASCII (it reads
    // a link as UTF-8), controls, and the delimiters '#', '?' and '%'. A
    // blank or a quote it reads as the file name (and HTML escapes quotes).
    if (b < 0x20 || b >= 0x7F || c == '#' || c == '?' || c == '%') {
      // Writes the byte as '%' and two uppercase hex digits.
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return EscapeHtml(out);
}

// Returns one name per visible card, using the same filter and order as RunSite, which picks names
// by position. The site's own file names and the main file are reserved first, and every
// comparison uses FoldName.
std::vector<std::string> SitePageNames(const Book& book, const std::string& main_path) {
  std::set<std::string> taken;
  std::map<std::string, int> next_suffix;
  for (const char* own : {"framerow.htm", "ttitle.htm", "namelist.htm", "framecol.htm", "coltitle.htm",
                          "collist.htm", "indxonly.htm"})
    taken.insert(FoldName(own));
  taken.insert(FoldName(fs::path(main_path).filename().string()));
  std::vector<std::string> names;
  const CardStore& store = book.store;
  for (CardRef card : store.List()) {
    if (!IsVisible(store.Card(card))) continue;
    const std::string stem = PageStem(store, card);
    std::string name = stem + ".htm";
    // Each stem remembers its last suffix, so many cards with one key cost
    // no more than one pass.
    int& n = next_suffix[FoldName(stem)];
    while (taken.count(FoldName(name))) name = stem + "~" + std::to_string(n = std::max(n, 1) + 1) + ".htm";
    taken.insert(FoldName(name));
    names.push_back(std::move(name));
  }
  return names;
}

// Only '/' counts as a separator. The last part is then cut by CutChars to 19.
std::string IndexFileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  name = CutChars(name, 19);
  return name;
}

namespace {

// Builds the card page in UTF-8. Every field goes through Field, and record_body goes through
// SafeBodyTag.
std::string CardPageText(const CardStore& store, CardRef card, std::string_view record_body) {
  const std::string last = Field(store, card, kLastName), first = Field(store, card, kFirstName);
  std::string p;
  p += "<html>\n<head>\n";
  p += "<title>Address for: " + first + " " + last + " </title>\n";
  p += "</head>\n";
  p += SafeBodyTag(record_body);
  p += "\n";
  p += "<H2><center>" + first + " " + last + "</center></H2>\n";
  p += "<center>\n<table border >\n   <TR>\n";
  p += "        <TD> <strong>" + last + ", " + first + "</strong></TD>\n";
  if (Present(store, card, kEmail)) {
    const std::string mail = Field(store, card, kEmail);
    // The check uses the raw address, while the cell shows the escaped one; anything that fails is
    // shown as plain text.
    if (LooksLikeEmailAddress(store.Text(card, kEmail)))
      p += "        <TD COLSPAN=2> <A HREF=\"mailto:" + mail + "\"> " + mail + " </a> </TD>\n";
    else
      p += "        <TD COLSPAN=2> " + mail + " </TD>\n";
  } else {
    p += "        <TD COLSPAN=2></TD>\n";
  }
  p += "   </TR>\n";
  if (Present(store, card, kUrl)) {
    const std::string url = Field(store, card, kUrl);
    // The URL becomes a link only when the raw text passes IsSafeLink; otherwise it is shown as
    // escaped text.
    const std::string shown = IsSafeLink(store.Text(card, kUrl)) ? "<A HREF=\"" + url + "\">" + url + "</A>" : url;
    p += "   <TR>\n         <TD COLSPAN=3>\n      <strong>URL</strong> " + shown + "</TD>\n</TR>\n";
  }
  p += "   <TR>\n        <TD><CENTER><B>ADDRESS</B></CENTER></TD>\n        <TD COLSPAN=2><CENTER><B>PHONES</B></TD>\n";
  p += "   </TR>\n   <TR>\n        <TD ROWSPAN=4>";
  if (Present(store, card, kAddress1)) p += "  " + Field(store, card, kAddress1) + "<br>\n";
  if (Present(store, card, kAddress2)) p += "  " + Field(store, card, kAddress2) + "<br>\n";
  // A nonzero mode puts city, state and zip on one line. Mode zero puts city and state on separate
  // lines and shows no zip.
  if (store.Card(card).mode != 0) {
    if (Present(store, card, kCity)) p += "  " + Field(store, card, kCity);
    if (Present(store, card, kState)) p += ",  " + Field(store, card, kState);
    if (Present(store, card, kZip)) p += "  " + Field(store, card, kZip) + "<br>";
    p += "<br>\n";
  } else {
    if (Present(store, card, kCity)) p += "  " + Field(store, card, kCity) + "<br>\n";
    if (Present(store, card, kState)) p += "  " + Field(store, card, kState) + "<br>\n";
  }
  // Gives a cell with the escaped number, or an empty cell when the field is empty.
  auto phone = [&](int slot) {
    return Present(store, card, slot) ? "        <TD>" + Field(store, card, slot) + "</TD>\n" : std::string("          <TD></TD>\n");
  };
  p += "        </TD>\n        <TD><B>Work</B></TD>\n" + phone(kWorkPhone) + "   </TR>\n";
  p += "   <TR>\n         <TD><B>Cell</B></TD>\n" + phone(kCellPhone) + "   </TR>\n";
  p += "   <TR>\n         <TD><B>FAX</B></TD>\n" + phone(kFax) + "   </TR>\n";
  p += "   <TR>\n         <TD><B>Home</B></TD>\n" + phone(kHomePhone) + "   </TR>\n";
  if (Present(store, card, kNote)) {
    p += "   <TR>\n         <TD> <B>NOTES</B></TD>\n         <TD COLSPAN=2></TD>\n   </TR>\n   <TR>\n         <TD COLSPAN=3>\n";
    // ConvertNote does its own escaping, so it gets the unescaped text.
    p += ConvertNote(store.RawText(card, kNote));
    p += "         </TD>\n   </TR>\n";
  }
  p += "</table>\n</center>\n</body>\n</html>\n";
  return p;
}

}  // namespace

// Pages are written in Windows-1252, as they always were, with what it
// lacks as character references: a page of an ordinary book keeps its bytes.
std::string CardPageHtml(const CardStore& store, CardRef card, std::string_view record_body) {
  return Utf8ToCp1252Html(CardPageText(store, card, record_body));
}

// Pages are many and cheap to write again: no sync, no look for leftovers.
constexpr WriteOptions kPageWrite{.durable = false, .remove_leftovers = false};

// True only when SafeWriteFile succeeds with kPageWrite.
bool WriteCardPage(const std::string& path, const CardStore& store, CardRef card, std::string_view record_body) {
  return SafeWriteFile(path, CardPageHtml(store, card, record_body), kPageWrite).ok();
}

// Any style other than row or column falls through to "indxonly.htm".
std::string_view SiteMainFile(SiteStyle style) {
  switch (style) {
    case SiteStyle::kRow: return "framerow.htm";
    case SiteStyle::kColumn: return "framecol.htm";
    case SiteStyle::kSimple: break;
  }
  return "indxonly.htm";
}

namespace {

// Says which contact columns the index shows. Count adds up the bools for DashRow.
struct Columns {
  bool email, work, cell, fax, home;
  int Count() const { return email + work + cell + fax + home; }
};

// Adds one cell per enabled column in a fixed order: e-mail, work, cell, fax, home. This matches
// the headers in RowTitleStrip, and an empty field shows "-".
std::string ContactCells(const CardStore& store, CardRef card, const Columns& c) {
  std::string out;
  auto cell = [&](bool on, int slot, const char* tag) {
    if (!on) return;
    if (!Present(store, card, slot)) {
      out += "      <TD ALIGN=CENTER>-</TD>\n";
    } else if (slot == kEmail) {
      const std::string mail = Field(store, card, kEmail);
      if (LooksLikeEmailAddress(store.Text(card, kEmail)))
        out += " <TD><a HREF=\"mailto:" + mail + "\">" + mail + "</a></TD>";
      else
        out += " <TD>" + mail + "</TD>";
    } else {
      out += std::string("  <TD ALIGN=LEFT>") + tag + " " + Field(store, card, slot) + "</TD>\n";
    }
  };
  cell(c.email, kEmail, "");
  cell(c.work, kWorkPhone, "(w)");
  cell(c.cell, kCellPhone, "(c)");
  cell(c.fax, kFax, "(f)");
  cell(c.home, kHomePhone, "(h)");
  return out;
}

// One dash cell for the name column, plus one for each contact column.
std::string DashRow(int columns) {
  std::string out = "<TR><TD ALIGN=CENTER> -------------- </TD>\n";
  for (int i = 0; i < columns; ++i) out += "<TD ALIGN=CENTER> ------------- </TD>\n";
  return out;
}

std::string RowTitleStrip(const BookSettings& s, const Columns& columns) {
  std::string title = SafeBodyTag(s.row_header_body) + "\n<table border=0 width=100%>\n<TR VAILGN=TOP>\n<TH ALIGN=CENTER>Name</TH>\n";
  if (columns.email) title += "<TH ALIGN=CENTER>E-Mail</TH>\n";
  if (columns.work) title += "<TH ALIGN=CENTER>Work</TH>\n";
  if (columns.cell) title += "<TH ALIGN=CENTER>Cell/Pg</TH>\n";
  if (columns.fax) title += "<TH ALIGN=CENTER>FAX </TH>\n";
  if (columns.home) title += "<TH ALIGN=CENTER>Home</TH>\n";
  return title + "</TR>\n</table>\n</HTML>\n";
}

// The frame-row page: it writes "</HEAD>" twice and opens two FRAMESETs, as
// the style has always done.
std::string RowFrameset(const BookSettings& s, const std::string& page) {
  std::string frames = "<HTML>\n<HEAD>\n<TITLE>" + EscapeHtml(s.row_title) + "</TITLE>\n</HEAD>\n<FRAMESET>\n";
  frames += s.row_title_frame ? "</HEAD>\n<FRAMESET ROWS=\"40,35%,65%\">\n" : "</HEAD>\n<FRAMESET ROWS=\"35%,65%\">\n";
  if (s.row_title_frame)
    frames += "<FRAME SRC=\"ttitle.htm\" NAME=\"TITLE_LINE\" MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING = \"no\" NORSIZE>\n";
  frames += "<FRAME SRC=\"namelist.htm\" NAME=\"MAIN\" NORESIZE>\n";
  // The bottom frame opens on the first visible card's page.
  frames += "<FRAME SRC=\"" + PageLink(page) + "\" NAME=\"BOTTOM\" NORESIZE>\n";
  return frames + "</FRAMESET>\n<NOFRAMES>\n<BODY>\n</HTML>";
}

std::string ColumnTitleStrip(const BookSettings& s) {
  return SafeBodyTag(s.col_header_body) + "\n<table border=0 width=100%>\n<TR VAILGN=TOP>\n<TH ALIGHN=CENTER>" +
         EscapeHtml(s.col_header_text) +
         "</TH>\n</TR>\n</table>\n</HTML>\n";
}

std::string ColumnFrameset(const BookSettings& s, const std::string& page) {
  std::string frames = "<HTML>\n<HEAD>\n<TITLE>" + EscapeHtml(s.col_title) + "</TITLE>\n</HEAD>\n<FRAMESET>\n";
  if (s.col_title_frame)
    frames += "<FRAMESET ROWS=\"40,*\"><FRAME SRC=\"coltitle.htm\" NAME=\"TITLE_LINE\" MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING = \"no\" NORSIZE>\n";
  frames += "<FRAMESET COLS=\"170,*\"><FRAME SRC=\"collist.htm\" NAME=\"MAIN\" MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING=\"auto\" NORESIZE>\n";
  // The right frame opens on the first visible card's page. The title row is added only when
  // col_title_frame is set.
  frames += "<FRAME SRC=\"" + PageLink(page) + "\" MARGINWIDTH=5 MARGINHEIGHT=0 NAME=\"FRAME2_TAR\" SCROLLING=\"auto\">\n";
  return frames + "</FRAMESET>\n</FRAMESET>\n<FRAMESET\n</HTML>";
}

// The head of the name table (frame styles) or of the index page (simple style).
std::string IndexHead(SiteStyle style, const BookSettings& s) {
  const std::string table = "\n<table border width=100%>\n<TR VALIGN=\"TOP\">\n";
  switch (style) {
    case SiteStyle::kRow: return SafeBodyTag(s.row_index_body) + table;
    case SiteStyle::kColumn: return SafeBodyTag(s.col_index_body) + table;
    case SiteStyle::kSimple: break;
  }
  // Only the simple style writes a full HTML head with a title, because its index is the main
  // page.
  return "<HTML>\n<HEAD>\n<TITLE>" + EscapeHtml(s.simple_title) + "</TITLE>\n</HEAD>\n" +
         SafeBodyTag(s.simple_index_body) + table;
}

// The target is empty for the simple style and names a frame in the other two.
std::string NameCell(const CardStore& store, CardRef card, const std::string& page, std::string_view target) {
  return "        <TD><a HREF=\"" + PageLink(page) + "\" \t\t\t\t" + std::string(target) + ">" +
         Field(store, card, kLastName) + ", " + Field(store, card, kFirstName) + "</a></TD>";
}

}  // namespace

namespace {

// Walks the site of the visible cards. With `files`, only names what it would
// write; otherwise writes it.
SiteResult RunSite(const Book& book, SiteStyle style, const std::string& main_path, std::string_view record_body,
                   std::vector<std::string>* files) {
  SiteResult result;
  const BookSettings& s = book.settings;
  const fs::path dir = fs::path(main_path).parent_path();
  auto beside = [&](const std::string& name) { return (dir / name).string(); };
  // Takes a maker, not bytes, so in listing mode nothing is built. A failed write adds its path to
  // result.failed.
  auto write_with = [&](const std::string& path, const auto& make_bytes) {
    if (files) files->push_back(path);
    else if (!SafeWriteFile(path, make_bytes(), kPageWrite).ok()) result.failed.push_back(path);
  };
  auto write = [&](const std::string& path, const std::string& text) {
    write_with(path, [&] { return Utf8ToCp1252Html(text); });
  };

  // The column style sets no columns, so its name list shows names only and DashRow draws a single
  // cell.
  Columns columns{};
  std::string_view target;
  std::string index_path;  // the name table, or the index page itself
  bool all_records = false;
  switch (style) {
    case SiteStyle::kRow:
      columns = {s.row_show_email != 0, s.row_show_work != 0, s.row_show_cell != 0, s.row_show_fax != 0, s.row_show_home != 0};
      target = "TARGET=\"BOTTOM\"";
      index_path = beside("namelist.htm");
      all_records = s.row_all_records != 0;
      break;
    case SiteStyle::kColumn:
      target = "TARGET=\"FRAME2_TAR\"";
      index_path = beside("collist.htm");
      all_records = s.col_all_records != 0;
      break;
    case SiteStyle::kSimple:
      columns = {s.simple_show_email != 0, s.simple_show_work != 0, s.simple_show_cell != 0, s.simple_show_fax != 0,
                 s.simple_show_home != 0};
      index_path = main_path;
      all_records = s.simple_all_records != 0;
      break;
  }

  const CardStore& store = book.store;
  const std::vector<std::string> pages = SitePageNames(book, main_path);
  std::string index;
  for (CardRef card : store.List()) {
    if (!IsVisible(store.Card(card))) continue;
    // result.cards counts the visible cards in the same order SitePageNames used, so it indexes
    // the right name.
    const std::string& page = pages[static_cast<std::size_t>(result.cards)];
    const std::string row = NameCell(store, card, page, target) + ContactCells(store, card, columns) + "</TR>\n";
    // The first visible card writes the title strip and the frameset, which need that card's page.
    // With no visible cards nothing is written, not even the index.
    if (result.cards++ == 0) {
      if (style == SiteStyle::kRow) {
        write(beside("ttitle.htm"), RowTitleStrip(s, columns));
        write(main_path, RowFrameset(s, page));
      } else if (style == SiteStyle::kColumn) {
        write(beside("coltitle.htm"), ColumnTitleStrip(s));
        write(main_path, ColumnFrameset(s, page));
      }
      index = IndexHead(style, s) + row;
    } else {
      index += "<TR>\n" + row;
    }
    // Card pages are written only when the style's all_records setting is on.
    if (all_records) write_with(beside(page), [&] { return CardPageHtml(store, card, record_body); });
  }
  if (result.cards > 0) {
    index += DashRow(columns.Count());
    // The frame styles close the index with "</NOFRAMES>", and the simple style closes it with
    // "</BODY>".
    index += style == SiteStyle::kSimple ? "</table>\n<HR SIZE=4>\n</BODY>\n</HTML>\n" : "</table>\n<HR SIZE=4>\n</NOFRAMES>\n</HTML>\n";
    write(index_path, index);
  }
  return result;
}

}  // namespace

SiteResult WriteSite(Book& book, SiteStyle style, const std::string& main_path, std::string_view record_body) {
  // The index file name is stored in the settings before anything is written.
  book.settings.index_file_name = IndexFileNameOf(main_path);
  SiteResult result = RunSite(book, style, main_path, record_body, nullptr);
  const BookSettings& s = book.settings;
  // Lists each body tag that the style uses. The simple style has no title strip, so its entry is
  // null and skipped.
  const std::pair<std::string_view, const std::string*> bodies[] = {
      {"title strip", style == SiteStyle::kRow ? &s.row_header_body : style == SiteStyle::kColumn ? &s.col_header_body : nullptr},
      {"name list", style == SiteStyle::kRow ? &s.row_index_body : style == SiteStyle::kColumn ? &s.col_index_body : &s.simple_index_body},
  };
  for (const auto& [role, body] : bodies)
    if (body && !BodyTagIsSafe(*body)) result.unsafe_bodies.emplace_back(role);
  // A refused tag was written as a bare "<body>"; this list only reports which ones.
  if (!BodyTagIsSafe(record_body)) result.unsafe_bodies.emplace_back("card pages");
  return result;
}

// Returns every path RunSite would write, in order, without writing anything or changing the
// settings. It passes an empty record body because none is built.
std::vector<std::string> SiteFiles(const Book& book, SiteStyle style, const std::string& main_path) {
  std::vector<std::string> files;
  RunSite(book, style, main_path, "", &files);
  return files;
}

}  // namespace vantry
