// MV_VecIndex: an inclusive index range [start, end] of a vector, or the
// whole vector.
#ifndef VANTRA_MV_MV_VECINDEX_H
#define VANTRA_MV_MV_VECINDEX_H

#include "mv/mv_storage.h"

class MV_VecIndex {
 public:
  MV_VecIndex() noexcept : all_(true) {}  // the whole vector
  explicit MV_VecIndex(int i) noexcept : start_(i), end_(i) {}
  MV_VecIndex(int i1, int i2) : start_(i1), end_(i2) {
    if (!(i1 <= i2)) mv_detail::assertion_failed("i1 <= i2", __FILE__, __LINE__);
  }

  int start() const noexcept { return start_; }
  int end() const noexcept { return end_; }
  int length() const noexcept { return all_ ? 0 : end_ - start_ + 1; }
  bool all() const noexcept { return all_; }

 private:
  int start_ = 0;
  int end_ = 0;
  bool all_ = false;
};

#endif
