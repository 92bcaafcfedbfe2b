// Builds book files byte by byte for tests, independently of the program's writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantry::testing {

class BookBytes {
 public:
  BookBytes& Raw(std::string_view bytes) { s_.append(bytes); return *this; }
  BookBytes& U16(int v) {
    s_ += static_cast<char>(v & 0xFF);
    s_ += static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  BookBytes& Text(std::string_view t) { return U16(static_cast<int>(t.size())).Raw(t); }
  BookBytes& Zeros(std::size_t n) { s_.append(n, '\0'); return *this; }
  // A text in a fixed field of `n` bytes, zero-filled.
  BookBytes& Fixed(std::string_view t, std::size_t n) {
    std::string f(t.substr(0, n));
    f.resize(n, '\0');
    return Raw(f);
  }
  const std::string& str() const { return s_; }
  std::size_t size() const { return s_.size(); }

 private:
  std::string s_;
};

// Distinctive header values, so tests can tell read fields from untouched ones.
struct HeaderValues {
  std::string carried10 = "Tahoma";
  int display_shown = 1;  // every display entry the version has: shown flag
  int display_weight = 3;
  std::string carried12 = "1.5\"";
  int enable_dialing = 1;
  int import_first_column = 102;  // Home_Adr3
  int import_pool_first = 99;     // "<NOT_USED>"
  int export_first_column = 24;   // E_Mail: only found when 25 pool codes are read
  int entry_mode = 0;
  int find_type = 0;
  std::string long_distance = "9";
  int email_shown = 1;
  // Extension ("V001" only).
  std::string row_title = "Our Row Title";
  int card_key_counter = 41;
};

// The base header (and for "V001" the extension) as `tag`'s version has it.
inline void AppendHeader(BookBytes& b, const std::string& tag, const HeaderValues& v) {
  auto has = [&](const char* from) { return tag >= from; };
  b.Raw(tag);
  for (int i = 0; i < 6; ++i) b.Text("c1");
  for (int i = 0; i < 6; ++i) b.Text("c2");
  for (int i = 0; i < 2; ++i) b.Text("c3");
  b.Text("c4").Text("c5").Zeros(260).U16(7).U16(8).U16(9);
  if (has("1.01")) b.Text(v.carried10);
  if (has("1.02"))
    for (int i = 0; i < 8; ++i) b.U16(v.display_shown).U16(v.display_weight);
  if (has("1.03")) b.U16(11);
  if (has("1.04")) b.Text(v.carried12);
  if (has("1.05")) b.U16(13);
  if (has("1.06")) b.U16(14);
  if (has("1.07")) b.U16(v.display_shown).U16(v.display_weight);
  if (has("1.08")) b.U16(15);
  if (has("1.09")) b.Zeros(40);
  if (has("1.10")) b.Text("12").Zeros(20);
  if (has("1.12")) {
    b.Fixed("ATZ9", 35).Fixed("ATDP", 35).Zeros(35).Fixed("+++", 35).Fixed("ATH0", 35).Zeros(35);
    b.U16(2400).Fixed("COM1", 5).Fixed("555", 10).Fixed("HOME", 5).U16(v.enable_dialing);
  }
  if (has("1.13")) {
    const int pool = has("1.16") ? 25 : 22;
    b.U16(v.import_first_column);
    for (int i = 1; i < 50; ++i) b.U16(0xFFFF);
    b.U16(v.import_pool_first);
    for (int i = 1; i < pool; ++i) b.U16(0xFFFF);
    b.U16(v.export_first_column);
    for (int i = 1; i < 50; ++i) b.U16(0xFFFF);
    for (int i = 0; i < pool; ++i) b.U16(0xFFFF);
    b.U16(0).U16(1).U16(0).Fixed(",", 3).U16(0);  // import: commas, International
    b.U16(0).U16(0).U16(1).Fixed("\"\"", 3).U16(1);  // export: quoted, USA
  }
  if (has("1.14")) b.U16(v.display_shown).U16(v.display_weight);
  if (has("1.15")) b.U16(v.entry_mode).U16(v.find_type);
  if (has("1.17")) b.Fixed(v.long_distance, 25).Fixed("00", 25);
  if (has("1.18")) b.Zeros(2232).Zeros(12);
  if (has("1.19")) b.U16(v.email_shown);
  if (tag == "V001") {
    b.U16(0).U16(0).U16(0).U16(1).U16(1).U16(0).U16(0).U16(0).U16(1).U16(1);
    b.Text("<body h>").Text("<body i>").Text("<body r>").U16(0).U16(1).Text(v.row_title);
    b.U16(0).U16(0).U16(1).Text("Cols").Text("<ch>").Text("<ci>").Text("<cr>").Text("hdr");
    b.U16(0).U16(0).U16(1).U16(1).U16(1).U16(0).U16(1).Text("Simple").Text("<si>").Text("<sr>");
    b.U16(v.card_key_counter).Text("index.htm");
  }
}

// One card: a record image of `record_size` bytes with the lengths of the
// first `slot_count` slots and `mode` at `mode_offset`, then the texts.
inline void AppendCard(BookBytes& b, const std::map<int, std::string>& texts, int mode = 1,
                       int record_size = 182, int slot_count = 27, int mode_offset = 180) {
  std::string image(static_cast<std::size_t>(record_size), '\0');
  for (const auto& [slot, text] : texts) {
    if (slot >= slot_count) continue;
    image[static_cast<std::size_t>(2 * slot)] = static_cast<char>(text.size() & 0xFF);
    image[static_cast<std::size_t>(2 * slot + 1)] = static_cast<char>(text.size() >> 8);
  }
  image[60] = '\x5A';                             // junk in a text reference: ignored
  if (record_size > 179) image[178] = '\x02';  // a stored flag word: ignored
  image[static_cast<std::size_t>(mode_offset)] = static_cast<char>(mode & 0xFF);
  image[static_cast<std::size_t>(mode_offset + 1)] = static_cast<char>((mode >> 8) & 0xFF);
  b.Raw(image);
  for (const auto& [slot, text] : texts)
    if (slot < slot_count) b.Raw(text);
}

}  // namespace vantry::testing
