/*
 * Maps slots 0-24 to their field labels and back, and converts between a RecordImage and the
 * 182-byte little-endian record image. PackRecord writes lengths, flag word and mode word over a
 * zeroed buffer; UnpackRecord reads back only those.
 */
#include "store/card.h"

#include <bit>
#include <cstring>

namespace vantry {
namespace {

constexpr std::array<std::string_view, kLabelledSlots> kLabels = {
    "Address1",   "Address2",   "City",      "Work_Adr1", "Work_Adr2",  "Work_City", "Last_Name",
    "First_Name", "Home_Phone", "Work_Phone", "FAX",      "Cell_Phone", "State",     "Zip",
    "Work_State", "Work_Zip",   "Flags",     "Note",      "Title",      "I. D.",     "Birth_Day",
    "Entry_Date", "URL",        "Dummy2",    "E_Mail"};

// 27 lengths take 54 bytes, then 108 of text references and 16 of links: 54 + 108 + 16 = 178. Mode
// follows at 180, ending at 182.
constexpr std::size_t kFlagsOffset = 178;
constexpr std::size_t kModeOffset = 180;

}  // namespace

std::string_view SlotLabel(int slot) {
  // Slots 25, 26 and negatives get an empty view.
  return slot >= 0 && slot < kLabelledSlots ? kLabels[static_cast<std::size_t>(slot)] : std::string_view{};
}

int SlotByLabel(std::string_view label) {
  for (int i = 0; i < kLabelledSlots; ++i)
    if (kLabels[static_cast<std::size_t>(i)] == label) return i;
  // Matching is exact and case-sensitive.
  return -1;
}

void PackRecord(const RecordImage& image, unsigned char* out) {
  // Zeroing is what writes the references and links as zeros.
  std::memset(out, 0, kRecordImageSize);
  auto put16 = [out](std::size_t at, unsigned v) {
    out[at] = static_cast<unsigned char>(v & 0xFF);
    out[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
  };
  // The lengths lie first, little-endian, as a little-endian machine holds them.
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(out, image.len.data(), sizeof image.len);
  else
    for (int i = 0; i < kSlotCount; ++i)
      put16(static_cast<std::size_t>(2 * i), static_cast<std::uint16_t>(image.len[i]));
  put16(kFlagsOffset, image.flags);
  put16(kModeOffset, static_cast<std::uint16_t>(image.mode));
}

RecordImage UnpackRecord(const unsigned char* in) {
  // Bytes 0x34, 0x12 give 0x1234.
  auto get16 = [in](std::size_t at) { return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)); };
  RecordImage image;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(image.len.data(), in, sizeof image.len);
  else
    for (int i = 0; i < kSlotCount; ++i)
      image.len[i] = static_cast<std::int16_t>(get16(static_cast<std::size_t>(2 * i)));
  image.flags = get16(kFlagsOffset);
  // A stored 0xFFFF comes back as -1.
  image.mode = static_cast<std::int16_t>(get16(kModeOffset));
  return image;
}

}  // namespace vantry
