/*
 * Holds the label tables and the operations on an import or export column mapping. A label indexes
 * kFieldTable when it is 0 to 24, and kAddressLabels (minus 25) when it is 25 to 30. LabelText,
 * BuildSlotMap and EncodeLabel all choose the table by that range. The pool holds labels not
 * placed in any column. ClearAllFields, SetAllFields and Relabel move labels between the pool and
 * the columns, skipping the pool entries of rows 13 to 17. EncodeLabel and DecodeLabel translate
 * labels to and from header codes.
 */
#include "model/column_config.h"

namespace vantry {

// The row index is the label; the slot is what BuildSlotMap and EncodeLabel give for it. Row order
// differs from slot order, for example Last_Name is row 0 with slot 6.
const std::array<FieldTableRow, kFieldTableRows> kFieldTable = {{
    {"Last_Name", 6},   {"First_Name", 7}, {"Title", 18},      {"I. D.", 19},     {"Home_Phone", 8},
    {"Work_Phone", 9},  {"FAX", 10},       {"Cell_Phone", 11}, {"Address1", 0},   {"Address2", 1},
    {"City", 2},        {"State", 12},     {"Zip", 13},        {"Work_Adr1", 3},  {"Work_Adr2", 4},
    {"Work_City", 5},   {"Work_State", 14}, {"Work_Zip", 15},  {"Birth_Day", 20}, {"Entry_Date", 21},
    {"Flags", 16},      {"Note", 17},      {"E_Mail", 24},     {"URL", 22},       {"Dummy2", 23},
}};

// Entry i is label 25 + i. Home_Adr3 replaces City (row 10) and keeps City's slot 2. The
// <NOT_USED> entries have slot -1. The two not-used texts differ by a blank, so LabelByText can
// tell them apart.
const std::array<AddressLabelRow, 6> kAddressLabels = {{
    {10, "Home_Adr3", 2},
    {11, "Home_Adr4", 12},
    {12, "<NOT_USED>", -1},
    {15, "Work_Adr3", 5},
    {16, "Work_Adr4", 14},
    {17, "<NOT_USED >", -1},
}};

// kNoLabel and any other value outside 0 to 30 give an empty view.
std::string_view LabelText(Label label) {
  if (label >= 0 && label < kFieldTableRows) return kFieldTable[static_cast<std::size_t>(label)].label;
  if (label >= kFirstAddressLabel && label < kLabelCount)
    return kAddressLabels[static_cast<std::size_t>(label - kFirstAddressLabel)].international;
  return {};
}

Label LabelByText(std::string_view text) {
  for (Label l = 0; l < kLabelCount; ++l)
    if (LabelText(l) == text) return l;
  return kNoLabel;
}

// Every pool entry, the hidden rows included, starts as its own row's label; the slot map stays -1
// until BuildSlotMap runs.
ColumnConfig::ColumnConfig() {
  columns.fill(kNoLabel);
  for (int i = 0; i < kFieldTableRows; ++i) pool[static_cast<std::size_t>(i)] = static_cast<Label>(i);
  slot_map.fill(-1);
}

// For example, a column holding Home_Adr3 (label 25) gets slot 2, one holding <NOT_USED> gets -1,
// and kNoLabel gets -1.
void BuildSlotMap(ColumnConfig& config) {
  for (int c = 0; c < kColumnCount; ++c) {
    const Label label = config.columns[static_cast<std::size_t>(c)];
    std::int16_t slot = -1;
    if (label >= 0 && label < kFieldTableRows) slot = static_cast<std::int16_t>(kFieldTable[static_cast<std::size_t>(label)].slot);
    else if (label >= kFirstAddressLabel && label < kLabelCount)
      slot = static_cast<std::int16_t>(kAddressLabels[static_cast<std::size_t>(label - kFirstAddressLabel)].slot);
    config.slot_map[static_cast<std::size_t>(c)] = slot;
  }
}

void ClearAllFields(ColumnConfig& config) {
  for (int r = 0; r < kFieldTableRows; ++r)
    if (!IsHiddenFieldRow(r)) config.pool[static_cast<std::size_t>(r)] = static_cast<Label>(r);
  config.columns.fill(kNoLabel);
}

// Columns 25 to 49 stay skipped, and the hidden rows' pool entries keep their labels.
void SetAllFields(ColumnConfig& config) {
  config.columns.fill(kNoLabel);
  for (int r = 0; r < kFieldTableRows; ++r) {
    if (IsHiddenFieldRow(r)) continue;
    config.pool[static_cast<std::size_t>(r)] = kNoLabel;
    config.columns[static_cast<std::size_t>(r)] = static_cast<Label>(r);
  }
}

// For each of the six pairs, every matching column changes, but only the first matching visible
// pool entry does, because of the break. The pairs for Work_City, Work_State and Work_Zip (labels
// 15 to 17) change in columns only, since pool entries 13 to 17 are skipped.
void Relabel(ColumnConfig& config, bool to_usa) {
  if ((config.usa != 0) == to_usa) return;
  for (std::size_t row = 0; row < kAddressLabels.size(); ++row) {
    const Label usa = kAddressLabels[row].usa;
    const Label international = static_cast<Label>(kFirstAddressLabel + static_cast<int>(row));
    const Label from = to_usa ? international : usa;
    const Label to = to_usa ? usa : international;
    for (Label& column : config.columns)
      if (column == from) column = to;
    for (int r = 0; r < kFieldTableRows; ++r) {
      if (IsHiddenFieldRow(r) || config.pool[static_cast<std::size_t>(r)] != from) continue;
      config.pool[static_cast<std::size_t>(r)] = to;
      break;
    }
  }
  config.usa = to_usa ? 1 : 0;
}

// Examples: Last_Name (0) gives 6, Home_Adr3 (25) gives 102, label 27 gives 99, and label 30 gives
// 100.
std::int16_t EncodeLabel(Label label) {
  if (label >= 0 && label < kFieldTableRows) return static_cast<std::int16_t>(kFieldTable[static_cast<std::size_t>(label)].slot);
  if (label >= kFirstAddressLabel && label < kLabelCount) {
    const int slot = kAddressLabels[static_cast<std::size_t>(label - kFirstAddressLabel)].slot;
    if (slot >= 0) return static_cast<std::int16_t>(100 + slot);
    return label == kFirstAddressLabel + 2 ? 99 : 100;
  }
  return -1;
}

// Field-table slots are searched before address codes. For example, with field_rows 22 the code 24
// (E_Mail's slot) finds no row, matches no address code, and yields nullopt. The code 102 yields
// label 25.
std::optional<Label> DecodeLabel(std::int16_t code, int field_rows) {
  if (code == -1) return kNoLabel;
  if (field_rows > kFieldTableRows) field_rows = kFieldTableRows;
  for (int row = 0; row < field_rows; ++row)
    if (kFieldTable[static_cast<std::size_t>(row)].slot == code) return static_cast<Label>(row);
  for (Label l = kFirstAddressLabel; l < kLabelCount; ++l)
    if (EncodeLabel(l) == code) return l;
  return std::nullopt;
}

}  // namespace vantry
