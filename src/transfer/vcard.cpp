#include "transfer/vcard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/text.h"
#include "transfer/card_draft.h"

namespace vantry {
namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// Comparisons with an upper-case ASCII word that ignore the case of `s`,
// without making an upper-case copy of it.
bool EqualsUpper(std::string_view s, std::string_view upper) {
  if (s.size() != upper.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (UpperAscii(s[i]) != upper[i]) return false;
  return true;
}
bool StartsWithUpper(std::string_view s, std::string_view upper) {
  return s.size() >= upper.size() && EqualsUpper(s.substr(0, upper.size()), upper);
}
bool ContainsUpper(std::string_view s, std::string_view upper) {
  for (std::size_t i = 0; i + upper.size() <= s.size(); ++i)
    if (UpperAscii(s[i]) == upper[0] && EqualsUpper(s.substr(i, upper.size()), upper)) return true;
  return false;
}
bool HasLowerCase(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// ---- reading ----

// Where the line that starts at `pos` ends: the first CR or LF, or the end.
// Eight bytes at a time, and byte by byte only near the end of the line.
std::size_t LineEnd(std::string_view s, std::size_t pos) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; pos + 8 <= s.size(); pos += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + pos, 8);
    const std::uint64_t lf = w ^ (kOnes * '\n'), cr = w ^ (kOnes * '\r');
    if (((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs)) break;  // a zero byte: an LF or a CR
  }
  while (pos < s.size() && s[pos] != '\r' && s[pos] != '\n') ++pos;
  return pos;
}

// The bytes a card's properties point into besides the file itself:
// unfolded lines, decoded values, names given in lower case. Its strings
// are reused from card to card, so that reading a card allocates nothing
// once the first cards are read; a view into one holds until it is rewound
// past it.
class Scratch {
 public:
  std::string& Next() {
    if (used_ == pool_.size()) pool_.emplace_back();  // (a deque: the strings before it stay put)
    std::string& s = pool_[used_++];
    s.clear();
    return s;
  }
  std::string_view Keep(std::string_view s) { return Next().append(s); }
  std::string_view Keep(std::string&& s) { return Next() = std::move(s); }
  std::size_t Mark() const { return used_; }
  void Rewind(std::size_t mark) { used_ = mark; }

 private:
  std::deque<std::string> pool_;
  std::size_t used_ = 0;
};

// One parameter's values as the property gives them, joined by ",".
struct Param {
  std::string_view value;
  bool given = false;
  void Add(std::string_view v, Scratch& scratch) {
    if (!given || value.empty()) {
      value = v;
    } else {
      std::string& joined = scratch.Next();
      joined.reserve(value.size() + 1 + v.size());
      joined.append(value).append(1, ',').append(v);
      value = joined;
    }
    given = true;
  }
};

// A property of a card: views into the file, or into the card's scratch.
struct Property {
  std::string_view name;   // upper case, without its group
  std::string_view group;  // "ITEM1" of "item1.TEL", upper case
  std::string_view label;  // its group's X-ABLABEL, if any
  std::string_view value;  // raw, still escaped
  // The only parameters the reading looks at (names in any case).
  Param type, encoding, charset;
  // Calls `each(value)` for the values TYPE lists, without copying, until
  // one answers true; true then.
  template <class Each>
  bool AnyType(Each each) const {
    std::string_view types = type.value;
    while (!types.empty()) {
      const std::size_t comma = std::min(types.find(','), types.size());
      if (each(types.substr(0, comma))) return true;
      types.remove_prefix(std::min(comma + 1, types.size()));
    }
    return false;
  }
  // Whether TYPE lists `t` (upper case), in any case.
  bool Type(std::string_view t) const {
    return AnyType([t](std::string_view value) { return EqualsUpper(value, t); });
  }
  bool QuotedPrintable() const { return encoding.given && ContainsUpper(encoding.value, "QUOTED-PRINTABLE"); }
};

std::string DecodeQuotedPrintable(std::string_view v) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size() && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
      out += static_cast<char>(hex(v[i + 1]) * 16 + hex(v[i + 2]));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// Splits on unescaped `sep` into `parts`; the parts stay escaped.
void SplitEscaped(std::string_view v, char sep, std::vector<std::string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\') {
      ++i;  // an escaped character is no separator
    } else if (v[i] == sep) {
      parts.push_back(v.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(v.substr(std::min(start, v.size())));
}

std::string Unescape(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 >= v.size()) {
      out += v[i];
      continue;
    }
    const char c = v[++i];
    out += (c == 'n' || c == 'N') ? '\n' : c;
  }
  return out;
}

// A name or parameter as the file gives it, without its double quotes (a
// copy only when it has some).
std::string_view Unquoted(std::string_view s, Scratch& scratch) {
  if (s.find('"') == std::string_view::npos) return s;
  std::string& out = scratch.Next();
  for (char c : s)
    if (c != '"') out += c;
  return out;
}

