/*
 * Converts a book's settings and cards to JSON and builds a book back from JSON. Settings pass
 * through the header visitors in both directions, both with the "V001" tag: DumpVisitor turns each
 * visited field into a key, and BuildVisitor reads the same keys back and collects every problem
 * as a line of text instead of stopping. BookToJson builds the whole document in memory, while
 * WriteBookJson streams an equal text card by card. BookFromJson resets the book, reads settings
 * before cards, and stops at the first card the card memory cannot hold.
 */
#include "cli/book_json.h"

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "bookfile/header_fields.h"
#include "platform/ansi.h"
#include "platform/text.h"

namespace vantry {
namespace {

using Json = nlohmann::ordered_json;

// Carried byte blocks as hexadecimal, without their trailing zero bytes (the
// JSON reader fills a shorter block up with zeros).
std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // Each byte becomes two digits, high nibble first: 0xa5 gives "a", then "5".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// A kNoLabel place becomes null, so empty places keep their positions; BuildVisitor::Labels reads
// null back as kNoLabel.
Json LabelList(std::span<const Label> labels) {
  Json list = Json::array();
  for (Label l : labels) list.push_back(l == kNoLabel ? Json(nullptr) : Json(std::string(LabelText(l))));
  return list;
}

// Writes each visited field under the name the visitor passes; capacities and display indexes are
// ignored, because the JSON records values only.
class DumpVisitor {
 public:
  explicit DumpVisitor(Json& j) : j_(j) {}
  void Text(std::string_view name, int index, std::string& value, std::size_t) {
    const std::string key(name);
    // A negative index means a single text; otherwise values go into an array in visit order, so a
    // position in the array is the order of the visits.
    if (index < 0) j_[key] = value;
    else j_[key].push_back(value);
  }
  void U16(std::string_view name, std::uint16_t& value) { j_[std::string(name)] = value; }
  void I16(std::string_view name, std::int16_t& value) { j_[std::string(name)] = value; }
  void Bytes(std::string_view name, std::span<std::uint8_t> field) { j_[std::string(name)] = Hex(field); }
  void Fixed(std::string_view name, std::span<char> field) { j_[std::string(name)] = FixedValue(field); }
  void Display(int, DisplayItem& item) { j_["display"].push_back({item.shown, item.weight}); }
  void ColumnLists(ColumnConfig& import, ColumnConfig& exported, int) {
    j_["ImportColumns"] = LabelList(import.columns);
    j_["ImportPool"] = LabelList(import.pool);
    j_["ExportColumns"] = LabelList(exported.columns);
    j_["ExportPool"] = LabelList(exported.pool);
  }

 private:
  Json& j_;
};

// Applies the settings a JSON object names; every problem is collected.
class BuildVisitor {
 public:
  // Both the JSON and the error string are held by reference and must outlive the visitor. A key
  // that is absent leaves the setting as it was.
  BuildVisitor(const nlohmann::json& j, std::string& error) : j_(j), error_(error) {}

