// MV_Vector_int: dense 0-based vector of 32-bit signed integers with value
// semantics, or a view (MV_Vector_::ref_) of storage kept elsewhere.
#ifndef VANTRA_MV_MV_VECTOR_INT_H
#define VANTRA_MV_MV_VECTOR_INT_H

#include "mv/mv_storage.h"
#include "mv/mv_vector_double.h"  // MV_Vector_::ref_type

// Forwards its operations to a single Block<int>, which holds the elements and the size, so
// copying, moving and destruction follow the block's own rules.
class MV_Vector_int {
 public:
  MV_Vector_int() noexcept = default;
  // Elements are unspecified until written; the two-argument form below gives them a value.
  explicit MV_Vector_int(int n) : b_(n) {}
  MV_Vector_int(int n, const int& v) : b_(n, v) {}
  MV_Vector_int(const int* p, int n) : b_(p, n) {}
  // The tag selects a view instead of a copy; the storage at p must outlive it.
  MV_Vector_int(int* p, int n, MV_Vector_::ref_type) noexcept : b_(p, n, true) {}
  // Takes v's pointer and size as they are now, so the view does not follow v to new storage.
  MV_Vector_int(MV_Vector_int& v, MV_Vector_::ref_type) noexcept : b_(v.data(), v.size(), true) {}
  MV_Vector_int(const MV_Vector_int& v) = default;
  MV_Vector_int(MV_Vector_int&& v) noexcept = default;
  ~MV_Vector_int() = default;

  // A view of the source's size is written through, changing its keeper's elements.
  MV_Vector_int& operator=(const MV_Vector_int& v) = default;
  MV_Vector_int& operator=(MV_Vector_int&& v) = default;
  MV_Vector_int& operator=(const int& v) {
    b_.fill(v);
    return *this;
  }

  MV_Vector_int& newsize(int n) {
    b_.newsize(n);
    return *this;
  }

  int size() const noexcept { return b_.size(); }
  int dim() const noexcept { return b_.size(); }
  bool null() const noexcept { return b_.size() == 0; }
  bool ref() const noexcept { return b_.ref(); }

  // No range check: i must lie in 0..size()-1.
  int& operator()(int i) noexcept { return b_[i]; }
  const int& operator()(int i) const noexcept { return b_[i]; }
  int& operator[](int i) noexcept { return b_[i]; }
  const int& operator[](int i) const noexcept { return b_[i]; }

  int* data() noexcept { return b_.data(); }
  const int* data() const noexcept { return b_.data(); }

 private:
  mv_detail::Block<int> b_;
};

#endif