std::optional<Property> ParseLine(std::string_view line, Scratch& scratch) {
  // The name and parameters end at the first ':' outside a quoted parameter
  // value; most lines quote nothing before their first ':'.
  bool quoted = false;
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && line.substr(0, colon).find('"') != std::string_view::npos) {
    colon = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      else if (line[i] == ':' && !quoted) {
        colon = i;
        break;
      }
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  Property p;
  p.value = line.substr(colon + 1);
  // The name, then the parameters: split at each ';' outside double quotes.
  const std::string_view names = line.substr(0, colon);
  quoted = false;
  bool first = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    if (i < names.size()) {
      if (names[i] == '"') quoted = !quoted;
      if (names[i] != ';' || quoted) continue;
    }
    const std::string_view head = Unquoted(names.substr(start, i - start), scratch);
    start = i + 1;
    if (first) {
      first = false;
      std::string_view name = HasLowerCase(head) ? scratch.Keep(Upper(head)) : head;
      if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {  // item1.EMAIL
        p.group = name.substr(0, dot);
        name.remove_prefix(dot + 1);
      }
      p.name = name;
      continue;
    }
    const std::size_t eq = head.find('=');
    if (eq == std::string_view::npos) {
      // vCard 2.1 names an encoding bare: "NOTE;QUOTED-PRINTABLE:..."; any
      // other bare word is a type
      if (EqualsUpper(head, "QUOTED-PRINTABLE") || EqualsUpper(head, "BASE64") || EqualsUpper(head, "8BIT") ||
          EqualsUpper(head, "7BIT"))
        p.encoding.Add(head, scratch);
      else
        p.type.Add(head, scratch);
      continue;
    }
    const std::string_view key = head.substr(0, eq), value = head.substr(eq + 1);
    if (EqualsUpper(key, "TYPE")) p.type.Add(value, scratch);
    else if (EqualsUpper(key, "ENCODING")) p.encoding.Add(value, scratch);
    else if (EqualsUpper(key, "CHARSET")) p.charset.Add(value, scratch);
  }
  return p;
}

// A property's text for a card, decoded from its encoding and charset, as
// well-formed UTF-8 (kept in the form it came, composed or not, so that a
// round trip gives back the same bytes). The texts are views into the file
// or into the card's scratch.
class CardText {
 public:
  // `file_decoded`: the whole file was UTF-16 and is UTF-8 now, whatever a
  // property's charset says.
  CardText(bool file_decoded, Scratch& scratch) : file_decoded_(file_decoded), scratch_(scratch) {}
  std::string_view operator()(const Property& p, std::string_view raw_part) {
    // Most values have nothing to decode: taken as they stand, when the
    // decoding below would give back the same bytes.
    if (raw_part.empty()) return raw_part;  // (the empty parts of a structured value)
    const bool quoted_printable = p.QuotedPrintable();
    bool ascii = false;
    if (!quoted_printable && IsPlainText(raw_part, '\\', ascii)) {
      if (ascii) return raw_part;
      if ((file_decoded_ || !p.charset.given || p.charset.value.empty() || EqualsUpper(p.charset.value, "UTF-8") ||
           EqualsUpper(p.charset.value, "UTF8")) &&
          IsUtf8(raw_part))
        return raw_part;
    }
    std::string bytes = quoted_printable ? Unescape(DecodeQuotedPrintable(raw_part)) : Unescape(raw_part);
    // No charset: UTF-8 when the bytes are, else Windows-1252 (what 2.1 writers without one meant).
    const std::string charset = file_decoded_ ? std::string("UTF-8") : Upper(p.charset.value);
    return scratch_.Keep(DropControlCharacters(ValidUtf8(ToUtf8(std::move(bytes), charset), &not_utf8)));
  }
  std::size_t not_utf8 = 0;
  std::vector<std::string_view> parts;  // (reused by Parts)

 private:
  bool file_decoded_;
  Scratch& scratch_;
  // Without a charset (or with one nobody knows) UTF-8 is taken when the
  // bytes are UTF-8, else Windows-1252, the usual charset of 2.1 vCards
  // that do not say.
  static std::string ToUtf8(std::string bytes, const std::string& charset) {
    if (IsAscii(bytes)) return bytes;
    if (charset == "UTF-8" || charset == "UTF8") return bytes;
    if (charset == "ISO-8859-1" || charset == "WINDOWS-1252" || charset == "CP1252") return Cp1252ToUtf8(bytes);
    if (!charset.empty())
      if (auto converted = ConvertToUtf8(bytes, charset)) return std::move(*converted);
    return IsUtf8(bytes) ? std::move(bytes) : Cp1252ToUtf8(bytes);
  }
};

// The text parts of a structured value (N, ADR, ORG), decoded; valid until
// the next call.
const std::vector<std::string_view>& Parts(const Property& p, CardText& text, std::size_t at_least) {
  std::vector<std::string_view>& parts = text.parts;
  SplitEscaped(p.value, ';', parts);
  for (std::string_view& part : parts) part = text(p, part);
  if (parts.size() < at_least) parts.resize(at_least);
  return parts;
}

// A list value (CATEGORIES, NICKNAME) as one line.
std::string ListText(const Property& p, CardText& text) {
  std::vector<std::string_view> items;
  SplitEscaped(p.value, ',', items);
  std::string out;
  for (const std::string_view item : items) {
    const std::string_view one = text(p, item);
    if (one.empty()) continue;
    if (!out.empty()) out += ", ";
    out += one;
  }
  return out;
}

