#include "store/arena.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "platform/host.h"

namespace vantry {

StringArena::StringArena(Host& host, int max_blocks) : host_(host), plan_(max_blocks) {
  blocks_.reserve(64);
}

int ArenaPlan::BlockSizeFor(int size) {
  return size > StringArena::kOwnBlockThreshold ? size : StringArena::kBlockSize;
}

bool ArenaPlan::TakeWithNewBlock(int size) {
  if (size < 0 || size > StringArena::kMaxRequest) return false;
  if (NeedsBlock(size)) {
    if (!CanAddBlock()) return false;
    ++blocks_;
    remaining_ = BlockSizeFor(size);
  }
  remaining_ -= size;
  return true;
}

ArenaRef StringArena::AllocateInNewBlock(int size) {
  if (size < 0 || size > kMaxRequest) return kNoRef;
  if (plan_.NeedsBlock(size)) {
    const int block_size = ArenaPlan::BlockSizeFor(size);
    char* data = plan_.CanAddBlock() ? BlockMemory(static_cast<std::size_t>(block_size)) : nullptr;
    if (!data) {
      host_.MessageBox("OUT OF MEMOEY", "Lorbin", MbIcon::Question, MbButtons::YesNoCancel);
      return kNoRef;
    }
    blocks_.push_back({data, block_size});
    position_ = 0;
  }
  plan_.Take(size);  // the block it needs is there now
  const ArenaRef ref = (static_cast<ArenaRef>(blocks_.size()) << 16) | static_cast<ArenaRef>(position_);
  position_ += size;
  return ref;
}

namespace {

constexpr std::size_t kSlabSize = std::size_t{2} << 20;  // a huge page
// The first megabyte of blocks comes from the heap. (Under the address
// sanitizer every block does, so that it watches each block's bounds; GCC
// says so with a macro, clang with a feature.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTRY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VANTRY_ADDRESS_SANITIZER)
constexpr std::size_t kSmallBlocks = SIZE_MAX;
#else
constexpr std::size_t kSmallBlocks = 64;
#endif

// Slabs of books closed, for the next book to open: its memory is then
// already mapped, as the heap's would be. A few books' worth at most.
struct SlabPool {
  std::mutex mutex;
  std::vector<char*> slabs;
  static constexpr std::size_t kKept = 8;
};
SlabPool& Pool() {
  static SlabPool* pool = new SlabPool;  // never destroyed: a store may outlive static destructors
  return *pool;
}

// A slab of kSlabSize zero bytes on a huge page's boundary; nullptr when
// there is no memory.
char* NewSlab() {
  {
    SlabPool& pool = Pool();
    std::unique_lock lock(pool.mutex);
    if (!pool.slabs.empty()) {
      char* slab = pool.slabs.back();
      pool.slabs.pop_back();
      lock.unlock();
      std::memset(slab, 0, kSlabSize);
      return slab;
    }
  }
  // Twice the size is mapped, and the slab cut out of it on the boundary.
  void* p = mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(p);
  char* slab = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kSlabSize - 1) & ~(kSlabSize - 1));
  if (slab > start) munmap(start, static_cast<std::size_t>(slab - start));
  char* const end = start + 2 * kSlabSize;
  if (slab + kSlabSize < end) munmap(slab + kSlabSize, static_cast<std::size_t>(end - (slab + kSlabSize)));
  madvise(slab, kSlabSize, MADV_HUGEPAGE);  // a hint: without huge pages all works the same
  return slab;
}

}  // namespace

void StringArena::Unmap::operator()(char* slab) const {
  SlabPool& pool = Pool();
  {
    std::lock_guard lock(pool.mutex);
    if (pool.slabs.size() < SlabPool::kKept) {
      pool.slabs.push_back(slab);
      return;
    }
  }
  munmap(slab, kSlabSize);
}

char* StringArena::BlockMemory(std::size_t size) {
  if (blocks_.size() < kSmallBlocks) {
    small_.emplace_back(new (std::nothrow) char[size]());
    return small_.back().get();
  }
  if (slab_left_ < size) {
    char* slab = NewSlab();
    if (!slab) return nullptr;
    slabs_.emplace_back(slab, Unmap{});
    slab_left_ = kSlabSize;
  }
  char* block = slabs_.back().get() + (kSlabSize - slab_left_);
  slab_left_ -= size;
  return block;
}

void StringArena::ReleaseAll() {
  blocks_.clear();
  small_.clear();
  slabs_.clear();
  slab_left_ = 0;
  position_ = 0;
  plan_ = ArenaPlan(plan_.max_blocks());
}

}  // namespace vantry
