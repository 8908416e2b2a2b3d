// Internal storage of the dense vector layer: a contiguous block that either
// owns its elements (value semantics) or views elements someone else keeps.
// Sizes are checked in 64 bits before allocating; failures throw bad_alloc.
#ifndef VANTRA_MV_MV_STORAGE_H
#define VANTRA_MV_MV_STORAGE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace mv_detail {

// Allocates count elements of elem_size bytes; zeroed (calloc) when zero is
// true. count 0 gives nullptr. A negative count, a byte size beyond
// PTRDIFF_MAX, or an exhausted heap throws std::bad_alloc.
void* allocate(std::int64_t count, std::size_t elem_size, bool zero);
void release(void* p) noexcept;
// The same for the blocks of the vectors, which the solvers make and drop at
// every step: a large block given back is kept (a few, bounded in bytes) and
// handed out again for the next request of the same byte size, cleared when
// zero is true. The memory stays mapped, so a new vector costs no page faults
// (which contend for the page tables when threads write it first).
void* take(std::int64_t count, std::size_t elem_size, bool zero);
void give(void* p, std::int64_t count, std::size_t elem_size) noexcept;
// Reports a failed internal assertion on stderr and aborts.
[[noreturn]] void assertion_failed(const char* expr, const char* file, int line);

// True when v is +0.0 (all bits zero), so calloc may stand for filling with v.
inline bool is_zero_bits(double v) { return v == 0.0 && !std::signbit(v); }
inline bool is_zero_bits(int v) { return v == 0; }

template <class T>
class Block {
 public:
  Block() noexcept = default;
  explicit Block(int n) : p_(alloc(n, false)), n_(n) {}
  Block(int n, const T& v) : p_(alloc(n, is_zero_bits(v))), n_(n) {
    if (!is_zero_bits(v)) fill(v);
  }
  Block(const T* src, int n) : p_(alloc(n, false)), n_(n) { copy_from(src); }
  // View of n elements at p, kept by someone else.
  Block(T* p, int n, bool /*view*/) noexcept : p_(p), n_(n), ref_(true) {}
  Block(const Block& o) : p_(alloc(o.n_, false)), n_(o.n_) { copy_from(o.p_); }
  Block(Block&& o) noexcept : p_(o.p_), n_(o.n_), ref_(o.ref_) {
    o.p_ = nullptr;
    o.n_ = 0;
    o.ref_ = false;
  }
  ~Block() {
    if (!ref_) give(p_, n_, sizeof(T));
  }

  // Copy assignment: a view of the same size is written through; otherwise
  // the target becomes an owning copy of the source's size and values.
  Block& operator=(const Block& o) {
    if (this == &o) return *this;
    if (ref_ && n_ == o.n_) {
      copy_from(o.p_);
      return *this;
    }
    if (!ref_ && n_ == o.n_) {
      copy_from(o.p_);
      return *this;
    }
    Block tmp(o);
    swap(tmp);
    return *this;
  }
  // Move assignment steals an owning source unless the target is a view of
  // the same size, which keeps being written through.
  Block& operator=(Block&& o) noexcept(false) {
    if (this == &o) return *this;
    if ((ref_ && n_ == o.n_) || o.ref_) return *this = static_cast<const Block&>(o);
    Block tmp(std::move(o));
    swap(tmp);
    return *this;
  }

  void fill(const T& v) {
    for (int i = 0; i < n_; ++i) p_[i] = v;
  }
  // n elements, contents unspecified; an owner of the same size keeps its storage.
  void newsize(int n) {
    if (!ref_ && n == n_) return;
    Block tmp(n);
    swap(tmp);
  }
  void swap(Block& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    std::swap(ref_, o.ref_);
  }

  T* data() noexcept { return p_; }
  const T* data() const noexcept { return p_; }
  int size() const noexcept { return n_; }
  bool ref() const noexcept { return ref_; }
  T& operator[](int i) noexcept { return p_[i]; }
  const T& operator[](int i) const noexcept { return p_[i]; }

 private:
  static T* alloc(int n, bool zero) { return static_cast<T*>(take(n, sizeof(T), zero)); }
  void copy_from(const T* src) {
    for (int i = 0; i < n_; ++i) p_[i] = src[i];
  }

  T* p_ = nullptr;
  int n_ = 0;
  bool ref_ = false;
};

}  // namespace mv_detail

#endif
