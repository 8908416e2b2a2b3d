// MV_ColMat_double storage: 64-bit sizes, zero-allocation for +0.0 fills.
#include "mv/mv_colmat_double.h"

#include <cstdint>
#include <new>
#include <utility>

namespace {

// m*n elements, refusing negative dimensions and products that overflow.
std::int64_t element_count(int m, int n) {
  // Checked before multiplying, since two negative dimensions would give a positive product. Both
  // factors are widened first, so 100000 x 100000 yields 10^10 instead of overflowing int.
  if (m < 0 || n < 0) throw std::bad_alloc();
  return static_cast<std::int64_t>(m) * static_cast<std::int64_t>(n);
}

double* alloc_block(int m, int n, bool zero) {
  return static_cast<double*>(mv_detail::allocate(element_count(m, n), sizeof(double), zero));
}

}  // namespace

MV_ColMat_double::MV_ColMat_double(int m, int n)
    : p_(alloc_block(m, n, false)), m_(m), n_(n), lda_(m) {}

// A fill value of +0.0 takes zeroed memory and skips the loop; -0.0 has its sign bit set, so it is
// written out element by element.
MV_ColMat_double::MV_ColMat_double(int m, int n, const double& v)
    : p_(alloc_block(m, n, mv_detail::is_zero_bits(v))), m_(m), n_(n), lda_(m) {
  if (!mv_detail::is_zero_bits(v)) fill(v);
}

MV_ColMat_double::MV_ColMat_double(const double* p, int m, int n)
    : p_(alloc_block(m, n, false)), m_(m), n_(n), lda_(m) {
  const std::int64_t count = element_count(m, n);
  for (std::int64_t e = 0; e < count; e++) p_[e] = p[e];
}

MV_ColMat_double::MV_ColMat_double(double* p, int m, int n, MV_Matrix_::ref_type) noexcept
    : p_(p), m_(m), n_(n), lda_(m), ref_(true) {}

MV_ColMat_double::MV_ColMat_double(double* p, int m, int n, int lda,
                                   MV_Matrix_::ref_type) noexcept
    : p_(p), m_(m), n_(n), lda_(lda), ref_(true) {}

// Copies by (i, j) because A may be a view with gaps between columns, and the copy is packed. With
// m = 2 and A.lda_ = 5, element (1, 2) moves from offset 11 to offset 5.
MV_ColMat_double::MV_ColMat_double(const MV_ColMat_double& A)
    : p_(alloc_block(A.m_, A.n_, false)), m_(A.m_), n_(A.n_), lda_(A.m_) {
  for (int j = 0; j < n_; j++)
    for (int i = 0; i < m_; i++) (*this)(i, j) = A(i, j);
}

MV_ColMat_double::MV_ColMat_double(MV_ColMat_double&& A) noexcept
    : p_(A.p_), m_(A.m_), n_(A.n_), lda_(A.lda_), ref_(A.ref_) {
  A.p_ = nullptr;
  A.m_ = A.n_ = A.lda_ = 0;
  A.ref_ = false;
}

MV_ColMat_double::~MV_ColMat_double() {
  // A view leaves its elements to their keeper; an owner frees what alloc_block obtained, and a
  // null block is harmless.
  if (!ref_) mv_detail::release(p_);
}

void MV_ColMat_double::swap(MV_ColMat_double& A) noexcept {
  std::swap(p_, A.p_);
  std::swap(m_, A.m_);
  std::swap(n_, A.n_);
  std::swap(lda_, A.lda_);
  std::swap(ref_, A.ref_);
}

MV_ColMat_double& MV_ColMat_double::operator=(const MV_ColMat_double& A) {
  if (this == &A) return *this;
  if (m_ == A.m_ && n_ == A.n_) {  // same shape: write in place (views included)
    for (int j = 0; j < n_; j++)
      for (int i = 0; i < m_; i++) (*this)(i, j) = A(i, j);
    return *this;
  }
  // The copy is complete before the swap, so a failed allocation leaves the target unchanged. The
  // old block, or the old view with its flag, goes away with tmp.
  MV_ColMat_double tmp(A);
  swap(tmp);
  return *this;
}

MV_ColMat_double& MV_ColMat_double::operator=(MV_ColMat_double&& A) {
  if (this == &A) return *this;
  // A view's pointer is not stolen, as the target would then depend on storage it does not own.
  // The cast selects the copying overload.
  if (A.ref_ || (ref_ && m_ == A.m_ && n_ == A.n_))
    return *this = static_cast<const MV_ColMat_double&>(A);
  MV_ColMat_double tmp(std::move(A));
  swap(tmp);
  return *this;
}

MV_ColMat_double& MV_ColMat_double::operator=(const double& v) {
  fill(v);
  return *this;
}

MV_ColMat_double& MV_ColMat_double::newsize(int m, int n) {
  // Only an owner with packed columns keeps its block; a view is detached from its elements and
  // becomes an owner.
  if (!ref_ && m == m_ && n == n_ && lda_ == m_) return *this;
  MV_ColMat_double tmp(m, n);
  swap(tmp);
  return *this;
}

void MV_ColMat_double::fill(double v) {
  for (int j = 0; j < n_; j++)
    for (int i = 0; i < m_; i++) (*this)(i, j) = v;
}
