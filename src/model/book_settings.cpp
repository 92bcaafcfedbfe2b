/*
 * Implements the fixed-size byte-field helpers, the dialer block defaults and the reset that gives
 * a new book its settings. FixedText and SetFixedText work on raw bytes. FixedValue and
 * SetFixedValue convert between UTF-8 and Windows-1252 and refuse a text rather than change it.
 * The BookSettings constructor calls ResetBookSettings, so a fresh object already holds the HTML
 * titles and body tags that its member initializers leave empty.
 */
#include "model/book_settings.h"

#include <algorithm>
#include <cstring>

#include "platform/ansi.h"

namespace vantry {

// A field with no zero byte is read in full.
std::string_view FixedText(std::span<const char> field) {
  const auto* zero = static_cast<const char*>(std::memchr(field.data(), 0, field.size()));
  return {field.data(), zero ? static_cast<std::size_t>(zero - field.data()) : field.size()};
}

// The whole field is zeroed first, and at most size minus 1 bytes are copied, so a zero always
// ends the text. For example, "COM12" in the 5-byte port_name keeps "COM1". A zero-length field is
// left untouched.
void SetFixedText(std::span<char> field, std::string_view text) {
  std::fill(field.begin(), field.end(), '\0');
  if (field.empty()) return;
  const std::size_t n = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), n);
}

std::string FixedValue(std::span<const char> field) { return Cp1252ToUtf8(FixedText(field)); }

// Refuses when the conversion replaced any character with '?', when the bytes exceed size minus 1
// (a 3-byte separator takes at most 2), or when they hold a zero that FixedText would cut at.
bool SetFixedValue(std::span<char> field, std::string_view text) {
  std::size_t replaced = 0;
  const std::string bytes = Utf8ToCp1252(text, '?', &replaced);
  if (replaced > 0 || field.empty() || bytes.size() > field.size() - 1 || bytes.find('\0') != std::string::npos)
    return false;
  SetFixedText(field, bytes);
  return true;
}

DialerBlock::DialerBlock() {
  SetFixedText(modem_init, "ATZ");
  SetFixedText(dial_prefix, "ATDT");
  SetFixedText(modem_escape, "+++");
  SetFixedText(modem_hang_up, "ATH0");
  SetFixedText(port_name, "COM2");
  // Four bytes go into a 5-byte array whose last byte stays zero from its initializer.
  std::memcpy(carried24.data(), "HOME", 4);
}

BookSettings::BookSettings() { ResetBookSettings(*this); }

void SetDisplayDefaults(BookSettings& settings) {
  for (int i : {kShowBirthday, kShowFlags, kShowCell, kShowWorkAddress, kShowWorkPhone, kShowNote, kShowFax})
    settings.display[static_cast<std::size_t>(i)].shown = 0;
  settings.display[kShowHomeAddress].shown = 1;
  settings.display[kShowHomePhone].shown = 1;
}

// Only the HTML flags set here are reset. row_title_frame, row_show_home, row_show_fax, the column
// header flags other than these, and simple_show_cell, home and fax keep the values they held.
void ResetBookSettings(BookSettings& s) {
  for (auto& t : s.carried1) t.clear();
  for (auto& t : s.carried2) t.clear();
  for (auto& t : s.carried3) t.clear();
  SetDisplayDefaults(s);

  s.row_title = "Row Name List";
  s.row_header_body = kDefaultHeaderBody;
  s.row_index_body = kDefaultIndexBody;
  s.row_record_body = kDefaultRecordBody;
  s.row_show_email = s.row_show_work = s.row_show_cell = s.row_all_records = 1;
  s.row_index_only = 0;
  s.col_title = "Column Name List";
  s.col_header_body = kDefaultHeaderBody;
  s.col_index_body = kDefaultIndexBody;
  s.col_record_body = kDefaultRecordBody;
  s.col_header_text = "You can put anything here, or disable it completely";
  s.col_title_frame = s.col_all_records = 1;
  s.col_index_only = 0;
  s.simple_title = "Name List Only";
  s.simple_index_body = kDefaultIndexBody;
  s.simple_record_body = kDefaultRecordBody;
  s.simple_show_email = s.simple_show_work = s.simple_all_records = 1;
  s.simple_index_only = 0;
}

}  // namespace vantry
