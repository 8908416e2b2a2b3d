// MV_ColMat_double: dense column-major block of 64-bit reals; element (i, j),
// 0-based, lies at i + lda*j. Offsets and sizes are 64-bit. A block filled
// with +0.0 is zero-allocated, so columns nobody touches cost no memory.
#ifndef VANTRA_MV_MV_COLMAT_DOUBLE_H
#define VANTRA_MV_MV_COLMAT_DOUBLE_H

#include <cstddef>
#include <cstdint>

#include "mv/mv_vector_double.h"

// Tag of the view constructor of the matrix.
struct MV_Matrix_ {
  enum ref_type { ref_ = 1 };
};

class MV_ColMat_double {
 public:
  MV_ColMat_double() noexcept = default;            // 0 x 0
  MV_ColMat_double(int m, int n);                   // contents unspecified
  MV_ColMat_double(int m, int n, const double& v);  // every element v
  // Owning copy of an m x n column-major array with leading dimension m.
  MV_ColMat_double(const double* p, int m, int n);
  // View of an m x n block at p with leading dimension lda (default m).
  MV_ColMat_double(double* p, int m, int n, MV_Matrix_::ref_type) noexcept;
  MV_ColMat_double(double* p, int m, int n, int lda, MV_Matrix_::ref_type) noexcept;
  MV_ColMat_double(const MV_ColMat_double& A);  // independent copy, lda = rows
  MV_ColMat_double(MV_ColMat_double&& A) noexcept;
  ~MV_ColMat_double();

  // Target takes the source's shape and values (a view of the same shape is
  // written through instead).
  MV_ColMat_double& operator=(const MV_ColMat_double& A);
  MV_ColMat_double& operator=(MV_ColMat_double&& A);
  MV_ColMat_double& operator=(const double& v);  // every element v

  // m x n, contents unspecified.
  MV_ColMat_double& newsize(int m, int n);

  double& operator()(int i, int j) noexcept {
    return p_[static_cast<std::ptrdiff_t>(i) + static_cast<std::ptrdiff_t>(lda_) * j];
  }
  const double& operator()(int i, int j) const noexcept {
    return p_[static_cast<std::ptrdiff_t>(i) + static_cast<std::ptrdiff_t>(lda_) * j];
  }

  // d = 0: rows; d = 1: columns.
  int dim(int d) const noexcept { return d == 0 ? m_ : n_; }
  int size(int d) const noexcept { return dim(d); }
  int lda() const noexcept { return lda_; }
  bool ref() const noexcept { return ref_; }

  double* data() noexcept { return p_; }
  const double* data() const noexcept { return p_; }

  void swap(MV_ColMat_double& A) noexcept;

 private:
  void fill(double v);

  double* p_ = nullptr;
  int m_ = 0;
  int n_ = 0;
  int lda_ = 0;
  bool ref_ = false;
};

#endif
