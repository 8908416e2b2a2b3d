// Incomplete LU without fill on the pattern of A (no pivoting):
//   by columns, column j of U and L from  a_:j - sum_{h<j, u_hj stored} u_hj l_:h,
//   by rows,    row i of L and U from     a_i: - sum_{k<i, l_ik stored} l_ik u_k:,
// with l_ij divided by the pivot u_jj. Each update walks two sorted vectors
// with forward-only cursors, so no entry outside the pattern is touched.
#include "sparse/ilupre_double.h"

#include <climits>
#include <cstdint>
#include <new>
#include <utility>

#include "common/vantra_fatal.h"
#include "sparse/compressed_view.h"
#include "sparse/qsort.h"
#include "spblas/vantrablas.h"

namespace {

using vantra::precond_detail::CompressedView;

using Triangle = vantra::sparse_detail::StoredTriangle;

struct Split {
  Triangle l;
  Triangle u;
};

// Splits every stored vector i in storage order: index values on the L side
// of i go to L, the rest (diagonal included) to U; a vector that stores no
// diagonal gets an explicit 0 in U, so the pivot is where the solves expect
// it. Both triangles are then sorted by index, carrying the values.
template <class ToLower>
Split split_sorted(const CompressedView& v, ToLower to_lower) {
  const int n = v.outer;
  std::int64_t nl = 0, nu = 0;
  for (int i = 0; i < n; ++i) {
    bool has_diag = false;
    for (int p = v.begin(i); p < v.end(i); ++p) {
      if (to_lower(v.ind[p], i)) {
        ++nl;
      } else {
        ++nu;
        has_diag = has_diag || v.ind[p] == i;
      }
    }
    if (!has_diag) ++nu;
  }
  if (nu > INT_MAX) throw std::bad_alloc();

  Split s;
  s.l = Triangle{MV_Vector_double(static_cast<int>(nl)), MV_Vector_int(n + 1),
                 MV_Vector_int(static_cast<int>(nl)), static_cast<int>(nl)};
  s.u = Triangle{MV_Vector_double(static_cast<int>(nu)), MV_Vector_int(n + 1),
                 MV_Vector_int(static_cast<int>(nu)), static_cast<int>(nu)};
  int ql = 0, qu = 0;
  for (int i = 0; i < n; ++i) {
    s.l.ptr(i) = ql;
    s.u.ptr(i) = qu;
    bool has_diag = false;
    for (int p = v.begin(i); p < v.end(i); ++p) {
      if (to_lower(v.ind[p], i)) {
        s.l.ind(ql) = v.ind[p];
        s.l.val(ql) = v.val[p];
        ++ql;
      } else {
        has_diag = has_diag || v.ind[p] == i;
        s.u.ind(qu) = v.ind[p];
        s.u.val(qu) = v.val[p];
        ++qu;
      }
    }
    if (!has_diag) {
      s.u.ind(qu) = i;
      s.u.val(qu) = 0.0;
      ++qu;
    }
  }
  s.l.ptr(n) = ql;
  s.u.ptr(n) = qu;

  for (int i = 0; i < n; ++i) {
    QSort(s.l.ind, s.l.val, s.l.ptr(i), s.l.ptr(i + 1) - s.l.ptr(i));
    QSort(s.u.ind, s.u.val, s.u.ptr(i), s.u.ptr(i + 1) - s.u.ptr(i));
  }
  return s;
}

void require_square(int rows, int cols) {
  if (rows != cols) vantra::fatal("ILU Preconditioner: matrix must be square.\n");
}

// Column form. L column i is divided by u_ii (the last U entry of column i),
// then column i+1 is updated by every column h of L with u_h,i+1 stored.
void factor_by_columns(Triangle& L, Triangle& U, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    const double pivot = U.val(U.ptr(i + 1) - 1);
    for (int k = L.ptr(i); k < L.ptr(i + 1); ++k) L.val(k) /= pivot;

    const int ucol_end = U.ptr(i + 2);
    const int lcol_begin = L.ptr(i + 1), lcol_end = L.ptr(i + 2);
    for (int j = U.ptr(i + 1); j < ucol_end - 1; ++j) {
      const double z = U.val(j);
      const int h = U.ind(j);
      int uc = j + 1;
      int lc = lcol_begin;
      for (int k = L.ptr(h); k < L.ptr(h + 1); ++k) {
        const int r = L.ind(k);
        if (r <= i + 1) {
          while (uc < ucol_end && U.ind(uc) < r) ++uc;
          if (uc < ucol_end && U.ind(uc) == r) U.val(uc) -= z * L.val(k);
        } else {
          while (lc < lcol_end && L.ind(lc) < r) ++lc;
          if (lc < lcol_end && L.ind(lc) == r) L.val(lc) -= z * L.val(k);
        }
      }
    }
  }
}

