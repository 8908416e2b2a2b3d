// Checked allocation of the dense layer: 64-bit byte counts, bad_alloc on
// a negative or unrepresentable size and on an exhausted heap.
#include "mv/mv_storage.h"

#include <cstdio>
#include <cstdlib>
#include <new>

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

void assertion_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, expr);
  std::abort();
}

}  // namespace mv_detail
