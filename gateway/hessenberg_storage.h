// Zero-filled storage for the (restart + 1) x restart Hessenberg matrix of the
// GMRES commands. The block is reserved as anonymous zero pages that the
// system commits only when touched, so a long restart length (the default is
// min(m, n)) costs memory only for the columns a solve actually reaches.
// Sizes are formed in 64 bits; a block that cannot be had throws bad_alloc.
#ifndef VANTRA_GATEWAY_HESSENBERG_STORAGE_H
#define VANTRA_GATEWAY_HESSENBERG_STORAGE_H

#include <sys/mman.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

#include "mv/mv.h"

namespace vantra {

class HessenbergStorage {
 public:
  // (restart + 1) x restart zeros; restart >= 0.
  explicit HessenbergStorage(int restart) {
    const std::int64_t rows = static_cast<std::int64_t>(restart) + 1;
    const std::int64_t cols = restart;
    if (restart < 0 || rows > INT_MAX) throw std::bad_alloc();
    const std::int64_t max_elems = static_cast<std::int64_t>(PTRDIFF_MAX / sizeof(double));
    if (cols > 0 && rows > max_elems / cols) throw std::bad_alloc();
    bytes_ = static_cast<std::size_t>(rows * cols) * sizeof(double);
    if (bytes_ > 0) {
      void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      p_ = static_cast<double*>(p);
    }
    MV_ColMat_double view(p_, static_cast<int>(rows), static_cast<int>(cols), MV_Matrix_::ref_);
    H_.swap(view);
  }
  HessenbergStorage(const HessenbergStorage&) = delete;
  HessenbergStorage& operator=(const HessenbergStorage&) = delete;
  ~HessenbergStorage() {
    if (p_ != nullptr) munmap(p_, bytes_);
  }

  // A view of the block with leading dimension restart + 1.
  MV_ColMat_double& matrix() { return H_; }

 private:
  double* p_ = nullptr;
  std::size_t bytes_ = 0;
  MV_ColMat_double H_;
};

}  // namespace vantra

#endif