// The chat network of an older vCard's property for it, or null.
const char* ChatNetwork(std::string_view name) {
  static constexpr std::pair<std::string_view, const char*> kNetworks[] = {
      {"X-AIM", "AIM"},     {"X-ICQ", "ICQ"},     {"X-JABBER", "Jabber"},           {"X-MSN", "MSN"},
      {"X-SKYPE", "Skype"}, {"X-YAHOO", "Yahoo"}, {"X-GOOGLE-TALK", "Google Talk"}, {"X-GADUGADU", "Gadu-Gadu"}};
  for (const auto& [property, network] : kNetworks)
    if (name == property) return network;
  return nullptr;
}

// Labels a mail program gives phone numbers of its own kinds (any case).
bool IsStandardPhoneLabel(std::string_view label) {
  for (const std::string_view known : {"MOBILE", "IPHONE", "HOME", "WORK", "MAIN", "HOMEFAX", "WORKFAX", "OTHERFAX",
                                       "PAGER", "OTHER", "SCHOOL", "APPLE WATCH"})
    if (EqualsUpper(label, known)) return true;
  return false;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A card's UID as the property gives it, unescaped; nothing for one that
// could not be an identity (empty, over 255 bytes, or holding a control
// character).
std::optional<std::string_view> ReadUid(const Property& p, CardText& text) {
  constexpr std::size_t kMaxUid = 255;
  // (checked before CardText, which would quietly drop the control characters)
  if (p.QuotedPrintable() || p.value.find('\\') != std::string_view::npos) {
    const std::string unescaped = Unescape(p.QuotedPrintable() ? DecodeQuotedPrintable(p.value) : std::string(p.value));
    if (std::any_of(unescaped.begin(), unescaped.end(), IsControl)) return std::nullopt;
  } else if (std::any_of(p.value.begin(), p.value.end(), IsControl)) {
    return std::nullopt;
  }
  const std::string_view uid = text(p, p.value);
  if (uid.empty() || uid.size() > kMaxUid) return std::nullopt;
  return uid;
}

// The number of a TEL property, without the "tel:" of a URI.
std::string_view PhoneNumber(const Property& p, CardText& text) {
  std::string_view number = text(p, p.value);
  if (number.substr(0, 4) == "tel:") number.remove_prefix(4);  // vCard 4.0 numbers as URIs
  return number;
}

// Whether a property's name is `literal`, inlined: in a long chain of
// them the standard comparison is compiled as a call each.
[[gnu::always_inline]] inline bool Is(std::string_view name, std::string_view literal) {
  return name.size() == literal.size() && std::memcmp(name.data(), literal.data(), literal.size()) == 0;
}

// The kinds of phone a TEL's TYPE names, as bits: its list is read once,
// not once for every kind asked about.
enum PhoneType : unsigned {
  kFaxType = 1, kCellType = 2, kMobileType = 4, kWorkType = 8, kHomeType = 16, kPagerType = 32, kOtherPhoneType = 64,
};
unsigned PhoneTypes(const Property& p) {
  static constexpr struct {
    std::string_view name;
    unsigned bit;
  } kKinds[] = {{"FAX", kFaxType},    {"CELL", kCellType},   {"MOBILE", kMobileType},     {"IPHONE", kMobileType},
                {"WORK", kWorkType},  {"HOME", kHomeType},   {"PAGER", kPagerType},       {"TEXT", kOtherPhoneType},
                {"VIDEO", kOtherPhoneType}, {"MAIN", kOtherPhoneType}};
  unsigned bits = 0;
  p.AnyType([&](std::string_view value) {
    for (const auto& kind : kKinds)
      if (EqualsUpper(value, kind.name)) bits |= kind.bit;
    return false;  // (every value)
  });
  return bits;
}

// (Kept out of line: the reader's loop is large enough.)
[[gnu::noinline]] void ReadProperty(const Property& p, CardDraft& d, CardText& text) {
  const std::string_view n = p.name;  // (compared with many names: lengths first)
  if (Is(n, "TEL") && !p.label.empty()) {
    // A label says more than a bare TEL: a fax, or a phone of its own kind
    // ("Boat"), kept with its label. A TEL whose TYPE says its kind keeps it.
    const bool typed = (PhoneTypes(p) & (kFaxType | kCellType | kWorkType | kHomeType | kPagerType)) != 0;
    const std::string_view number = PhoneNumber(p, text);
    if (!typed && ContainsUpper(p.label, "FAX")) {
      d.Put(kFax, number, "Fax");
      return;
    }
    if (!typed && !IsStandardPhoneLabel(p.label)) {
      d.NoteLine("Phone (" + std::string(p.label) + ")", number);
      return;
    }
  }
  if (Is(n, "N")) {
    const auto& parts = Parts(p, text, 5);
    std::string first(parts[1]);
    if (!parts[2].empty()) first.append(first.empty() ? "" : " ").append(parts[2]);
    if (d.slots.count(kLastName)) {  // a second N (another script's, say): kept in the note
      d.NoteLine("Name", first.empty() ? std::string(parts[0]) : first + " " + std::string(parts[0]));
      return;
    }
    d.slots[kLastName] = parts[0];
    d.slots[kFirstName] = std::move(first);
    d.other_name_parts.assign(parts[3]).append(" ").append(parts[4]);
  } else if (Is(n, "FN")) {
    const std::string_view full = text(p, p.value);
    if (d.full_name.empty()) d.full_name = full;
    else if (full != d.full_name) d.NoteLine("Full name", full);
  } else if (Is(n, "ORG")) {
    const auto& parts = Parts(p, text, 1);
    if (!d.organisation.empty()) {
      d.NoteLine(kOrganizationLabel, parts[0]);
      return;
    }
    d.organisation = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
      if (!parts[i].empty()) d.department.append(d.department.empty() ? "" : ", ").append(parts[i]);
  } else if (Is(n, "TITLE")) {
    d.Put(kTitle, text(p, p.value), "Title");
  } else if (Is(n, "ADR")) {
    const auto& a = Parts(p, text, 7);
    d.PutAddress(p.Type("WORK") ? AddressKind::kWork : AddressKind::kHome,
                 AddressParts{std::string(a[0]), std::string(a[1]), std::string(a[2]), std::string(a[3]),
                              std::string(a[4]), std::string(a[5]), std::string(a[6])});
  } else if (Is(n, "TEL")) {
    const std::string_view number = PhoneNumber(p, text);
    const unsigned types = PhoneTypes(p);
    if (types & kFaxType) d.Put(kFax, number, "Fax");
    else if (types & (kCellType | kMobileType)) d.Put(kCellPhone, number, "Cell");
    else if (types & (kPagerType | kOtherPhoneType)) d.NoteLine("Phone", number);
    else if (types & kWorkType) d.Put(kWorkPhone, number, "Work phone");
    else d.Put(kHomePhone, number, "Home phone");
  } else if (Is(n, "EMAIL")) {
    std::string_view address = text(p, p.value);
    if (address.substr(0, 7) == "mailto:") address.remove_prefix(7);
    d.AddEmail(address);
  } else if (Is(n, "URL")) {
    d.Put(kUrl, text(p, p.value), "Web");
  } else if (Is(n, "BDAY") || Is(n, "X-VANTRY-BIRTHDAY")) {
    d.Put(kBirthDay, text(p, p.value), "Birthday");
  } else if (Is(n, "NOTE")) {
    d.AppendNote(text(p, p.value));
  } else if (Is(n, "NICKNAME")) {
    d.NoteLine("Nickname", ListText(p, text));
  } else if (Is(n, "CATEGORIES")) {
    d.NoteLine(kCategoriesLabel, ListText(p, text));
  } else if (Is(n, "LABEL")) {
    d.NoteLine(p.Type("WORK") ? "Work label" : "Label", text(p, p.value));
  } else if (Is(n, "AGENT")) {
    if (p.label == "N") {  // an agent known by its N: "given family"
      const auto& parts = Parts(p, text, 2);
      d.NoteLine("Agent", parts[1].empty() ? std::string(parts[0]) : std::string(parts[1]) + " " + std::string(parts[0]));
    } else {
      d.NoteLine("Agent", text(p, p.value));
    }
  } else if (Is(n, "ROLE")) {
    d.NoteLine("Role", text(p, p.value));
  } else if (Is(n, "ANNIVERSARY") || Is(n, "X-ANNIVERSARY") || Is(n, "X-EVOLUTION-ANNIVERSARY")) {
    d.NoteLine("Anniversary", text(p, p.value));
  } else if (Is(n, "IMPP")) {
    d.NoteLine("Chat", text(p, p.value));
  } else if (const char* network = ChatNetwork(n)) {
    d.NoteLine(std::string("Chat (") + network + ")", text(p, p.value));
  } else if (Is(n, "RELATED") || Is(n, "X-ABRELATEDNAMES") || Is(n, "X-SPOUSE") || Is(n, "X-ASSISTANT") || Is(n, "X-MANAGER")) {
    d.NoteLine(!p.label.empty()     ? p.label
               : Is(n, "X-SPOUSE")    ? "Spouse"
               : Is(n, "X-ASSISTANT") ? "Assistant"
               : Is(n, "X-MANAGER")   ? "Manager"
                                    : "Related",
               text(p, p.value));
  } else if (Is(n, "X-ABDATE")) {
    d.NoteLine(p.label.empty() ? "Date" : p.label, text(p, p.value));
  } else if (Is(n, "X-SOCIALPROFILE")) {
    d.NoteLine("Social profile", text(p, p.value));
  } else if (Is(n, "GENDER") || Is(n, "X-GENDER")) {
    d.NoteLine("Gender", text(p, p.value));
  } else if (Is(n, "X-PHONETIC-FIRST-NAME") || Is(n, "X-PHONETIC-MIDDLE-NAME") || Is(n, "X-PHONETIC-LAST-NAME")) {
    d.NoteLine(Is(n, "X-PHONETIC-FIRST-NAME") ? "Phonetic first name"
               : Is(n, "X-PHONETIC-MIDDLE-NAME") ? "Phonetic middle name" : "Phonetic last name",
               text(p, p.value));
  } else if (Is(n, "X-ANDROID-CUSTOM")) {
    // "vnd.android.cursor.item/nickname;Bob;...": a phone's own kinds of field
    const auto& parts = Parts(p, text, 2);
    const std::size_t slash = parts[0].rfind('/');
    const std::string_view kind = slash == std::string_view::npos ? parts[0] : parts[0].substr(slash + 1);
    if (kind == "nickname") d.NoteLine("Nickname", parts[1]);
    else if (kind == "relation") d.NoteLine("Related", parts[1]);
    else if (kind == "contact_event") d.NoteLine("Date", parts[1]);
  } else if (Is(n, "X-VANTRY-ID")) {
    d.slots[kIdNumber] = text(p, p.value);
  } else if (Is(n, "X-VANTRY-FLAGS")) {
    d.slots[kFlags] = text(p, p.value);
  } else if (Is(n, "X-VANTRY-ENTRY-DATE")) {
    d.slots[kEntryDate] = text(p, p.value);
  } else if (Is(n, "X-VANTRY-KEY")) {
    d.slots[kCardKey] = text(p, p.value);
  } else if (Is(n, "UID")) {
    if (!d.slots.count(kUidSlot))  // the first usable one
      if (auto uid = ReadUid(p, text)) d.slots[kUidSlot] = *uid;
  }
}

// The input of an import a window at a time: `next(keep_from)` hands out
// the next window (empty at the end), and may let go of the windows
// numbered (from 0) before `keep_from`. Every window but the last ends just
// after a line feed, so that no line and no line end is cut in two.
using Windows = std::function<std::string_view(std::size_t keep_from)>;

// Reads the vCards of the windows into the book; `converted`: the input was
// UTF-16, made UTF-8 (its CHARSET parameters no longer hold).
VCardResult ReadVCards(Book& book, const Windows& next, bool converted, bool merge,
                       const std::function<void(CardRef)>& added) {
  VCardResult result;

  // Physical lines, unfolded, with quoted-printable soft breaks joined. A
  // line ends at LF, CR LF, a lone CR, or CR CR LF as one phone writes it.
  bool in_card = false, any = false, stop = false;
  // The card being read, its properties pointing into the file and into
  // `scratch`; both are reused from card to card.
  std::vector<Property> card;
  Scratch scratch;
  CardText text(converted, scratch);
  CardDraft d;
  // The UIDs of the book's cards, gathered when the first card with a UID
  // comes: two cards never share one, so a taken UID gives way to a new one.
  std::optional<std::unordered_set<std::string>> uids;
  // New cards of an import that does not merge, inserted together at the end.
  std::vector<CardRef> made;
  auto take_uid = [&](CardDraft& d) {
    if (!d.slots.count(kUidSlot)) return;
    if (!uids) {
      uids.emplace();
      const CardStore& store = book.store;
      for (CardRef c : store.List())
        if ((store.Card(c).flags & kFlagDeleted) == 0 && store.Card(c).len[kUidSlot] > 0)
          uids->emplace(store.Text(c, kUidSlot));
    }
    std::string& uid = d.slots[kUidSlot];
    while (uids->count(uid)) uid = NewUid();
  };
  auto finish = [&] {
    // The layout comes first: it decides how the address parts are read.
    d.Clear();
    d.drop_department_of_named_organisation = true;
    for (const Property& p : card)
      if (Is(p.name, "X-VANTRY-LAYOUT")) d.mode = StartsWithUpper(p.value, "INTERNATIONAL") ? 0 : 1;
    text.not_utf8 = 0;
    // Labels a mail program gives a group of properties ("item3.X-ABLabel:Boat").
    for (const Property& l : card) {
      if (!Is(l.name, "X-ABLABEL") || l.group.empty()) continue;
      std::string_view label = text(l, l.value);
      if (label.substr(0, 4) == "_$!<" && label.size() > 8 && label.substr(label.size() - 4) == ">!$_")
        label = label.substr(4, label.size() - 8);  // one of its own: _$!<Spouse>!$_
      for (Property& p : card)
        if (p.group == l.group && &p != &l) p.label = label;
    }
    for (const Property& p : card) ReadProperty(p, d, text);
    take_uid(d);
    const CommitResult stored = CommitDraft(book, d, merge, &made);
    if (stored.out_of_memory) return false;
    if (!stored.stored) {
      ++result.skipped;
      return true;
    }
    // (a card merged into another leaves that card its own UID)
    if (!stored.merged && d.slots.count(kUidSlot)) uids->insert(d.slots[kUidSlot]);
    ++result.cards;
    if (stored.source == NameSource::kOrganisation || stored.source == NameSource::kEmail) ++result.named_from_other;
    result.not_utf8 += text.not_utf8;
    if (!stored.merged && added && merge) added(stored.card);
    return true;
  };
  auto end_card = [&] {
    card.clear();
    scratch.Rewind(0);  // nothing points into it any more
  };
  // One unfolded line; `mark`: the scratch as it was before the line, to
  // give back what a line that is not kept took of it.
  int agent_depth = 0;  // inside a vCard given as a card's AGENT
  // The windows that the card being read and the line being unfolded began
  // in: windows before both are no longer looked at.
  std::size_t card_window = 0, line_window = 0, window = 0;
  auto handle = [&](std::string_view line, std::size_t mark) {
    if (line.empty() || stop) return scratch.Rewind(mark);
    auto p = ParseLine(line, scratch);
    if (!p) return scratch.Rewind(mark);  // not a property: passed over
    if (Is(p->name, "BEGIN") && EqualsUpper(p->value, "VCARD")) {
      // vCard 2.1 may give an agent (an assistant, say) as a vCard inside
      // the card, right after an empty AGENT property: it is the card's.
      if (in_card && !card.empty() && Is(card.back().name, "AGENT") && card.back().value.empty()) {
        ++agent_depth;
        return scratch.Rewind(mark);
      }
      if (in_card) {
        result.error = "A vCard has no END:VCARD; it was left out.";
        end_card();
      }
      agent_depth = 0;  // (an agent's card left open ends with the card it was in)
      in_card = any = true;
      card_window = line_window;
      return scratch.Rewind(card.empty() ? 0 : mark);
    }
    if (agent_depth > 0) {  // the agent's own lines: its name stands for the AGENT line
      if (Is(p->name, "END") && EqualsUpper(p->value, "VCARD")) {
        if (--agent_depth == 0 && card.back().value.empty()) card.pop_back();  // an agent without a name
      } else if (agent_depth == 1 && (Is(p->name, "FN") || (Is(p->name, "N") && card.back().value.empty()))) {
        const bool structured = Is(p->name, "N");
        card.back() = *p;  // its own charset and encoding
        card.back().name = "AGENT";
        card.back().label = structured ? "N" : "";
        return;  // (its text stays in the scratch)
      }
      return scratch.Rewind(mark);
    }
    if (Is(p->name, "END") && EqualsUpper(p->value, "VCARD")) {
      if (in_card && !finish()) {
        result.error = "The book ran out of memory; the import stopped.";
        stop = true;
        return;
      }
      in_card = false;
      return end_card();
    }
    if (in_card) card.push_back(*p);
    else scratch.Rewind(mark);
  };

  std::string_view current;        // the logical line being unfolded
  std::string* joined = nullptr;   // the scratch string `current` is, once lines were joined
  std::size_t mark = 0;            // the scratch before `current`
  bool started = false;            // `current` holds a line
  bool quoted_printable = false;   // it is quoted-printable
  auto append = [&](std::string_view more) {
    // (most lines are not folded: those stay views into the file)
    if (!joined) {
      joined = &scratch.Next();
      joined->assign(current);
    }
    joined->append(more);
    current = *joined;
  };
  for (std::string_view input = next(0); !input.empty() && !stop;
       input = next(std::min(in_card ? card_window : window, started && !joined ? line_window : window)), ++window) {
    if (window == 0 && input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
    std::size_t pos = 0;
    while (pos < input.size() && !stop) {
      const std::size_t end = LineEnd(input, pos);
      const std::string_view line = input.substr(pos, end - pos);
      pos = end;
      while (pos < input.size() && input[pos] == '\r') ++pos;
      if (pos < input.size() && input[pos] == '\n') ++pos;
      // (a stray "=" before END:VCARD does not swallow the card's end)
      const bool soft_break = started && quoted_printable && !current.empty() && current.back() == '=' &&
                              !EqualsUpper(line, "END:VCARD");
      if (soft_break) {
        if (joined) joined->pop_back();
        current.remove_suffix(1);
      }
      if (started && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        append(line.substr(1));
      } else if (soft_break) {
        append(line);
      } else {
        if (started) handle(current, mark);
        mark = scratch.Mark();
        current = line;
        line_window = window;
        joined = nullptr;
        started = true;
        const std::size_t colon = line.find(':');
        quoted_printable = ContainsUpper(line.substr(0, colon), "QUOTED-PRINTABLE");
      }
    }
  }
  if (started) handle(current, mark);
  InsertNewCards(book, made, added);
  if (stop) return result;
  if (!any) result.error = "This is not a vCard file: it holds no BEGIN:VCARD.";
  else if (in_card) result.error = "The file ends inside a vCard; that card was left out.";
  return result;
}

// A file read a window at a time for ReadVCards: each window but the last
// ends just after a line feed, and only the windows asked to be kept are
// held (a deque: the windows before a new one stay put).
class FileWindows {
 public:
  FileWindows(ReadingFile& file, const std::string& path, std::size_t window)
      : file_(file), path_(path), window_(std::max<std::size_t>(window, 1)) {}

  // The next window (empty at the end); the windows numbered before
  // `keep_from` are let go.
  std::string_view Next(std::size_t keep_from) {
    while (!held_.empty() && held_.front().number < keep_from) held_.pop_front();
    std::size_t size = rest_.size(), capacity = rest_.size() + window_;
    std::unique_ptr<char[]> bytes(new char[capacity]);  // (not zeroed: only what is read is looked at)
    std::memcpy(bytes.get(), rest_.data(), rest_.size());
    rest_.clear();
    while (!ended_) {
      if (capacity - size < window_) {  // a line longer than the window so far
        capacity = 2 * capacity + window_;
        std::unique_ptr<char[]> bigger(new char[capacity]);
        std::memcpy(bigger.get(), bytes.get(), size);
        bytes = std::move(bigger);
      }
      const std::size_t old = size;
      const long got = file_.Read(bytes.get() + old, window_);
      if (got < 0) error_ = path_ + ": " + std::strerror(errno);
      if (got <= 0) {
        ended_ = true;
        break;
      }
      size += static_cast<std::size_t>(got);
      // (only the new bytes are looked through: a line longer than many
      // windows is not searched again and again)
      const std::size_t lf = std::string_view(bytes.get() + old, size - old).rfind('\n');
      // The first window holds at least the four bytes that tell UTF-16.
      if (lf != std::string_view::npos && (count_ > 0 || old + lf + 1 >= 4)) {
        rest_.assign(bytes.get() + old + lf + 1, size - (old + lf + 1));
        size = old + lf + 1;
        break;
      }
    }
    held_.push_back({count_++, std::move(bytes), size});
    return {held_.back().bytes.get(), size};
  }
  // Whether the file was read to its end (or to a failure).
  bool ended() const { return ended_; }
  // How many windows were handed out.
  std::size_t count() const { return count_; }
  // Why the file could not be read to its end, or empty.
  const std::string& error() const { return error_; }

 private:
  struct Window {
    std::size_t number;
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  ReadingFile& file_;
  const std::string& path_;
  const std::size_t window_;
  std::deque<Window> held_;
  std::string rest_;  // read after the last line feed of the last window
  std::size_t count_ = 0;
  bool ended_ = false;
  std::string error_;
};

}  // namespace


VCardResult ImportVCards(Book& book, std::string_view input, bool merge, const std::function<void(CardRef)>& added) {
  const std::optional<std::string> converted = Utf16FileToUtf8(input);
  if (converted) input = *converted;
  bool given = false;
  return ReadVCards(
      book,
      [&](std::size_t) {
        if (given) return std::string_view();
        given = true;
        return input;
      },
      converted.has_value(), merge, added);
}

VCardResult ImportVCardFile(Book& book, const std::string& path, bool merge, const std::function<void(CardRef)>& added,
                            std::size_t window) {
  VCardResult r;
  std::string open_error;
  std::optional<ReadingFile> file = ReadingFile::Open(path, nullptr, &open_error);
  if (!file) {
    r.error = "The file could not be read: " + open_error;
    return r;
  }
  FileWindows windows(*file, path, window);
  // A file in UTF-16 is read whole and made UTF-8 first.
  const std::string_view first = windows.Next(0);
  if (LooksLikeUtf16(first)) {
    std::string whole(first);
    while (!windows.ended()) whole.append(windows.Next(windows.count()));
    if (!windows.error().empty()) {
      r.error = "The file could not be read: " + windows.error();
      return r;
    }
    return ImportVCards(book, whole, merge, added);
  }
  bool first_given = false;
  r = ReadVCards(
      book,
      [&](std::size_t keep_from) {
        if (first_given) return windows.Next(keep_from);
        first_given = true;
        return first;
      },
      false, merge, added);
  const std::string& error = windows.error();
  if (!error.empty())
    r.error = r.cards == 0 && r.skipped == 0
                  ? "The file could not be read: " + error
                  : "The file could not be read to its end (" + error + "); the vCards before it were read.";
  return r;
}

// ---- writing ----

namespace {

// The bytes a property value escapes, looked up in a table: most bytes are none.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {'\\', ',', ';', '\n', '\r'}) table[c] = true;
  return table;
}();
bool NeedsEscape(char c) { return kEscaped[static_cast<unsigned char>(c)]; }

// Appends `text` escaped for a property value: the runs between the bytes
// to escape go in whole (most texts are one run).
void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !NeedsEscape(text[i])) ++i;
  std::size_t done = 0;
  while (i < text.size()) {
    const char c = text[i];
    out.append(text.data() + done, i - done);
    done = ++i;
    if (c == '\r' && i < text.size() && text[i] == '\n') {
      // CR LF: one break, written at the LF
    } else if (c == '\n' || c == '\r') {
      out += "\\n";
    } else {
      out += '\\';
      out += c;
    }
    while (i < text.size() && !NeedsEscape(text[i])) ++i;
  }
  out.append(text.data() + done, text.size() - done);
}

