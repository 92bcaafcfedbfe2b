// Every field of a book file's header, in file order, for the reader, the
// writer and the JSON form of the settings alike.
//
// A visitor provides:
//   Text(name, index, std::string&, capacity)   length-prefixed text (index -1: single field)
//   U16(name, std::uint16_t&), I16(name, std::int16_t&)
//   Bytes(name, std::span<std::uint8_t>)         fixed bytes carried as they are
//   Fixed(name, std::span<char>)                 zero-terminated text in a fixed field
//   Display(index, DisplayItem&)                 shown flag and layout weight
//   ColumnLists(ColumnConfig& import, ColumnConfig& export, int pool_count)
#pragma once

#include <string_view>

#include "model/book_settings.h"

namespace vantry {

// Whether a file with `tag` has the fields added in version `from`. Tags
// compare as bytes, so "V001" has them all.
inline bool TagHas(std::string_view tag, std::string_view from) { return tag >= from; }

// Files from "1.16" on have 25 pool entries, earlier ones 22; the program's own tags compare above
// every number because "V" sorts after "1", so "V001" gets 25 and "1.15" gets 22.
inline int PoolCount(std::string_view tag) { return TagHas(tag, "1.16") ? 25 : 22; }

// Visits one import or export configuration as five fields in a fixed order; each name joins the
// prefix and the field, so prefix Import gives ImportTab.
template <class V>
void VisitConfigFields(V& v, std::string_view prefix, ColumnConfig& c) {
  const std::string p(prefix);
  v.I16(p + "Tab", c.tab);
  v.I16(p + "Comma", c.comma);
  v.I16(p + "Quoted", c.quoted);
  v.Fixed(p + "Separator", std::span<char>(c.separator));
  v.I16(p + "USA", c.usa);
}

// The dialer block as one run of fields, reached from the base header for tags "1.12" and later;
// the order here is the order of its bytes in the file.
template <class V>
void VisitDialer(V& v, DialerBlock& d) {
  v.Fixed("ModemInit", std::span<char>(d.modem_init));
  v.Fixed("DialPrefix", std::span<char>(d.dial_prefix));
  v.Fixed("DialSuffix", std::span<char>(d.dial_suffix));
  v.Fixed("ModemEscape", std::span<char>(d.modem_escape));
  v.Fixed("ModemHangUp", std::span<char>(d.modem_hang_up));
  v.Bytes("CarriedField23", std::span<std::uint8_t>(d.carried23));
  v.U16("PortSpeed", d.port_speed);
  v.Fixed("PortName", std::span<char>(d.port_name));
  v.Fixed("LocalAreaCode", std::span<char>(d.local_area_code));
  v.Bytes("CarriedField24", std::span<std::uint8_t>(d.carried24));
  v.I16("EnableDialing", d.enable_dialing);
}

// The base header, as far as `tag`'s version has it.
template <class V>
void VisitBaseHeader(V& v, BookSettings& s, std::string_view tag) {
  // Each repeated text is visited with its index, 0 to 5 here, where a single field gets -1; the
  // number after the value is its capacity in characters.
  for (int i = 0; i < 6; ++i) v.Text("CarriedField1", i, s.carried1[static_cast<std::size_t>(i)], 49);
  for (int i = 0; i < 6; ++i) v.Text("CarriedField2", i, s.carried2[static_cast<std::size_t>(i)], 49);
  for (int i = 0; i < 2; ++i) v.Text("CarriedField3", i, s.carried3[static_cast<std::size_t>(i)], 99);
  v.Text("CarriedField4", -1, s.carried4, 93);
  v.Text("CarriedField5", -1, s.carried5, 49);
  v.Bytes("CarriedField6", std::span<std::uint8_t>(s.carried6));
  // Plain 16-bit words, read and written little-endian by the byte helpers.
  v.U16("CarriedField7", s.carried7);
  v.U16("CarriedField8", s.carried8);
  v.U16("CarriedField9", s.carried9);
  // Each later version appends fields at the end: a check returns as soon as the tag lacks the
  // next version, so a "1.05" file stops after CarriedField13, before CarriedField14.
  if (!TagHas(tag, "1.01")) return;
  v.Text("CarriedField10", -1, s.carried10, 31);
  if (!TagHas(tag, "1.02")) return;
  // Display items 0 to 7 arrive with "1.02"; items 8 and 9 follow with "1.07" and "1.14".
  for (int i = 0; i < 8; ++i) v.Display(i, s.display[static_cast<std::size_t>(i)]);
  if (!TagHas(tag, "1.03")) return;
  v.U16("CarriedField11", s.carried11);
  if (!TagHas(tag, "1.04")) return;
  v.Text("CarriedField12", -1, s.carried12, 9);
  if (!TagHas(tag, "1.05")) return;
  v.U16("CarriedField13", s.carried13);
  if (!TagHas(tag, "1.06")) return;
  v.U16("CarriedField14", s.carried14);
  if (!TagHas(tag, "1.07")) return;
  v.Display(8, s.display[8]);
  if (!TagHas(tag, "1.08")) return;
  v.U16("CarriedField15", s.carried15);
  if (!TagHas(tag, "1.09")) return;
  v.Bytes("CarriedField16", std::span<std::uint8_t>(s.carried16));
  // No check names "1.11" or "1.16": those versions add no header field, "1.16" changing only the
  // pool count.
  if (!TagHas(tag, "1.10")) return;
  v.Text("CarriedField17", -1, s.carried17, 3);
  v.Bytes("CarriedField18", std::span<std::uint8_t>(s.carried18));
  if (!TagHas(tag, "1.12")) return;
  VisitDialer(v, s.dialer);
  if (!TagHas(tag, "1.13")) return;
  // The column lists come before both configurations, and their length depends on the tag through
  // PoolCount.
  v.ColumnLists(s.import_config, s.export_config, PoolCount(tag));
  VisitConfigFields(v, "Import", s.import_config);
  VisitConfigFields(v, "Export", s.export_config);
  if (!TagHas(tag, "1.14")) return;
  v.Display(9, s.display[9]);
  if (!TagHas(tag, "1.15")) return;
  v.I16("EntryMode", s.entry_mode);
  v.I16("FindType", s.find_type);
  if (!TagHas(tag, "1.17")) return;
  v.Fixed("LongDistancePrefix", std::span<char>(s.long_distance_prefix));
  v.Fixed("InternationalPrefix", std::span<char>(s.international_prefix));
  if (!TagHas(tag, "1.18")) return;
  v.Bytes("CarriedField19", std::span<std::uint8_t>(s.carried19));
  v.Bytes("CarriedField20", std::span<std::uint8_t>(s.carried20));
  v.Bytes("CarriedField21", std::span<std::uint8_t>(s.carried21));
  v.Bytes("CarriedField22", std::span<std::uint8_t>(s.carried22));
  if (!TagHas(tag, "1.19")) return;
  // The last field of the base header; the program's own tags pass every check and so hold every
  // field.
  v.I16("EmailShown", s.email_shown);
}

// The extension of the program's own "V001" files.
template <class V>
void VisitExtension(V& v, BookSettings& s) {
  // The loader visits this only for "V001" and "V002" files, straight after the full base header.
  v.U16("CarriedField25", s.carried25);
  v.U16("CarriedField26", s.carried26);
  v.U16("CarriedField27", s.carried27);
  v.U16("CarriedField28", s.carried28);
  v.U16("RowTitleFrame", s.row_title_frame);
  v.U16("RowShowEmail", s.row_show_email);
  v.U16("RowShowWork", s.row_show_work);
  v.U16("RowShowCell", s.row_show_cell);
  v.U16("RowShowHome", s.row_show_home);
  v.U16("RowShowFax", s.row_show_fax);
  // The row, column and simple texts each take up to 255 characters.
  v.Text("RowHeaderBody", -1, s.row_header_body, 255);
  v.Text("RowIndexBody", -1, s.row_index_body, 255);
  v.Text("RowRecordBody", -1, s.row_record_body, 255);
  v.U16("RowAllRecords", s.row_all_records);
  v.U16("RowIndexOnly", s.row_index_only);
  v.Text("RowTitle", -1, s.row_title, 255);
  v.U16("ColTitleFrame", s.col_title_frame);
  v.U16("ColAllRecords", s.col_all_records);
  v.U16("ColIndexOnly", s.col_index_only);
  v.Text("ColTitle", -1, s.col_title, 255);
  v.Text("ColHeaderBody", -1, s.col_header_body, 255);
  v.Text("ColIndexBody", -1, s.col_index_body, 255);
  v.Text("ColRecordBody", -1, s.col_record_body, 255);
  v.Text("ColHeaderText", -1, s.col_header_text, 255);
  v.U16("SimpleShowEmail", s.simple_show_email);
  v.U16("SimpleShowWork", s.simple_show_work);
  v.U16("SimpleShowCell", s.simple_show_cell);
  v.U16("SimpleShowHome", s.simple_show_home);
  v.U16("SimpleShowFax", s.simple_show_fax);
  v.U16("SimpleAllRecords", s.simple_all_records);
  v.U16("SimpleIndexOnly", s.simple_index_only);
  v.Text("SimpleTitle", -1, s.simple_title, 255);
  v.Text("SimpleIndexBody", -1, s.simple_index_body, 255);
  v.Text("SimpleRecordBody", -1, s.simple_record_body, 255);
  // The loader numbers cards read without a key from this counter.
  v.U16("CardKeyCounter", s.card_key_counter);
  // Last field of the extension; the loader reads the card layout words right after it.
  v.Text("IndexFileName", -1, s.index_file_name, 19);
}

}  // namespace vantry
