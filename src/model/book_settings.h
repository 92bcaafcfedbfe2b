// Every setting stored in a book file's header: one instance, the open book's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/column_config.h"

namespace vantry {

// The items a card on the sheet can show, in table order.
enum DisplayItemIndex : int {
  kShowBirthday = 0, kShowFlags, kShowHomeAddress, kShowHomePhone, kShowCell,
  kShowIdNumber, kShowWorkAddress, kShowWorkPhone, kShowNote, kShowFax,
};
constexpr int kDisplayItemCount = 10;

struct DisplayItem {
  std::int16_t shown;
  std::int16_t weight;
};

// Settings of a modem dialer this program does not offer: carried unchanged,
// except that dialing is switched off after every load.
struct DialerBlock {
  std::array<char, 35> modem_init{};
  std::array<char, 35> dial_prefix{};
  std::array<char, 35> dial_suffix{};
  std::array<char, 35> modem_escape{};
  std::array<char, 35> modem_hang_up{};
  std::array<std::uint8_t, 35> carried23{};
  std::uint16_t port_speed = 9600;
  std::array<char, 5> port_name{};
  std::array<char, 10> local_area_code{};
  std::array<std::uint8_t, 5> carried24{};
  std::int16_t enable_dialing = 0;

  DialerBlock();
};

// Fixed, zero-terminated fields hold Windows-1252 in every book form: they
// are a few bytes long (a separator, a dialling prefix), UTF-8 would not fit
// what they hold now, and their bytes go back to the file as they came.
// The field's bytes up to its zero, and the way to set them (cut to fit).
std::string_view FixedText(std::span<const char> field);
void SetFixedText(std::span<char> field, std::string_view bytes);
// The field's text as UTF-8, and the way to set it from UTF-8: false (and
// the field unchanged) when the text has a character Windows-1252 lacks or
// does not fit.
std::string FixedValue(std::span<const char> field);
bool SetFixedValue(std::span<char> field, std::string_view text);

struct BookSettings {
  // Base header.
  std::array<std::string, 6> carried1;
  std::array<std::string, 6> carried2;
  std::array<std::string, 2> carried3;
  std::string carried4;
  std::string carried5;
  std::array<std::uint8_t, 260> carried6{};
  std::uint16_t carried7 = 0;
  std::uint16_t carried8 = 0;
  std::uint16_t carried9 = 1;
  std::string carried10 = "Arial";
  std::array<DisplayItem, kDisplayItemCount> display{{
      {0, 1}, {0, 10}, {1, 4}, {1, 1}, {0, 1}, {0, 0}, {0, 4}, {0, 1}, {0, 1}, {0, 1}}};
  std::uint16_t carried11 = 0;
  std::string carried12 = "0.0\"";
  std::uint16_t carried13 = 1;
  std::uint16_t carried14 = 1;
  std::uint16_t carried15 = 1;
  std::array<std::uint8_t, 40> carried16{};
  std::string carried17 = "11";
  std::array<std::uint8_t, 20> carried18{};
  DialerBlock dialer;
  ColumnConfig import_config;
  ColumnConfig export_config;
  std::int16_t entry_mode = 1;  // nonzero: new cards use the USA layout
  std::int16_t find_type = 1;   // 1 Basic find dialog, 0 Complete
  std::array<char, 25> long_distance_prefix{'1'};
  std::array<char, 25> international_prefix{'0', '1', '1'};
  std::array<std::uint8_t, 2232> carried19{};
  std::array<std::uint8_t, 4> carried20{};
  std::array<std::uint8_t, 4> carried21{};
  std::array<std::uint8_t, 4> carried22{};
  std::int16_t email_shown = 0;

  // Extension of the program's own files: the HTML export options.
  std::uint16_t carried25 = 0;
  std::uint16_t carried26 = 0;
  std::uint16_t carried27 = 0;
  std::uint16_t carried28 = 1;
  std::uint16_t row_title_frame = 0;
  std::uint16_t row_show_email = 1;
  std::uint16_t row_show_work = 1;
  std::uint16_t row_show_cell = 1;
  std::uint16_t row_show_home = 0;
  std::uint16_t row_show_fax = 0;
  std::string row_header_body;
  std::string row_index_body;
  std::string row_record_body;
  std::uint16_t row_all_records = 1;
  std::uint16_t row_index_only = 0;
  std::string row_title;
  std::uint16_t col_title_frame = 1;
  std::uint16_t col_all_records = 1;
  std::uint16_t col_index_only = 0;
  std::string col_title;
  std::string col_header_body;
  std::string col_index_body;
  std::string col_record_body;
  std::string col_header_text;
  std::uint16_t simple_show_email = 1;
  std::uint16_t simple_show_work = 1;
  std::uint16_t simple_show_cell = 0;
  std::uint16_t simple_show_home = 0;
  std::uint16_t simple_show_fax = 0;
  std::uint16_t simple_all_records = 1;
  std::uint16_t simple_index_only = 0;
  std::string simple_title;
  std::string simple_index_body;
  std::string simple_record_body;
  std::uint16_t card_key_counter = 0;
  std::string index_file_name;

  BookSettings();

  // Dialog used for adding cards, and the dialog opened by Find.
  std::string_view AddTemplate() const { return entry_mode ? "HOT2" : "HOT3"; }
  std::string_view FindTemplate() const { return find_type ? "FIND_STRING_SIMP" : "FIND_STRING"; }
};

inline constexpr std::string_view kDefaultHeaderBody = "<body bgcolor=#33FFCC>";
inline constexpr std::string_view kDefaultIndexBody = "<body bgcolor=#FFCCFF>";
inline constexpr std::string_view kDefaultRecordBody = "<body bgcolor=#FFFFCC>";

// Shows home address and home phone only; the ID number item, the e-mail flag
// and the layout weights keep their values.
void SetDisplayDefaults(BookSettings& settings);
// The settings reset of a new book: the carried texts of the first three rows,
// the display defaults and the HTML options.
void ResetBookSettings(BookSettings& settings);

}  // namespace vantry