// Folds a line at 75 octets without splitting a UTF-8 character.
void AppendFolded(std::string& out, std::string_view line) {
  std::size_t start = 0, width = 75;
  while (line.size() - start > width) {
    std::size_t cut = start + width;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == start) cut = start + width;  // no character starts here: bytes that are none, cut anywhere
    out.append(line.substr(start, cut - start));
    out += "\r\n ";
    start = cut;
    width = 74;  // the leading blank counts
  }
  out.append(line.substr(start));
  out += "\r\n";
}

bool IsIsoDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// Writes the lines of the vCards into one string: each line is appended
// where it ends up, and folded there in the rare case it is long.
class VCardWriter {
 public:
  explicit VCardWriter(std::string& out) : out_(out) {}
  // Starts a line with its name and parameters, up to the ':'.
  VCardWriter& Begin(std::string_view head) {
    start_ = out_.size();
    out_ += head;
    out_ += ':';
    return *this;
  }
  VCardWriter& Raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  VCardWriter& Escaped(std::string_view text) {
    AppendEscaped(out_, text);
    return *this;
  }
  void End() {
    if (out_.size() - start_ <= 75) {
      out_ += "\r\n";
      return;
    }
    long_line_.assign(out_, start_, std::string::npos);
    out_.resize(start_);
    AppendFolded(out_, long_line_);
  }
  // A whole line "head:text" escaped, unless the text is empty.
  void Line(std::string_view head, std::string_view text) {
    if (!text.empty()) Begin(head).Escaped(text).End();  // (an escaped text is empty only when the text is)
  }