// Row form. For each l_ik of row i (k ascending): l_ik /= u_kk (the first U
// entry of row k), then row i -= l_ik * (row k of U beyond its diagonal).
void factor_by_rows(Triangle& L, Triangle& U, int n) {
  for (int i = 1; i < n; ++i) {
    const int lrow_end = L.ptr(i + 1);
    const int urow_begin = U.ptr(i), urow_end = U.ptr(i + 1);
    for (int j = L.ptr(i); j < lrow_end; ++j) {
      const int k = L.ind(j);
      const double z = L.val(j) / U.val(U.ptr(k));
      L.val(j) = z;
      int lc = j + 1;
      int uc = urow_begin;
      for (int t = U.ptr(k) + 1; t < U.ptr(k + 1); ++t) {
        const int c = U.ind(t);
        if (c < i) {
          while (lc < lrow_end && L.ind(lc) < c) ++lc;
          if (lc < lrow_end && L.ind(lc) == c) L.val(lc) -= z * U.val(t);
        } else {
          while (uc < urow_end && U.ind(uc) < c) ++uc;
          if (uc < urow_end && U.ind(uc) == c) U.val(uc) -= z * U.val(t);
        }
      }
    }
  }
}

using Kernel = void (*)(const int*, const int*, const int*, const int*, const double*,
                        const double*, const int*, const double*, const int*, const int*,
                        const double*, const int*, const double*, double*, const int*, double*,
                        const int*);

struct Step {
  int transa;
  int triangle;  // 1 lower, 2 upper
  int unit;      // 1 unit diagonal not stored, 0 stored
};

// y = T2^-1 (T1^-1 x) with the given kernel: the first solve reads x, the
// second runs in place on y; c is y advanced by one element so that the
// 0-based indices of the factors address y directly.
MV_Vector_double two_solves(Kernel kernel, const MV_Vector_double& x, int order, const Triangle& t1,
                            Step s1, const Triangle& t2, Step s2, const char* who) {
  if (x.size() != order)
    vantra::fatal("%s: vector of %d elements for order %d.\n", who, x.size(), order);
  const int m = x.size();
  MV_Vector_double y(m, 0.0);
  if (m == 0) return y;
  MV_Vector_double work(m);
  const int ncols = 1, unitd = 1;
  const double alpha = 1.0, beta = 0.0;
  int descra[9] = {0, s1.triangle, s1.unit, 0, 0, 0, 0, 0, 0};
  kernel(&s1.transa, &m, &ncols, &unitd, nullptr, &alpha, descra, t1.val.data(), t1.ind.data(),
         t1.ptr.data(), x.data(), &m, &beta, y.data() + 1, &m, work.data(), &m);
  descra[1] = s2.triangle;
  descra[2] = s2.unit;
  kernel(&s2.transa, &m, &ncols, &unitd, nullptr, &alpha, descra, t2.val.data(), t2.ind.data(),
         t2.ptr.data(), y.data(), &m, &beta, y.data() + 1, &m, work.data(), &m);
  return y;
}

constexpr const char* kWho = "ILU Preconditioner";

// The factors of a square matrix A seen as the stored vectors view_of(A):
// split into L (to_lower(index, vector)) and U, sorted, then factorised.
template <class Matrix, class ViewOf, class ToLower, class Factorise>
Split incomplete_lu(const Matrix& A, ViewOf view_of, ToLower to_lower, Factorise factor) {
  require_square(A.dim(0), A.dim(1));
  const CompressedView v = view_of(A);
  vantra::precond_detail::check_structure(v, kWho);
  Split s = split_sorted(v, to_lower);
  factor(s.l, s.u, v.outer);
  return s;
}

}  // namespace

CompCol_ILUPreconditioner_double::CompCol_ILUPreconditioner_double(const CompCol_Mat_double& A)
    : dim_{A.dim(0), A.dim(1)} {
  Split s = incomplete_lu(
      A, vantra::precond_detail::columns_of, [](int row, int col) { return row > col; },
      factor_by_columns);
  l_ = std::move(s.l);
  u_ = std::move(s.u);
}

MV_Vector_double CompCol_ILUPreconditioner_double::solve(const MV_Vector_double& x) const {
  return two_solves(dcscsm_, x, dim_[1], l_, Step{0, 1, 1}, u_, Step{0, 2, 0}, kWho);
}

MV_Vector_double CompCol_ILUPreconditioner_double::trans_solve(const MV_Vector_double& x) const {
  return two_solves(dcscsm_, x, dim_[1], u_, Step{1, 2, 0}, l_, Step{1, 1, 1}, kWho);
}

CompRow_ILUPreconditioner_double::CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A)
    : dim_{A.dim(0), A.dim(1)} {
  Split s = incomplete_lu(
      A, vantra::precond_detail::rows_of, [](int col, int row) { return col < row; },
      factor_by_rows);
  l_ = std::move(s.l);
  u_ = std::move(s.u);
}

MV_Vector_double CompRow_ILUPreconditioner_double::solve(const MV_Vector_double& x) const {
  return two_solves(dcsrsm_, x, dim_[0], l_, Step{0, 1, 1}, u_, Step{0, 2, 0}, kWho);
}

MV_Vector_double CompRow_ILUPreconditioner_double::trans_solve(const MV_Vector_double& x) const {
  return two_solves(dcsrsm_, x, dim_[0], u_, Step{1, 2, 0}, l_, Step{1, 1, 1}, kWho);
}
