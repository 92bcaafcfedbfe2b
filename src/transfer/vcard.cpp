#include "transfer/vcard.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/text.h"
#include "transfer/card_draft.h"

namespace vantry {
namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// ---- reading ----

struct Property {
  std::string name;                        // upper case, without its group
  std::string group;                       // "ITEM1" of "item1.TEL", upper case
  std::string label;                       // its group's X-ABLABEL, if any
  std::map<std::string, std::string> params;  // upper-case names; TYPE values joined by ","
  std::string value;                       // raw, still escaped
  // Whether TYPE lists `t` (upper case), in any case; without copying.
  bool Type(std::string_view t) const {
    auto it = params.find("TYPE");
    if (it == params.end()) return false;
    std::string_view types = it->second;
    while (!types.empty()) {
      const std::size_t comma = std::min(types.find(','), types.size());
      const std::string_view one = types.substr(0, comma);
      if (one.size() == t.size() && std::equal(one.begin(), one.end(), t.begin(), [](char a, char b) {
            return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a) == b;
          }))
        return true;
      types.remove_prefix(std::min(comma + 1, types.size()));
    }
    return false;
  }
};

std::string DecodeQuotedPrintable(std::string_view v) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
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

// Splits on unescaped `sep`; the parts stay escaped.
std::vector<std::string> SplitEscaped(std::string_view v, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\') {
      ++i;  // an escaped character is no separator
    } else if (v[i] == sep) {
      parts.emplace_back(v.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.emplace_back(v.substr(std::min(start, v.size())));
  return parts;
}

std::string Unescape(std::string_view v) {
  std::string out;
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

std::optional<Property> ParseLine(std::string_view line) {
  // The name and parameters end at the first ':' outside a quoted parameter value.
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  Property p;
  p.value = std::string(line.substr(colon + 1));
  std::vector<std::string> head;
  const std::string_view names = line.substr(0, colon);
  if (names.find('"') == std::string_view::npos) {  // the common case: nothing quoted, taken in pieces
    std::size_t start = 0;
    for (std::size_t i = 0; i <= names.size(); ++i)
      if (i == names.size() || names[i] == ';') head.emplace_back(names.substr(start, i - start)), start = i + 1;
  } else {
    std::string part;
    quoted = false;
    for (char c : names) {
      if (c == '"') quoted = !quoted;
      else if (c == ';' && !quoted) head.push_back(std::move(part)), part.clear();
      else part += c;
    }
    head.push_back(part);
  }
  std::string name = Upper(head[0]);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {  // item1.EMAIL
    p.group = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  p.name = name;
  for (std::size_t i = 1; i < head.size(); ++i) {
    const std::size_t eq = head[i].find('=');
    std::string key = eq == std::string::npos ? "TYPE" : Upper(head[i].substr(0, eq));
    // vCard 2.1 names an encoding bare: "NOTE;QUOTED-PRINTABLE:..."
    if (eq == std::string::npos) {
      const std::string bare = Upper(head[i]);
      if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT") key = "ENCODING";
    }
    const std::string value = eq == std::string::npos ? head[i] : head[i].substr(eq + 1);
    std::string& slot = p.params[key];
    if (!slot.empty()) slot += ',';
    slot += value;
  }
  return p;
}

// A property's text for a card, decoded from its encoding and charset, as
// well-formed UTF-8 (kept in the form it came, composed or not, so that a
// round trip gives back the same bytes).
class CardText {
 public:
  // `file_decoded`: the whole file was UTF-16 and is UTF-8 now, whatever a
  // property's charset says.
  explicit CardText(bool file_decoded) : file_decoded_(file_decoded) {}
  std::string operator()(const Property& p, std::string_view raw_part) {
    // Most values are plain ASCII with nothing to decode: taken as they stand.
    if (!p.params.count("ENCODING") && !p.params.count("CHARSET")) {
      if (raw_part.find('\\') == std::string_view::npos && IsAscii(raw_part) && !HasControlCharacters(raw_part))
        return std::string(raw_part);
    }
    std::string bytes(raw_part);
    auto enc = p.params.find("ENCODING");
    if (enc != p.params.end() && Upper(enc->second).find("QUOTED-PRINTABLE") != std::string::npos)
      bytes = DecodeQuotedPrintable(bytes);
    bytes = Unescape(bytes);
    auto cs = p.params.find("CHARSET");
    // No charset: UTF-8 when the bytes are, else Windows-1252 (what 2.1 writers without one meant).
    const std::string charset = file_decoded_ ? std::string("UTF-8") : cs == p.params.end() ? std::string() : Upper(cs->second);
    return DropControlCharacters(ValidUtf8(ToUtf8(bytes, charset), &not_utf8));
  }
  std::size_t not_utf8 = 0;

 private:
  bool file_decoded_;
  // Without a charset (or with one nobody knows) UTF-8 is taken when the
  // bytes are UTF-8, else Windows-1252, the usual charset of 2.1 vCards
  // that do not say.
  static std::string ToUtf8(const std::string& bytes, const std::string& charset) {
    if (IsAscii(bytes)) return bytes;
    if (charset == "UTF-8" || charset == "UTF8") return bytes;
    if (charset == "ISO-8859-1" || charset == "WINDOWS-1252" || charset == "CP1252") return Cp1252ToUtf8(bytes);
    if (!charset.empty())
      if (auto converted = ConvertToUtf8(bytes, charset)) return *converted;
    return IsUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
  }
};

// The text parts of a structured value (N, ADR, ORG), decoded.
std::vector<std::string> Parts(const Property& p, CardText& text, std::size_t at_least) {
  std::vector<std::string> parts;
  for (const std::string& part : SplitEscaped(p.value, ';')) parts.push_back(text(p, part));
  if (parts.size() < at_least) parts.resize(at_least);
  return parts;
}

// A list value (CATEGORIES, NICKNAME) as one line.
std::string ListText(const Property& p, CardText& text) {
  std::string out;
  for (const std::string& item : SplitEscaped(p.value, ',')) {
    const std::string one = text(p, item);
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
  const std::string upper = Upper(label);
  for (const std::string_view known : {"MOBILE", "IPHONE", "HOME", "WORK", "MAIN", "HOMEFAX", "WORKFAX", "OTHERFAX",
                                       "PAGER", "OTHER", "SCHOOL", "APPLE WATCH"})
    if (upper == known) return true;
  return false;
}

// A card's UID as the property gives it, unescaped; nothing for one that
// could not be an identity (empty, over 255 bytes, or holding a control
// character).
std::optional<std::string> ReadUid(const Property& p, CardText& text) {
  constexpr std::size_t kMaxUid = 255;
  std::string bytes = p.value;
  auto enc = p.params.find("ENCODING");
  if (enc != p.params.end() && Upper(enc->second).find("QUOTED-PRINTABLE") != std::string::npos)
    bytes = DecodeQuotedPrintable(bytes);
  // (checked before CardText, which would quietly drop the control characters)
  const std::string unescaped = Unescape(bytes);
  if (std::any_of(unescaped.begin(), unescaped.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return std::nullopt;
  std::string uid = text(p, p.value);
  if (uid.empty() || uid.size() > kMaxUid) return std::nullopt;
  return uid;
}

void ReadProperty(const Property& p, CardDraft& d, CardText& text) {
  const std::string_view n = p.name;  // (compared with many names: lengths first)
  if (n == "TEL" && !p.label.empty()) {
    // A label says more than a bare TEL: a fax, or a phone of its own kind
    // ("Boat"), kept with its label. A TEL whose TYPE says its kind keeps it.
    const bool typed = p.Type("FAX") || p.Type("CELL") || p.Type("WORK") || p.Type("HOME") || p.Type("PAGER");
    std::string number = text(p, p.value);
    if (number.rfind("tel:", 0) == 0) number.erase(0, 4);
    if (!typed && Upper(p.label).find("FAX") != std::string::npos) {
      d.Put(kFax, number, "Fax");
      return;
    }
    if (!typed && !IsStandardPhoneLabel(p.label)) {
      d.NoteLine("Phone (" + p.label + ")", number);
      return;
    }
  }
  if (n == "N") {
    const auto parts = Parts(p, text, 5);
    std::string first = parts[1];
    if (!parts[2].empty()) first += (first.empty() ? "" : " ") + parts[2];
    if (d.slots.count(kLastName)) {  // a second N (another script's, say): kept in the note
      d.NoteLine("Name", first.empty() ? parts[0] : first + " " + parts[0]);
      return;
    }
    d.slots[kLastName] = parts[0];
    d.slots[kFirstName] = first;
    d.other_name_parts = parts[3] + " " + parts[4];
  } else if (n == "FN") {
    std::string full = text(p, p.value);
    if (d.full_name.empty()) d.full_name = std::move(full);
    else if (full != d.full_name) d.NoteLine("Full name", full);
  } else if (n == "ORG") {
    const auto parts = Parts(p, text, 1);
    if (!d.organisation.empty()) {
      d.NoteLine(kOrganizationLabel, parts[0]);
      return;
    }
    d.organisation = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
      if (!parts[i].empty()) d.department += (d.department.empty() ? "" : ", ") + parts[i];
  } else if (n == "TITLE") {
    d.Put(kTitle, text(p, p.value), "Title");
  } else if (n == "ADR") {
    const auto a = Parts(p, text, 7);
    d.PutAddress(p.Type("WORK") ? AddressKind::kWork : AddressKind::kHome,
                 AddressParts{a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
  } else if (n == "TEL") {
    std::string number = text(p, p.value);
    if (number.rfind("tel:", 0) == 0) number.erase(0, 4);  // vCard 4.0 numbers as URIs
    if (p.Type("FAX")) d.Put(kFax, number, "Fax");
    else if (p.Type("CELL") || p.Type("MOBILE") || p.Type("IPHONE")) d.Put(kCellPhone, number, "Cell");
    else if (p.Type("PAGER") || p.Type("TEXT") || p.Type("VIDEO") || p.Type("MAIN")) d.NoteLine("Phone", number);
    else if (p.Type("WORK")) d.Put(kWorkPhone, number, "Work phone");
    else d.Put(kHomePhone, number, "Home phone");
  } else if (n == "EMAIL") {
    std::string address = text(p, p.value);
    if (address.rfind("mailto:", 0) == 0) address.erase(0, 7);
    d.AddEmail(address);
  } else if (n == "URL") {
    d.Put(kUrl, text(p, p.value), "Web");
  } else if (n == "BDAY" || n == "X-VANTRY-BIRTHDAY") {
    d.Put(kBirthDay, text(p, p.value), "Birthday");
  } else if (n == "NOTE") {
    d.AppendNote(text(p, p.value));
  } else if (n == "NICKNAME") {
    d.NoteLine("Nickname", ListText(p, text));
  } else if (n == "CATEGORIES") {
    d.NoteLine(kCategoriesLabel, ListText(p, text));
  } else if (n == "LABEL") {
    d.NoteLine(p.Type("WORK") ? "Work label" : "Label", text(p, p.value));
  } else if (n == "AGENT") {
    if (p.label == "N") {  // an agent known by its N: "given family"
      const auto parts = Parts(p, text, 2);
      d.NoteLine("Agent", parts[1].empty() ? parts[0] : parts[1] + " " + parts[0]);
    } else {
      d.NoteLine("Agent", text(p, p.value));
    }
  } else if (n == "ROLE") {
    d.NoteLine("Role", text(p, p.value));
  } else if (n == "ANNIVERSARY" || n == "X-ANNIVERSARY" || n == "X-EVOLUTION-ANNIVERSARY") {
    d.NoteLine("Anniversary", text(p, p.value));
  } else if (n == "IMPP") {
    d.NoteLine("Chat", text(p, p.value));
  } else if (const char* network = ChatNetwork(n)) {
    d.NoteLine(std::string("Chat (") + network + ")", text(p, p.value));
  } else if (n == "RELATED" || n == "X-ABRELATEDNAMES" || n == "X-SPOUSE" || n == "X-ASSISTANT" || n == "X-MANAGER") {
    d.NoteLine(!p.label.empty()   ? p.label
               : n == "X-SPOUSE"  ? "Spouse"
               : n == "X-ASSISTANT" ? "Assistant"
               : n == "X-MANAGER" ? "Manager"
                                  : "Related",
               text(p, p.value));
  } else if (n == "X-ABDATE") {
    d.NoteLine(p.label.empty() ? "Date" : p.label, text(p, p.value));
  } else if (n == "X-SOCIALPROFILE") {
    d.NoteLine("Social profile", text(p, p.value));
  } else if (n == "GENDER" || n == "X-GENDER") {
    d.NoteLine("Gender", text(p, p.value));
  } else if (n == "X-PHONETIC-FIRST-NAME" || n == "X-PHONETIC-MIDDLE-NAME" || n == "X-PHONETIC-LAST-NAME") {
    d.NoteLine(n == "X-PHONETIC-FIRST-NAME" ? "Phonetic first name"
               : n == "X-PHONETIC-MIDDLE-NAME" ? "Phonetic middle name" : "Phonetic last name",
               text(p, p.value));
  } else if (n == "X-ANDROID-CUSTOM") {
    // "vnd.android.cursor.item/nickname;Bob;...": a phone's own kinds of field
    const auto parts = Parts(p, text, 2);
    const std::size_t slash = parts[0].rfind('/');
    const std::string kind = slash == std::string::npos ? parts[0] : parts[0].substr(slash + 1);
    if (kind == "nickname") d.NoteLine("Nickname", parts[1]);
    else if (kind == "relation") d.NoteLine("Related", parts[1]);
    else if (kind == "contact_event") d.NoteLine("Date", parts[1]);
  } else if (n == "X-VANTRY-ID") {
    d.slots[kIdNumber] = text(p, p.value);
  } else if (n == "X-VANTRY-FLAGS") {
    d.slots[kFlags] = text(p, p.value);
  } else if (n == "X-VANTRY-ENTRY-DATE") {
    d.slots[kEntryDate] = text(p, p.value);
  } else if (n == "X-VANTRY-KEY") {
    d.slots[kCardKey] = text(p, p.value);
  } else if (n == "UID") {
    if (!d.slots.count(kUidSlot))  // the first usable one
      if (auto uid = ReadUid(p, text)) d.slots[kUidSlot] = std::move(*uid);
  }
}

}  // namespace

VCardResult ImportVCards(Book& book, std::string_view input, bool merge, const std::function<void(CardRef)>& added) {
  VCardResult result;
  const std::optional<std::string> converted = Utf16FileToUtf8(input);
  if (converted) input = *converted;
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);

  // Physical lines, unfolded, with quoted-printable soft breaks joined. A
  // line ends at LF, CR LF, a lone CR, or CR CR LF as one phone writes it.
  bool in_card = false, any = false, stop = false;
  std::vector<Property> card;
  // The UIDs of the book's cards, gathered when the first card with a UID
  // comes: two cards never share one, so a taken UID gives way to a new one.
  std::optional<std::unordered_set<std::string>> uids;
  auto take_uid = [&](CardDraft& d) {
    if (!d.slots.count(kUidSlot)) return;
    if (!uids) {
      uids.emplace();
      const CardStore& store = book.store;
      for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
        if ((store.Card(c).flags & kFlagDeleted) == 0 && store.Card(c).len[kUidSlot] > 0)
          uids->emplace(store.Text(c, kUidSlot));
    }
    std::string& uid = d.slots[kUidSlot];
    while (uids->count(uid)) uid = NewUid();
  };
  auto finish = [&] {
    // The layout comes first: it decides how the address parts are read.
    CardDraft d;
    d.drop_department_of_named_organisation = true;
    for (const Property& p : card)
      if (p.name == "X-VANTRY-LAYOUT") d.mode = Upper(p.value).rfind("INTERNATIONAL", 0) == 0 ? 0 : 1;
    CardText text(converted.has_value());
    // Labels a mail program gives a group of properties ("item3.X-ABLabel:Boat").
    for (const Property& l : card) {
      if (l.name != "X-ABLABEL" || l.group.empty()) continue;
      std::string label = text(l, l.value);
      if (label.rfind("_$!<", 0) == 0 && label.size() > 8 && label.compare(label.size() - 4, 4, ">!$_") == 0)
        label = label.substr(4, label.size() - 8);  // one of its own: _$!<Spouse>!$_
      for (Property& p : card)
        if (p.group == l.group && &p != &l) p.label = label;
    }
    for (const Property& p : card) ReadProperty(p, d, text);
    take_uid(d);
    const CommitResult stored = CommitDraft(book, d, merge);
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
    if (!stored.merged && added) added(stored.card);
    return true;
  };
  // One unfolded line.
  int agent_depth = 0;  // inside a vCard given as a card's AGENT
  auto handle = [&](const std::string& line) {
    if (line.empty() || stop) return;
    auto p = ParseLine(line);
    if (!p) return;  // not a property: passed over
    if (p->name == "BEGIN" && Upper(p->value) == "VCARD") {
      // vCard 2.1 may give an agent (an assistant, say) as a vCard inside
      // the card, right after an empty AGENT property: it is the card's.
      if (in_card && !card.empty() && card.back().name == "AGENT" && card.back().value.empty()) {
        ++agent_depth;
        return;
      }
      if (in_card) {
        result.error = "A vCard has no END:VCARD; it was left out.";
        card.clear();
      }
      in_card = any = true;
      return;
    }
    if (agent_depth > 0) {  // the agent's own lines: its name stands for the AGENT line
      if (p->name == "END" && Upper(p->value) == "VCARD") {
        if (--agent_depth == 0 && card.back().value.empty()) card.pop_back();  // an agent without a name
      } else if (agent_depth == 1 && (p->name == "FN" || (p->name == "N" && card.back().value.empty()))) {
        const bool structured = p->name == "N";
        card.back() = std::move(*p);  // its own charset and encoding
        card.back().name = "AGENT";
        card.back().label = structured ? "N" : "";
      }
      return;
    }
    if (p->name == "END" && Upper(p->value) == "VCARD") {
      if (in_card && !finish()) {
        result.error = "The book ran out of memory; the import stopped.";
        stop = true;
        return;
      }
      in_card = false;
      card.clear();
      return;
    }
    if (in_card) card.push_back(std::move(*p));
  };

  std::string current;            // the logical line being unfolded
  bool started = false;           // `current` holds a line
  bool quoted_printable = false;  // it is quoted-printable
  std::size_t pos = 0;
  while (pos < input.size() && !stop) {
    // (a plain loop: find_first_of looks each byte up in the set of two)
    std::size_t end = pos;
    while (end < input.size() && input[end] != '\r' && input[end] != '\n') ++end;
    const std::string_view line = input.substr(pos, end - pos);
    pos = end;
    while (pos < input.size() && input[pos] == '\r') ++pos;
    if (pos < input.size() && input[pos] == '\n') ++pos;
    // (a stray "=" before END:VCARD does not swallow the card's end)
    const bool soft_break = started && quoted_printable && !current.empty() && current.back() == '=' &&
                            Upper(line) != "END:VCARD";
    if (soft_break) current.pop_back();
    if (started && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      current += line.substr(1);
    } else if (soft_break) {
      current += line;
    } else {
      if (started) handle(current);
      current.assign(line);
      started = true;
      const std::size_t colon = line.find(':');
      quoted_printable = Upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
    }
  }
  if (started) handle(current);
  if (stop) return result;
  if (!any) result.error = "This is not a vCard file: it holds no BEGIN:VCARD.";
  else if (in_card) result.error = "The file ends inside a vCard; that card was left out.";
  return result;
}

VCardResult ImportVCardFile(Book& book, const std::string& path, bool merge, const std::function<void(CardRef)>& added) {
  std::string error;
  const auto bytes = ReadWholeFile(path, &error);
  if (!bytes) {
    VCardResult r;
    r.error = "The file could not be read: " + error;
    return r;
  }
  return ImportVCards(book, *bytes, merge, added);
}

// ---- writing ----

namespace {

std::string Escape(std::string_view text) {
  // Most texts have nothing to escape: one copy, no byte-by-byte appending.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '\\' || c == ',' || c == ';' || c == '\n' || c == '\r';
  });
  if (plain) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    if (c == '\n' || c == '\r') out += "\\n";
    else out += c;
  }
  return out;
}

// Folds a line at 75 octets without splitting a UTF-8 character.
void AppendFolded(std::string& out, const std::string& line) {
  std::size_t start = 0, width = 75;
  while (line.size() - start > width) {
    std::size_t cut = start + width;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == start) cut = start + width;  // no character starts here: bytes that are none, cut anywhere
    out.append(line, start, cut - start);
    out += "\r\n ";
    start = cut;
    width = 74;  // the leading blank counts
  }
  out.append(line, start, std::string::npos);
  out += "\r\n";
}

bool IsIsoDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

std::string ExportVCards(const Book& book, int* count) {
  const CardStore& store = book.store;
  std::string out;
  out.reserve(static_cast<std::size_t>(store.CountAll()) * 256);  // about a card's vCard: no regrowing
  int cards = 0;
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
    if (!IsVisible(store.Card(c))) continue;
    ++cards;
    auto t = [&](int slot) { return std::string(store.Text(c, slot)); };
    const std::string first = t(kFirstName) == " " ? "" : t(kFirstName);
    const bool usa = store.Card(c).mode != 0;
    auto line = [&](const std::string& head, const std::string& value) {
      if (!value.empty()) AppendFolded(out, head + ":" + value);
    };
    AppendFolded(out, "BEGIN:VCARD");
    AppendFolded(out, "VERSION:3.0");
    AppendFolded(out, "N:" + Escape(t(kLastName)) + ";" + Escape(first) + ";;;");
    AppendFolded(out, "FN:" + Escape(first.empty() ? t(kLastName) : first + " " + t(kLastName)));
    std::string note = t(kNote);
    const NoteProperties props = TakeNoteProperties(note);
    if (!props.organisation.empty())
      AppendFolded(out, "ORG:" + Escape(props.organisation) + (props.department.empty() ? "" : ";" + Escape(props.department)));
    line("TITLE", Escape(t(kTitle)));
    auto address = [&](const char* type, int l1, int l2, int l3, int l4, int zip) {
      std::string street = t(l2).empty() ? t(l1) : t(l1) + "\n" + t(l2);
      std::string adr;
      if (usa) adr = ";;" + Escape(street) + ";" + Escape(t(l3)) + ";" + Escape(t(l4)) + ";" + Escape(t(zip)) + ";";
      else adr = ";;" + Escape(street) + ";" + Escape(t(l4).empty() ? t(l3) : t(l3) + "\n" + t(l4)) + ";;" + Escape(t(zip)) + ";";
      if (adr != ";;;;;;") AppendFolded(out, std::string("ADR;TYPE=") + type + ":" + adr);
    };
    address("home", kAddress1, kAddress2, kCity, kState, kZip);
    address("work", kWorkAdr1, kWorkAdr2, kWorkCity, kWorkState, kWorkZip);
    line("TEL;TYPE=home,voice", Escape(t(kHomePhone)));
    line("TEL;TYPE=work,voice", Escape(t(kWorkPhone)));
    line("TEL;TYPE=fax", Escape(t(kFax)));
    line("TEL;TYPE=cell", Escape(t(kCellPhone)));
    line("EMAIL;TYPE=internet", Escape(t(kEmail)));
    line("URL", Escape(t(kUrl)));
    if (IsIsoDate(t(kBirthDay))) line("BDAY", t(kBirthDay));
    else line("X-VANTRY-BIRTHDAY", Escape(t(kBirthDay)));
    line("NOTE", Escape(note));
    if (!props.categories.empty()) {
      std::string list;
      for (const std::string& c : props.categories) list += (list.empty() ? "" : ",") + Escape(c);
      AppendFolded(out, "CATEGORIES:" + list);
    }
    line("UID", Escape(t(kUidSlot)));
    line("X-VANTRY-ID", Escape(t(kIdNumber)));
    line("X-VANTRY-FLAGS", Escape(t(kFlags)));
    line("X-VANTRY-ENTRY-DATE", Escape(t(kEntryDate)));
    line("X-VANTRY-KEY", Escape(t(kCardKey)));
    AppendFolded(out, usa ? "X-VANTRY-LAYOUT:USA" : "X-VANTRY-LAYOUT:INTERNATIONAL");
    AppendFolded(out, "END:VCARD");
  }
  if (count) *count = cards;
  return out;
}

VCardResult WriteVCardFile(const Book& book, const std::string& path) {
  VCardResult result;
  const std::string text = ExportVCards(book, &result.cards);
  std::string error;
  if (!WriteFileAtomically(path, text, &error)) result.error = "The vCard file could not be written: " + error;
  return result;
}

}  // namespace vantry
