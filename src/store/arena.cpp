#include "store/arena.h"

#include <new>

#include "platform/host.h"

namespace vantry {

StringArena::StringArena(Host& host, int max_blocks) : host_(host), plan_(max_blocks) {
  blocks_.reserve(64);
}

int ArenaPlan::BlockSizeFor(int size) {
  return size > StringArena::kOwnBlockThreshold ? size : StringArena::kBlockSize;
}

bool ArenaPlan::Take(int size) {
  if (size < 0 || size > StringArena::kMaxRequest) return false;
  if (NeedsBlock(size)) {
    if (!CanAddBlock()) return false;
    ++blocks_;
    remaining_ = BlockSizeFor(size);
  }
  remaining_ -= size;
  return true;
}

ArenaRef StringArena::Allocate(int size) {
  if (size < 0 || size > kMaxRequest) return kNoRef;
  if (plan_.NeedsBlock(size)) {
    const int block_size = ArenaPlan::BlockSizeFor(size);
    std::unique_ptr<char[]> data;
    if (plan_.CanAddBlock()) data.reset(new (std::nothrow) char[static_cast<std::size_t>(block_size)]());
    if (!data) {
      host_.MessageBox("OUT OF MEMOEY", "Lorbin", MbIcon::Question, MbButtons::YesNoCancel);
      return kNoRef;
    }
    blocks_.push_back({std::move(data), block_size});
    position_ = 0;
  }
  plan_.Take(size);  // the block it needs is there now
  const ArenaRef ref = (static_cast<ArenaRef>(blocks_.size()) << 16) | static_cast<ArenaRef>(position_);
  position_ += size;
  return ref;
}

void StringArena::ReleaseAll() {
  blocks_.clear();
  position_ = 0;
  plan_ = ArenaPlan(plan_.max_blocks());
}

}  // namespace vantry
