// One address card, as held in the arena and as stored in a book file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
constexpr int kLabelledSlots = 25;  // 25 and 26 have no field of their own
// Slot 25 holds the card's UID: a stable identity for sync that edits keep.
// Books carry it as they carry every slot; programs that know no UID leave
// it alone.
constexpr int kUidSlot = 25;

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

// A number kept in bytes with no alignment. Records sit back to back in the
// arena at any address, so their 16- and 32-bit fields are read and written
// by copying bytes; a reference to one is a reference to bytes, never a
// misaligned reference to a number.
template <class T>
class Unaligned {
 public:
  Unaligned() = default;
  Unaligned(T value) { Set(value); }  // NOLINT: used as the number it holds
  operator T() const { return Get(); }  // NOLINT
  Unaligned& operator=(T value) {
    Set(value);
    return *this;
  }
  Unaligned& operator|=(T bits) { return *this = static_cast<T>(Get() | bits); }
  Unaligned& operator&=(T bits) { return *this = static_cast<T>(Get() & bits); }
  T Get() const {
    T value;
    std::memcpy(&value, bytes_, sizeof value);
    return value;
  }

 private:
  void Set(T value) { std::memcpy(bytes_, &value, sizeof value); }
  unsigned char bytes_[sizeof(T)];
};

// The in-memory record: 182 bytes with no alignment, as the file image
// (cards sit back to back in the arena); the file is still read and written
// field by field, never through this layout.
struct CardRecord {
  Unaligned<std::int16_t> len[kSlotCount];
  Unaligned<ArenaRef> text[kSlotCount];
  Unaligned<CardRef> left;
  Unaligned<CardRef> right;
  Unaligned<CardRef> next;
  Unaligned<CardRef> prev;
  Unaligned<std::uint16_t> flags;
  Unaligned<std::int16_t> mode;
};
static_assert(sizeof(CardRecord) == kRecordImageSize);
static_assert(alignof(CardRecord) == 1);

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
