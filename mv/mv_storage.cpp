// Checked allocation of the dense layer: 64-bit byte counts, bad_alloc on
// a negative or unrepresentable size and on an exhausted heap.
#include "mv/mv_storage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "common/team_placement.h"
#include "common/vantra_threads.h"

namespace mv_detail {

void* allocate(std::int64_t count, std::size_t elem_size, bool zero) {
  if (count < 0) throw std::bad_alloc();
  if (count == 0) return nullptr;
  const std::int64_t max_count = PTRDIFF_MAX / static_cast<std::int64_t>(elem_size);
  if (count > max_count) throw std::bad_alloc();
  const std::size_t n = static_cast<std::size_t>(count);
  void* p = zero ? std::calloc(n, elem_size) : std::malloc(n * elem_size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void* p) noexcept { std::free(p); }

namespace {

// Blocks kept for reuse: at least kPoolMinBytes each (smaller ones the heap
// serves without new pages), at most kPoolBlocks of them and kPoolMaxBytes
// in all; the oldest goes first. A solve's basis comes back as one block per
// step at its end, so the count allows a basis of dozens of vectors: the
// next solve then takes them back instead of fresh pages, whose first touch
// costs 0.4 to 5 ms a block on a virtual machine (measured with 15 threads:
// 11 steps of a 10^6 x 10^5 column-scaled solve took 60 ms with 8 blocks
// kept and 31 ms with 64). From 64 KiB up the heap hands a freed block back
// to the system (or trims its top), so without the pool a solve that takes
// and returns vectors of that size faults in fresh pages for each one: a
// third of a solve's time on the 46 500-row corpus matrix `arrow`.
constexpr std::size_t kPoolMinBytes = 64 * 1024;
// Fresh blocks from this size up, to be zero, are cleared on the threads.
constexpr std::size_t kSharedClearBytes = 512 * 1024;
constexpr std::size_t kPoolMaxBytes = 128 * 1024 * 1024;
constexpr std::size_t kPoolBlocks = 64;

struct Kept {
  void* p;
  std::size_t bytes;
};

struct Pool {
  std::mutex lock;
  std::vector<Kept> kept;  // oldest first
  std::size_t bytes = 0;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: static vectors may die after it would
  return *p;
}

// Byte size of count elements, 0 when the block is not pooled.
std::size_t pooled_bytes(std::int64_t count, std::size_t elem_size) {
  if (count <= 0 || count > PTRDIFF_MAX / static_cast<std::int64_t>(elem_size)) return 0;
  const std::size_t bytes = static_cast<std::size_t>(count) * elem_size;
  return bytes >= kPoolMinBytes && bytes <= kPoolMaxBytes ? bytes : 0;
}

// Zeroes a reused block, on the kernels' threads when it is long.
void clear(void* p, std::size_t bytes) {
  constexpr std::size_t kChunk = 256 * 1024;
  const std::int64_t chunks = static_cast<std::int64_t>((bytes + kChunk - 1) / kChunk);
  char* c = static_cast<char*>(p);
  const int t = vantra::threads_for(static_cast<std::int64_t>(bytes / sizeof(double)),
                                    vantra::kElementsPerThread);
  if (t <= 1) {
    std::memset(p, 0, bytes);
    return;
  }
  vantra::place_team(t);
#pragma omp parallel for num_threads(t) schedule(static)
  for (std::int64_t k = 0; k < chunks; ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * kChunk;
    std::memset(c + at, 0, bytes - at < kChunk ? bytes - at : kChunk);
  }
}

}  // namespace

void* take(std::int64_t count, std::size_t elem_size, bool zero) {
  const std::size_t bytes = pooled_bytes(count, elem_size);
  if (bytes != 0) {
    void* p = nullptr;
    {
      Pool& pl = pool();
      std::lock_guard<std::mutex> hold(pl.lock);
      for (std::size_t k = pl.kept.size(); k-- > 0;)
        if (pl.kept[k].bytes == bytes) {
          p = pl.kept[k].p;
          pl.kept.erase(pl.kept.begin() + static_cast<std::ptrdiff_t>(k));
          pl.bytes -= bytes;
          break;
        }
    }
    if (p != nullptr) {
      if (zero) clear(p, bytes);
      return p;
    }
    // A new block comes from the heap in the system's pages. A long one to
    // be zero is cleared on the kernels' threads, which then share its first
    // touch, when they are several; any other comes as the heap gives it.
    // (Blocks made of huge pages on request cost the first solve in a
    // process up to twice its time: where the system has no free huge page
    // at hand it compacts memory at the fault; a cold 3-D gradient solve took
    // 0.14 to 0.21 s with them and 0.07 to 0.11 s without, and later solves
    // reuse the pool's blocks either way.)
    if (!zero || vantra::thread_count() <= 1 || bytes < kSharedClearBytes)
      return allocate(count, elem_size, zero);
    p = allocate(count, elem_size, false);
    clear(p, bytes);
    return p;
  }
  return allocate(count, elem_size, zero);
}

void give(void* p, std::int64_t count, std::size_t elem_size) noexcept {
  const std::size_t bytes = pooled_bytes(count, elem_size);
  if (p == nullptr || bytes == 0) {
    release(p);
    return;
  }
  void* dropped[kPoolBlocks + 1];
  std::size_t count_dropped = 0;
  {
    Pool& pl = pool();
    std::lock_guard<std::mutex> hold(pl.lock);
    try {
      pl.kept.reserve(kPoolBlocks + 1);
    } catch (...) {
      release(p);
      return;
    }
    pl.kept.push_back({p, bytes});
    pl.bytes += bytes;
    while (pl.kept.size() > kPoolBlocks || pl.bytes > kPoolMaxBytes) {
      dropped[count_dropped++] = pl.kept.front().p;
      pl.bytes -= pl.kept.front().bytes;
      pl.kept.erase(pl.kept.begin());
    }
  }
  for (std::size_t k = 0; k < count_dropped; ++k) release(dropped[k]);
}

void assertion_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, expr);
  std::abort();
}

}  // namespace mv_detail