 private:
  std::string& out_;
  std::size_t start_ = 0;
  std::string long_line_;
};

}  // namespace

void ExportVCards(const Book& book, ByteSink& sink, int* count) {
  const CardStore& store = book.store;
  // The vCards go to the sink in pieces of about this size, so that a large
  // book's never stand whole in memory.
  constexpr std::size_t kPiece = 1 << 18;
  std::string out;
  out.reserve(kPiece + (1 << 16));
  VCardWriter w(out);
  std::string note, joined;  // (reused from card to card)
  int cards = 0;
  const std::vector<CardRef>& list = store.List();
  for (std::size_t i = 0; i < list.size(); ++i) {
    store.PrefetchAhead(list, i);
    const CardRef c = list[i];
    if (!IsVisible(store.Card(c))) continue;
    ++cards;
    std::array<std::string_view, kSlotCount> texts;
    for (int slot = 0; slot < kSlotCount; ++slot) texts[static_cast<std::size_t>(slot)] = store.Text(c, slot);
    auto t = [&](int slot) { return texts[static_cast<std::size_t>(slot)]; };
    const std::string_view last = t(kLastName);
    const std::string_view first = t(kFirstName) == " " ? std::string_view() : t(kFirstName);
    const bool usa = store.Card(c).mode != 0;
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    w.Begin("N").Escaped(last).Raw(";").Escaped(first).Raw(";;;").End();
    w.Begin("FN");
    if (first.empty()) w.Escaped(last);
    else w.Escaped(first).Raw(" ").Escaped(last);  // (the blank between them needs no escape)
    w.End();
    note.assign(t(kNote));
    const NoteProperties props = TakeNoteProperties(note);
    if (!props.organisation.empty()) {
      w.Begin("ORG").Escaped(props.organisation);
      if (!props.department.empty()) w.Raw(";").Escaped(props.department);
      w.End();
    }
    w.Line("TITLE", t(kTitle));
    // Two parts of an address in one, on lines of their own.
    auto two_lines = [&](std::string_view a, std::string_view b) -> std::string_view {
      if (b.empty()) return a;
      joined.assign(a).append(1, '\n').append(b);
      return joined;
    };
    auto address = [&](std::string_view head, int l1, int l2, int l3, int l4, int zip) {
      if (t(l1).empty() && t(l2).empty() && t(l3).empty() && t(l4).empty() && t(zip).empty()) return;
      w.Begin(head).Raw(";;").Escaped(two_lines(t(l1), t(l2))).Raw(";");
      if (usa) w.Escaped(t(l3)).Raw(";").Escaped(t(l4)).Raw(";");
      else w.Escaped(t(l4).empty() ? t(l3) : two_lines(t(l3), t(l4))).Raw(";;");
      w.Escaped(t(zip)).Raw(";").End();
    };
    address("ADR;TYPE=home", kAddress1, kAddress2, kCity, kState, kZip);
    address("ADR;TYPE=work", kWorkAdr1, kWorkAdr2, kWorkCity, kWorkState, kWorkZip);
    w.Line("TEL;TYPE=home,voice", t(kHomePhone));
    w.Line("TEL;TYPE=work,voice", t(kWorkPhone));
    w.Line("TEL;TYPE=fax", t(kFax));
    w.Line("TEL;TYPE=cell", t(kCellPhone));
    w.Line("EMAIL;TYPE=internet", t(kEmail));
    w.Line("URL", t(kUrl));
    if (IsIsoDate(t(kBirthDay))) w.Begin("BDAY").Raw(t(kBirthDay)).End();
    else w.Line("X-VANTRY-BIRTHDAY", t(kBirthDay));
    w.Line("NOTE", note);
    if (!props.categories.empty()) {
      w.Begin("CATEGORIES");
      const std::size_t list = out.size();
      for (const std::string& category : props.categories) {
        if (out.size() > list) out += ',';
        AppendEscaped(out, category);
      }
      w.End();
    }
    w.Line("UID", t(kUidSlot));
    w.Line("X-VANTRY-ID", t(kIdNumber));
    w.Line("X-VANTRY-FLAGS", t(kFlags));
    w.Line("X-VANTRY-ENTRY-DATE", t(kEntryDate));
    w.Line("X-VANTRY-KEY", t(kCardKey));
    out += usa ? "X-VANTRY-LAYOUT:USA\r\n" : "X-VANTRY-LAYOUT:INTERNATIONAL\r\n";
    out += "END:VCARD\r\n";
    if (out.size() >= kPiece) {
      sink.Write(out);
      out.clear();
    }
  }
  sink.Write(out);
  if (count) *count = cards;
}

std::string ExportVCards(const Book& book, int* count) {
  StringSink sink;
  ExportVCards(book, sink, count);
  return std::move(sink.bytes());
}


VCardResult WriteVCardFile(const Book& book, const std::string& path) {
  VCardResult result;
  const WriteResult written = SafeWriteFile(path, [&](ByteSink& sink) {
    ExportVCards(book, sink, &result.cards);
    return true;
  });
  if (!written.ok()) result.error = "The vCard file could not be written: " + written.error;
  return result;
}

}  // namespace vantry
