/*
 * Exercises StringArena, which returns ArenaRef handles into blocks, and the 182-byte record image
 * codec. Requests are packed back to back in the current block. A request that no longer fits
 * opens a new block of 16384 bytes, or one of its own size when it is larger. A block beyond the
 * thousandth is refused after a question to the host, and fresh memory reads as zero.
 */
#include "store/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "store/card.h"

namespace vantry {
namespace {

TEST(Arena, FirstRequestObtainsStandardBlock) {
  ScriptedHost host;
  StringArena arena(host);
  // Remaining is -1 while the arena holds no block, so the first request always opens one.
  EXPECT_EQ(arena.Remaining(), -1);
  const ArenaRef a = arena.Allocate(182);
  ASSERT_NE(a, kNoRef);
  EXPECT_EQ(arena.BlockCount(), 1);
  EXPECT_EQ(arena.BlockSize(0), 16384);
  EXPECT_EQ(arena.Remaining(), 16384 - 182);
  const ArenaRef b = arena.Allocate(5);
  EXPECT_EQ(arena.Resolve(b), arena.Resolve(a) + 182);  // packed back to back, no header
}

TEST(Arena, ExactlyFittingRequestIsServedFromCurrentBlock) {
  ScriptedHost host;
  StringArena arena(host);
  arena.Allocate(100);
  // 100 + 16284 = 16384 fills the block exactly and leaves 0, so the next single byte must open a
  // second block.
  ASSERT_NE(arena.Allocate(16384 - 100), kNoRef);
  EXPECT_EQ(arena.BlockCount(), 1);
  EXPECT_EQ(arena.Remaining(), 0);
  arena.Allocate(1);
  EXPECT_EQ(arena.BlockCount(), 2);
}

TEST(Arena, LargeRequestsGetBlockOfTheirOwnSize) {
  ScriptedHost host;
  StringArena arena(host);
  arena.Allocate(16000);  // nearly full block: 384 left
  // This 16000 does not fit the 384 bytes left, and it is no larger than the standard size, so it
  // opens a standard block.
  arena.Allocate(16000);
  EXPECT_EQ(arena.BlockSize(1), 16384);
  // 16001 exceeds the standard size, so its block is exactly 16001 bytes and is full at once.
  arena.Allocate(16001);
  EXPECT_EQ(arena.BlockSize(2), 16001);
  EXPECT_EQ(arena.Remaining(), 0);
  // A large request that still fits the current block is served from it.
  StringArena fresh(host);
  fresh.Allocate(10);
  fresh.Allocate(16300);
  EXPECT_EQ(fresh.BlockCount(), 1);
}

TEST(Arena, RefusesBlockBeyondLimitWithMessageAndNoChange) {
  ScriptedHost host;
  StringArena arena(host);
  for (int i = 0; i < 1000; ++i) ASSERT_NE(arena.Allocate(16384), kNoRef) << i;
  EXPECT_EQ(arena.BlockCount(), 1000);
  EXPECT_TRUE(host.messages.empty());
  // The scripted host answers the coming question with No, which makes the request fail.
  host.answers.push_back(MbResult::No);
  EXPECT_EQ(arena.Allocate(1), kNoRef);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "OUT OF MEMOEY");
  EXPECT_EQ(host.messages[0].caption, "Lorbin");
  EXPECT_EQ(host.messages[0].icon, MbIcon::Question);
  EXPECT_EQ(host.messages[0].buttons, MbButtons::YesNoCancel);
  EXPECT_EQ(arena.BlockCount(), 1000);
  EXPECT_EQ(arena.Remaining(), 0);
}

TEST(Arena, MemoryAfterReleaseReadsAsZero) {
  ScriptedHost host;
  StringArena arena(host);
  char* p = arena.Resolve(arena.Allocate(182));
  for (int i = 0; i < 182; ++i) p[i] = static_cast<char>(0xAB);
  // After ReleaseAll the arena is back to its empty state, and the 0xAB written before must not
  // show through.
  arena.ReleaseAll();
  EXPECT_EQ(arena.BlockCount(), 0);
  EXPECT_EQ(arena.Remaining(), -1);
  const auto* rec = reinterpret_cast<const CardRecord*>(arena.Resolve(arena.Allocate(182)));
  EXPECT_EQ(rec->left, kNoCard);
  EXPECT_EQ(rec->next, kNoCard);
  EXPECT_EQ(rec->flags, 0);
  for (int i = 0; i < kSlotCount; ++i) EXPECT_EQ(rec->len[i], 0);
}

// A large book's blocks come back zeroed to the next book, wherever they
// come from (a store closed before, or one still open), and stay apart.
TEST(Arena, EveryBlockOfALargeBookStartsZeroedAndApart) {
  ScriptedHost host;
  constexpr int kBlocks = 600;  // several megabytes
  StringArena open(host);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      StringArena closed(host);
      // This arena fills its blocks with 0xAB and is destroyed at the end of the scope, before the
      // open arena asks for blocks.
      for (int b = 0; b < kBlocks; ++b) std::memset(closed.Resolve(closed.Allocate(16000)), 0xAB, 16000);
    }
    std::vector<char*> blocks;
    for (int b = 0; b < kBlocks; ++b) {
      char* p = open.Resolve(open.Allocate(16000));
      ASSERT_EQ(std::count(p, p + 16000, '\0'), 16000) << b;
      // b & 0x7F keeps the fill value in 0..127 so it compares equal as a char; checking only
      // after all writes shows that no two blocks overlap.
      std::memset(p, b & 0x7F, 16000);
      blocks.push_back(p);
    }
    for (int b = 0; b < kBlocks; ++b)
      ASSERT_EQ(std::count(blocks[b], blocks[b] + 16000, static_cast<char>(b & 0x7F)), 16000) << b;
    open.ReleaseAll();
  }
}

TEST(RecordImage, RoundTripsLittleEndianFields) {
  RecordImage image;
  for (int i = 0; i < kSlotCount; ++i) image.len[i] = static_cast<std::int16_t>(i * 300 - 1);
  image.flags = 0x0108;
  image.mode = -2;
  unsigned char bytes[182];
  PackRecord(image, bytes);
  // Fields are little-endian 16-bit values: len[1] = 299 = 0x012B gives bytes 0x2B, 0x01.
  EXPECT_EQ(bytes[0], 0xFF);  // -1
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x2B);  // 299
  EXPECT_EQ(bytes[3], 0x01);
  for (int i = 54; i < 178; ++i) EXPECT_EQ(bytes[i], 0) << i;  // references and links
  EXPECT_EQ(bytes[178], 0x08);
  EXPECT_EQ(bytes[179], 0x01);
  EXPECT_EQ(bytes[180], 0xFE);
  EXPECT_EQ(bytes[181], 0xFF);
  const RecordImage back = UnpackRecord(bytes);
  EXPECT_EQ(back.len, image.len);
  EXPECT_EQ(back.flags, image.flags);
  EXPECT_EQ(back.mode, image.mode);
}

}  // namespace
}  // namespace vantry
