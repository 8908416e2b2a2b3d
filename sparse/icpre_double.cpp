// Incomplete Cholesky without fill: for k = 0 .. n-1,
//   l_kk = sqrt(a_kk),  l_ik = a_ik / l_kk,  a_ij -= l_ik * l_jk  (i >= j > k, (i, j) stored),
// computed on the sorted columns of the lower triangle with forward cursors.
#include "sparse/icpre_double.h"

#include <cmath>
#include <utility>

#include "common/vantra_fatal.h"
#include "sparse/compressed_view.h"
#include "sparse/qsort.h"
#include "spblas/vantrablas.h"

namespace {

using vantra::precond_detail::CompressedView;

using Factor = vantra::sparse_detail::StoredTriangle;

// The lower triangle of a square matrix seen as stored vectors whose index
// is at least the vector's own number, sorted and factorised in place.
Factor incomplete_cholesky(const CompressedView& v, int rows, int cols) {
  if (rows != cols) vantra::fatal("ILU Preconditioner: matrix must be square.\n");
  vantra::precond_detail::check_structure(v, "IC Preconditioner");
  const int n = v.outer;

  int nz = 0;
  for (int i = 0; i < n; ++i)
    for (int p = v.begin(i); p < v.end(i); ++p)
      if (v.ind[p] >= i) ++nz;  // nz <= the matrix's own count

  Factor f{MV_Vector_double(nz), MV_Vector_int(n + 1), MV_Vector_int(nz), nz};
  // Copy in storage order; pointers as a running sum from 0.
  int q = 0;
  for (int i = 0; i < n; ++i) {
    f.ptr(i) = q;
    for (int p = v.begin(i); p < v.end(i); ++p) {
      if (v.ind[p] < i) continue;
      f.ind(q) = v.ind[p];
      f.val(q) = v.val[p];
      ++q;
    }
  }
  f.ptr(n) = q;

  for (int i = 0; i < n; ++i) QSort(f.ind, f.val, f.ptr(i), f.ptr(i + 1) - f.ptr(i));
  for (int i = 0; i < n; ++i)
    if (f.ptr(i) == f.ptr(i + 1) || f.ind(f.ptr(i)) != i)
      vantra::fatal("IC Preconditioner: diagonal not found! %d\n", i);

  for (int k = 0; k + 1 < n; ++k) {
    const int d = f.ptr(k);
    const int kend = f.ptr(k + 1);
    const double z = std::sqrt(f.val(d));
    f.val(d) = z;
    for (int i = d + 1; i < kend; ++i) f.val(i) /= z;
    // Column h -= l_hk * (column k), on the positions both columns store.
    for (int i = d + 1; i < kend; ++i) {
      const double zh = f.val(i);
      const int h = f.ind(i);
      int g = i;
      for (int j = f.ptr(h); j < f.ptr(h + 1); ++j) {
        for (; g < kend && f.ind(g) <= f.ind(j); ++g)
          if (f.ind(g) == f.ind(j)) f.val(j) -= zh * f.val(g);
      }
    }
  }
  if (n > 0) f.val(f.ptr(n - 1)) = std::sqrt(f.val(f.ptr(n - 1)));
  return f;
}

}  // namespace

ICPreconditioner_double::ICPreconditioner_double(const CompCol_Mat_double& A)
    : l_(incomplete_cholesky(vantra::precond_detail::columns_of(A), A.dim(0), A.dim(1))),
      dim_{A.dim(0), A.dim(1)} {}

ICPreconditioner_double::ICPreconditioner_double(const CompRow_Mat_double& A)
    : l_(incomplete_cholesky(vantra::precond_detail::rows_of(A), A.dim(0), A.dim(1))),
      dim_{A.dim(0), A.dim(1)} {}

// y = L^-T (L^-1 x): two in-place solves on a copy of x. The kernel sees the
// result advanced by one element, so its 0-based rows address y directly.
MV_Vector_double ICPreconditioner_double::solve(const MV_Vector_double& x) const {
  const int order = l_.ptr.size() - 1;
  if (x.size() != order)
    vantra::fatal("IC Preconditioner: vector of %d elements for order %d.\n", x.size(), order);
  MV_Vector_double y(x);
  const int m = x.size();
  if (m == 0) return y;
  MV_Vector_double work(m);
  const int transa_n = 0, transa_t = 1, ncols = 1, unitd = 1;
  const double alpha = 1.0, beta = 0.0;
  const int descra[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};  // general, lower, stored diagonal
  dcscsm_(&transa_n, &m, &ncols, &unitd, nullptr, &alpha, descra, l_.val.data(), l_.ind.data(),
          l_.ptr.data(), y.data(), &m, &beta, y.data() + 1, &m, work.data(), &m);
  dcscsm_(&transa_t, &m, &ncols, &unitd, nullptr, &alpha, descra, l_.val.data(), l_.ind.data(),
          l_.ptr.data(), y.data(), &m, &beta, y.data() + 1, &m, work.data(), &m);
  return y;
}

MV_Vector_double ICPreconditioner_double::trans_solve(const MV_Vector_double& x) const {
  return solve(x);
}
