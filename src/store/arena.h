// The string arena: the only allocator for cards and their texts. A bump
// allocator over zero-filled blocks; nothing is freed until ReleaseAll.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vantry {

class Host;

// A 32-bit reference into the arena: (block number + 1) in the high half and
// the offset inside the block in the low half. 0 is "none". Keeping references
// at 32 bits keeps a card record at its 182-byte size in memory too.
using ArenaRef = std::uint32_t;
constexpr ArenaRef kNoRef = 0;

// The block rule of the arena, without memory: where a sequence of requests
// needs new blocks. The arena keeps its accounts in one, and the writer runs
// another to check that the loader can read back what it writes.
class ArenaPlan {
 public:
  explicit ArenaPlan(int max_blocks) : max_blocks_(max_blocks) {}
  // Takes `size` bytes; false (and nothing taken) when that needs a block
  // beyond the limit.
  bool Take(int size) {
    if (size < 0 || NeedsBlock(size)) return TakeWithNewBlock(size);
    remaining_ -= size;  // (most requests: inline)
    return true;
  }
  // Whether a request of `size` bytes needs a new block, and that block's size.
  bool NeedsBlock(int size) const { return size > remaining_; }
  static int BlockSizeFor(int size);
  bool CanAddBlock() const { return blocks_ < max_blocks_; }
  int max_blocks() const { return max_blocks_; }
  // Bytes left in the current block; -1 when there is no block.
  int remaining() const { return remaining_; }

 private:
  bool TakeWithNewBlock(int size);
  int max_blocks_;
  int blocks_ = 0;
  int remaining_ = -1;
};

class StringArena {
 public:
  static constexpr int kBlockSize = 16384;
  static constexpr int kOwnBlockThreshold = 16000;
  static constexpr int kMaxBlocks = 1000;
  static constexpr int kMaxRequest = 65535;

  // `host` shows the out-of-memory box; `max_blocks` is lowered only by tests.
  explicit StringArena(Host& host, int max_blocks = kMaxBlocks);

  // Hands out `size` zero-filled bytes, or kNoRef after showing "OUT OF MEMOEY".
  ArenaRef Allocate(int size) {
    // Most requests fit the current block: a few instructions, inline.
    if (size < 0 || plan_.NeedsBlock(size)) return AllocateInNewBlock(size);
    plan_.Take(size);
    const ArenaRef ref = (static_cast<ArenaRef>(blocks_.size()) << 16) | static_cast<ArenaRef>(position_);
    position_ += size;
    return ref;
  }
  void ReleaseAll();

  char* Resolve(ArenaRef ref) {
    return ref ? blocks_[(ref >> 16) - 1].data + (ref & 0xFFFF) : nullptr;
  }
  const char* Resolve(ArenaRef ref) const {
    return ref ? blocks_[(ref >> 16) - 1].data + (ref & 0xFFFF) : nullptr;
  }

  int BlockCount() const { return static_cast<int>(blocks_.size()); }
  int BlockSize(int i) const { return blocks_[static_cast<std::size_t>(i)].size; }
  int MaxBlocks() const { return plan_.max_blocks(); }
  // Bytes left in the current block; -1 when there is no block.
  int Remaining() const { return plan_.remaining(); }

 private:
  struct Block {
    char* data;  // in `small_` or in one of `slabs_`
    int size;
  };
  // Allocate for a request that needs a new block (or is refused).
  ArenaRef AllocateInNewBlock(int size);
  // Zero-filled memory for `size` bytes of blocks; nullptr when there is none.
  char* BlockMemory(std::size_t size);
  // Memory the blocks live in: a small book's blocks each from the heap, a
  // large book's carved from slabs of 2 MB that the kernel may back with
  // huge pages (a few page faults instead of one every 4 KB).
  struct Unmap {
    void operator()(char* slab) const;
  };
  std::vector<std::unique_ptr<char[]>> small_;
  std::vector<std::unique_ptr<char, Unmap>> slabs_;
  std::size_t slab_left_ = 0;
  Host& host_;
  ArenaPlan plan_;
  std::vector<Block> blocks_;
  int position_ = 0;
};

}  // namespace vantry
