// The import and export column mapping: which card field sits in each column
// of a delimited text file, and the coded form it takes in a book's header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantry {

constexpr int kFieldTableRows = 25;
constexpr int kColumnCount = 50;

// A label is one of the fixed label texts: 0-24 are the field-table rows
// (Last_Name ... Dummy2), 25-30 the International address labels
// (Home_Adr3, Home_Adr4, "<NOT_USED>", Work_Adr3, Work_Adr4, "<NOT_USED >").
using Label = std::int8_t;
constexpr Label kNoLabel = -1;
constexpr Label kFirstAddressLabel = 25;
constexpr int kLabelCount = 31;

struct FieldTableRow {
  std::string_view label;
  int slot;
};
extern const std::array<FieldTableRow, kFieldTableRows> kFieldTable;

// Rows 13-17 (the work address) are never shown, placed or changed.
inline bool IsHiddenFieldRow(int row) { return row >= 13 && row <= 17; }

struct AddressLabelRow {
  Label usa;                 // field-table row of the USA label
  std::string_view international;
  int slot;                  // slot the International label stands for, or -1
};
extern const std::array<AddressLabelRow, 6> kAddressLabels;

std::string_view LabelText(Label label);
Label LabelByText(std::string_view text);  // kNoLabel when no label has this text

struct ColumnConfig {
  std::int16_t tab = 1;
  std::int16_t comma = 0;
  std::int16_t quoted = 0;
  std::array<char, 3> separator{};  // up to two characters and a zero
  std::int16_t usa = 1;
  std::array<Label, kColumnCount> columns;
  std::array<Label, kFieldTableRows> pool;
  std::array<std::int16_t, kColumnCount> slot_map;

  ColumnConfig();
};

// Fills the slot map from the column labels (-1 for a skipped or unknown column).
void BuildSlotMap(ColumnConfig& config);

// "Clear All": every visible pool entry takes its own row's label again and
// every column is skipped.
void ClearAllFields(ColumnConfig& config);
// "Set All": every visible field-table row i is placed in column i (rows 13-17
// stay hidden, so columns 14-18 are skipped); the pool's visible entries are used up.
void SetAllFields(ColumnConfig& config);

// Switches the labels between USA (City, State, Zip ...) and International
// addressing (Home_Adr3, Home_Adr4, "<NOT_USED>" ...): every column holding a
// label of the old form, and the first visible pool entry holding it, take
// the other form. Sets the USA flag; nothing happens when the configuration
// already is in that mode.
void Relabel(ColumnConfig& config, bool to_usa);

// Header codes: -1 none, a slot for a field-table label, 99 and 100 for the two
// not-used labels, 100 + slot for the other International labels.
std::int16_t EncodeLabel(Label label);
// The label for a code, looking up only the first `field_rows` field-table
// rows; nothing when the code matches no label (the entry then stays as it was).
std::optional<Label> DecodeLabel(std::int16_t code, int field_rows);

}  // namespace vantry
