// One address card, as held in the arena and as stored in a book file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/arena.h"

namespace vantry {

constexpr int kSlotCount = 27;
constexpr std::size_t kRecordImageSize = 182;

// Card string slots; the slot number is the field code everywhere.
enum Slot : int {
  kAddress1 = 0, kAddress2 = 1, kCity = 2, kWorkAdr1 = 3, kWorkAdr2 = 4, kWorkCity = 5,
  kLastName = 6, kFirstName = 7, kHomePhone = 8, kWorkPhone = 9, kFax = 10, kCellPhone = 11,
  kState = 12, kZip = 13, kWorkState = 14, kWorkZip = 15, kFlags = 16, kNote = 17, kTitle = 18,
  kIdNumber = 19, kBirthDay = 20, kEntryDate = 21, kUrl = 22, kCardKey = 23, kEmail = 24,
};
constexpr int kLabelledSlots = 25;  // 25 and 26 are reserved and stay empty

// The field label of slots 0-24 ("Address1" ... "E_Mail").
std::string_view SlotLabel(int slot);
// The slot of a label, or -1.
int SlotByLabel(std::string_view label);

// Flag word values.
constexpr std::uint16_t kFlagDeleted = 1;  // the whole word; a deleted card carries nothing else
constexpr std::uint16_t kFlagHidden = 2;   // hidden by the last find
constexpr std::uint16_t kFlagWritten = 8;  // already written during the save in progress

using CardRef = ArenaRef;
constexpr CardRef kNoCard = kNoRef;

// The in-memory record. Packed so that it keeps the 182 bytes of the file
// image (cards sit back to back in the arena with no alignment); the file is
// still read and written field by field, never through this layout.
struct __attribute__((packed)) CardRecord {
  std::int16_t len[kSlotCount];
  ArenaRef text[kSlotCount];
  CardRef left;
  CardRef right;
  CardRef next;
  CardRef prev;
  std::uint16_t flags;
  std::int16_t mode;
};
static_assert(sizeof(CardRecord) == kRecordImageSize);

inline bool IsVisible(const CardRecord& card) { return card.flags == 0; }

// The fields of a record image that a reader takes; references and links are
// meaningless outside memory.
struct RecordImage {
  std::array<std::int16_t, kSlotCount> len{};
  std::uint16_t flags = 0;
  std::int16_t mode = 0;
};

// Little-endian 182-byte image: lengths, 108 bytes of text references and
// 16 bytes of links (written as zeros), flag word, mode word.
void PackRecord(const RecordImage& image, unsigned char* out);
RecordImage UnpackRecord(const unsigned char* in);

}  // namespace vantry
