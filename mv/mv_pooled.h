// An allocator over the dense layer's pool of blocks (mv_storage.h), for the
// large arrays a solve makes and drops besides its vectors: a block of 64 KiB
// or more given back is kept and handed out again for the next request of
// the same byte size, still mapped, so a later solve of the same size writes
// it without page faults (about 2 us a page on a virtual machine). Elements
// are not cleared: the container constructs them.
#ifndef VANTRA_MV_MV_POOLED_H
#define VANTRA_MV_MV_POOLED_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/mv_storage.h"

namespace mv_detail {

template <class T>
struct PooledAllocator {
  using value_type = T;

  PooledAllocator() noexcept = default;
  template <class U>
  PooledAllocator(const PooledAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    return static_cast<T*>(take(static_cast<std::int64_t>(n), sizeof(T), false));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    give(p, static_cast<std::int64_t>(n), sizeof(T));
  }
};

template <class T, class U>
bool operator==(const PooledAllocator<T>&, const PooledAllocator<U>&) noexcept {
  return true;
}
template <class T, class U>
bool operator!=(const PooledAllocator<T>&, const PooledAllocator<U>&) noexcept {
  return false;
}

template <class T>
using PooledVector = std::vector<T, PooledAllocator<T>>;

}  // namespace mv_detail

#endif