  void Text(std::string_view name, int index, std::string& value, std::size_t capacity) {
    const nlohmann::json* v = Find(name);
    // An indexed text needs an array that reaches the index; a shorter list or a non-array leaves
    // the value unchanged without any error.
    if (v && index >= 0) v = v->is_array() && static_cast<std::size_t>(index) < v->size() ? &(*v)[static_cast<std::size_t>(index)] : nullptr;
    if (!v) return;
    if (!v->is_string()) return Fail(name, "a text");
    // Cut to `capacity` with CutChars, as the writer also cuts.
    value = CutChars(v->get<std::string>(), capacity);
  }
  // Values outside the range are reported, never clamped.
  void U16(std::string_view name, std::uint16_t& value) { Number(name, value, 0, 65535); }
  void I16(std::string_view name, std::int16_t& value) { Number(name, value, -32768, 32767); }
  void Bytes(std::string_view name, std::span<std::uint8_t> field) {
    const nlohmann::json* v = Find(name);
    if (!v) return;
    // A non-string value becomes "?", which fails the digit check below and so gets the same
    // message.
    const std::string hex = v->is_string() ? v->get<std::string>() : std::string("?");
    // A 4-byte field accepts 0 to 8 digits; "abc" fails because its length is odd.
    if (hex.size() > field.size() * 2 || hex.size() % 2 != 0 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return Fail(name, "hexadecimal bytes of at most the field's size");
    // The field is zeroed first so a shorter text, like those Hex writes after dropping trailing
    // zeros, comes back whole: "12" into 4 bytes gives 12 00 00 00.
    std::fill(field.begin(), field.end(), 0);
    for (std::size_t i = 0; i < hex.size() / 2; ++i) field[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  void Fixed(std::string_view name, std::span<char> field) {
    const nlohmann::json* v = Find(name);
    if (!v) return;
    if (!v->is_string()) return Fail(name, "a text");
    // The message allows field.size() - 1 characters, one fewer than the field's bytes.
    if (!SetFixedValue(field, v->get<std::string>()))
      Fail(name, "a text of at most " + std::to_string(field.size() - 1) + " characters of Windows-1252");
  }
  void Display(int index, DisplayItem& item) {
    const nlohmann::json* v = Find("display");
    if (!v) return;
    if (!v->is_array()) return Fail("display", "a list of [shown, weight] pairs");
    // Items past the end of the list keep their current values; a short list is not an error.
    if (static_cast<std::size_t>(index) >= v->size()) return;
    const nlohmann::json& pair = (*v)[static_cast<std::size_t>(index)];
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
      return Fail("display", "a list of [shown, weight] pairs");
    item.shown = static_cast<std::int16_t>(pair[0].get<int>());
    item.weight = static_cast<std::int16_t>(pair[1].get<int>());
  }
  void ColumnLists(ColumnConfig& import, ColumnConfig& exported, int) {
    Labels("ImportColumns", import.columns);
    Labels("ImportPool", import.pool);
    Labels("ExportColumns", exported.columns);
    Labels("ExportPool", exported.pool);
  }

 private:
  // The pointer points into j_ and is null for a missing key.
  const nlohmann::json* Find(std::string_view name) const {
    auto it = j_.find(std::string(name));
    return it == j_.end() ? nullptr : &*it;
  }
  void Fail(std::string_view name, std::string_view expected) {
    error_ += "setting " + std::string(name) + " must be " + std::string(expected) + "\n";
  }
  template <class T>
  void Number(std::string_view name, T& value, long low, long high) {
    const nlohmann::json* v = Find(name);
    if (!v) return;
    if (!v->is_number_integer() || v->get<long long>() < low || v->get<long long>() > high)
      return Fail(name, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    value = static_cast<T>(v->get<long long>());
  }
  template <std::size_t N>
  void Labels(std::string_view name, std::array<Label, N>& labels) {
    const nlohmann::json* v = Find(name);
    if (!v) return;
    if (!v->is_array() || v->size() > N) return Fail(name, "a list of at most " + std::to_string(N) + " labels");
    for (std::size_t i = 0; i < v->size(); ++i) {
      const nlohmann::json& e = (*v)[i];
      const Label l = e.is_string() ? LabelByText(e.get<std::string>()) : kNoLabel;
      if (!e.is_null() && l == kNoLabel) return Fail(name, "a list of field labels or null");
      labels[i] = l;
    }
  }

  const nlohmann::json& j_;
  std::string& error_;
};

}  // namespace

// Takes the settings by non-const reference because the visitors receive what they visit by
// reference.
Json SettingsToJson(BookSettings& settings) {
  Json j = Json::object();
  DumpVisitor v(j);
  VisitBaseHeader(v, settings, "V001");
  VisitExtension(v, settings);
  return j;
}

namespace {

// The UID has no field label of its own; the JSON form names it so that a
// dump shows it and builds back into the same book.
constexpr std::string_view kUidKey = "UID";

// A labelled slot appears only when its record length is positive and its text is non-empty; the
// UID slot is checked on its text alone.
Json CardToJson(const CardStore& store, CardRef c) {
  const CardRecord& rec = store.Card(c);
  Json fields = Json::object();
  for (int slot = 0; slot < kLabelledSlots; ++slot) {
    const std::string_view text = store.Text(c, slot);
    if (rec.len[slot] > 0 && !text.empty()) fields[std::string(SlotLabel(slot))] = text;
  }
  if (const std::string_view uid = store.Text(c, kUidSlot); !uid.empty()) fields[std::string(kUidKey)] = uid;
  return {{"mode", rec.mode.Get()}, {"flags", rec.flags.Get()}, {"fields", std::move(fields)}};
}

// A JSON string as dump() prints it (UTF-8 kept, controls escaped). Text
// that is not UTF-8 goes through the library, which replaces what it cannot read.
void AppendJsonString(std::string& out, std::string_view text) {
  // The hand-written path below runs only for valid UTF-8; other text takes the library's
  // replacing path.
  if (!IsUtf8(text)) {
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only bytes below 0x20, the quote and the backslash need escaping; bytes from 0x80 up stay as
    // UTF-8. Runs of plain bytes are copied with one append.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char escaped[7];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      }
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

// A card as WriteNested(CardToJson(card), 2) prints it, without making the
// document: dump writes a card at a time, and most of its time went there.
void AppendCardJson(std::string& out, const CardStore& store, CardRef c) {
  const CardRecord& rec = store.Card(c);
  // A card sits two levels deep, so its braces get 4 spaces, its keys 6 and its fields 8, as
  // dump(2) would indent them.
  out += "{\n      \"mode\": ";
  out += std::to_string(rec.mode.Get());
  out += ",\n      \"flags\": ";
  out += std::to_string(rec.flags.Get());
  out += ",\n      \"fields\": {";
  bool any = false;
  auto field = [&](std::string_view key, std::string_view text) {
    out += any ? ",\n        \"" : "\n        \"";
    any = true;
    out += key;
    out += "\": ";
    AppendJsonString(out, text);
  };
  for (int slot = 0; slot < kLabelledSlots; ++slot) {
    const std::string_view text = store.Text(c, slot);
    if (rec.len[slot] > 0 && !text.empty()) field(SlotLabel(slot), text);
  }
  if (const std::string_view uid = store.Text(c, kUidSlot); !uid.empty()) field(kUidKey, uid);
  // An empty fields object prints as "{}", the way dump prints one.
  out += any ? "\n      }\n    }" : "}\n    }";
}

// `value` as dump(2) prints it inside a document, `depth` levels in: every
// line after the first indented by two spaces a level. (A JSON text holds
// no line break of its own, so each one is the printer's.)
void WriteNested(std::ostream& out, const Json& value, int depth) {
  // With depth 1, "{\n  \"a\": 1\n}" becomes "{\n    \"a\": 1\n  }".
  const std::string text = JsonText(value);
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    out.write(text.data() + start, static_cast<std::streamsize>(nl + 1 - start));
    out << indent;
    start = nl + 1;
  }
  out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

}  // namespace

// The replace handler makes invalid UTF-8 come out replaced instead of throwing.
std::string JsonText(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

Json BookToJson(Book& book, std::string_view tag) {
  Json j = Json::object();
  j["tag"] = std::string(tag);
  j["settings"] = SettingsToJson(book.settings);
  Json cards = Json::array();
  const CardStore& store = book.store;
  for (CardRef c : store.List()) cards.push_back(CardToJson(store, c));
  j["cards"] = std::move(cards);
  return j;
}

void WriteBookJson(Book& book, std::string_view tag, std::ostream& out) {
  // The document BookToJson(...).dump(2) prints, a card at a time.
  out << "{\n  \"tag\": ";
  WriteNested(out, Json(std::string(tag)), 1);
  out << ",\n  \"settings\": ";
  WriteNested(out, SettingsToJson(book.settings), 1);
  out << ",\n  \"cards\": ";
  const CardStore& store = book.store;
  // An empty store prints "[]", as dump does for an empty array.
  if (store.First() == kNoCard) {
    out << "[]\n}";
    return;
  }
  out << "[";
  std::string text;
  const std::vector<CardRef>& list = store.List();
  for (std::size_t i = 0; i < list.size(); ++i) {
    store.PrefetchAhead(list, i);
    const CardRef c = list[i];
    text.clear();
    // Only the card equal to store.First() is written without a leading comma.
    text += c == store.First() ? "\n    " : ",\n    ";
    AppendCardJson(text, store, c);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  out << "\n  ]\n}";
}

// Returns true only when no problem at all was found; per-card faults also give false, even though
// the other cards are stored.
bool BookFromJson(Book& book, const nlohmann::json& json, std::string& error) {
  error.clear();
  if (!json.is_object()) {
    error = "the JSON must be an object with \"settings\" and \"cards\"\n";
    return false;
  }
  // The reset comes before any validation, so a failing call leaves an empty or partly rebuilt
  // book.
  book.store.Clear();
  book.settings = BookSettings{};
  if (auto s = json.find("settings"); s != json.end()) {
    if (!s->is_object()) {
      error = "\"settings\" must be an object\n";
      return false;
    }
    BuildVisitor v(*s, error);
    VisitBaseHeader(v, book.settings, "V001");
    VisitExtension(v, book.settings);
  }
  const auto cards = json.find("cards");
  // A settings problem and a wrong "cards" type are both collected before the early return.
  if (cards != json.end() && !cards->is_array()) error += "\"cards\" must be a list\n";
  if (!error.empty()) return false;
  // Without "cards" the book has settings and no cards, and the call succeeds.
  if (cards == json.end()) return true;

  CardStore& store = book.store;
  // A fault repeated in many cards is named for the first few and counted.
  std::map<std::string, int> faults;
  auto fail = [&](int number, const std::string& fault) {
    // Faults are counted by their exact text, so "unknown field" faults with different labels
    // count apart. Five cards with the same fault give three numbered lines and "... and 2 more
    // cards" at the end.
    if (++faults[fault] <= 3) error += "card " + std::to_string(number) + ": " + fault + "\n";
  };
  const std::string full = "the book is too large for the card memory; cards from here on were not read";
  int number = 0;
  for (const auto& card : *cards) {
    ++number;
    const auto fields = card.is_object() ? card.find("fields") : card.end();
    if (!card.is_object() || fields == card.end() || !fields->is_object()) {
      fail(number, "needs an object \"fields\"");
      continue;
    }
    // kNoCard means the card memory is full; reading stops, and later cards are neither read nor
    // reported.
    const CardRef c = store.NewCard();
    if (c == kNoCard) {
      fail(number, full);
      break;
    }
    bool stored = true;
    // Unknown labels and non-string values are reported, but the card is still kept; a failed
    // SetText counts as running out of memory.
    for (const auto& [label, value] : fields->items()) {
      const int slot = label == kUidKey ? kUidSlot : SlotByLabel(label);
      if (slot < 0) fail(number, "unknown field \"" + label + "\"");
      else if (!value.is_string()) fail(number, "field \"" + label + "\" must be a text");
      else stored = store.SetText(c, slot, value.get<std::string>()) && stored;
    }
    // Every stored card gets a first name; one that lacks it gets a single space.
    if (store.Card(c).len[kFirstName] <= 0) stored = store.SetText(c, kFirstName, " ") && stored;
    for (const char* key : {"mode", "flags"}) {
      const auto v = card.find(key);
      if (v == card.end()) continue;
      // The range -32768 to 65535 covers both a signed mode and unsigned flags; a mode of 65535 is
      // stored as -1 after the cast.
      if (!v->is_number_integer() || v->get<long long>() < -32768 || v->get<long long>() > 65535) {
        fail(number, "\"" + std::string(key) + "\" must be a 16-bit number");
        continue;
      }
      const long long n = v->get<long long>();
      if (key[0] == 'm') {
        store.Card(c).mode = static_cast<std::int16_t>(n);
      } else if ((n & ~(kFlagDeleted | kFlagHidden | kFlagWritten)) != 0 || n < 0) {
        // A bit that means nothing must not decide whether a card is kept.
        fail(number, "\"flags\" " + std::to_string(n) + " holds bits that mean nothing (0 is a card, 1 a deleted card)");
      } else {
        store.Card(c).flags = static_cast<std::uint16_t>(n);
      }
    }
    // The default of 1 applies only when the key is absent; a present but rejected mode keeps the
    // value NewCard gave.
    if (card.find("mode") == card.end()) store.Card(c).mode = 1;
    // The card key comes from the counter in the settings, which were read from the JSON before
    // any card.
    if (store.Card(c).len[kCardKey] <= 0) stored = MakeCardKey(store, c, book.settings.card_key_counter) && stored;
    // A card whose texts did not all fit is not inserted, and reading stops.
    if (!stored) {
      fail(number, full);
      break;
    }
    store.InsertPlain(c);
  }
  // Each fault seen more than three times gets one summary line here.
  for (const auto& [fault, count] : faults)
    if (count > 3) error += "... and " + std::to_string(count - 3) + " more cards: " + fault + "\n";
  return error.empty();
}

}  // namespace vantry
