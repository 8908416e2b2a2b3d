// Sparse triangular solve C <- op(T)^-1 * B on one stored triangle, shared by
// the compressed-column and compressed-row kernels in both precisions.
//
// A stored vector is a column of T (compressed columns) or a row of T
// (compressed rows). Positions into val/indx are counted from pntr[0]; the
// solution entry numbered r (in the matrix's own base) is element r - 1 of a
// column of c, so vector i owns C_i = c[i + pntr[0] - 1]; B_i = b[i].
#ifndef VANTRA_SPBLAS_TRSM_KERNEL_H
#define VANTRA_SPBLAS_TRSM_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "common/vantra_fatal.h"

namespace vantra {
namespace trsm {

enum class Storage { Column, Row };

// Where the diagonal of a stored vector sits.
enum class Diagonal { Unit, First, Last };

struct Scheme {
  bool elimination;  // elimination (column-oriented) or substitution (row-oriented)
  bool forward;      // i = 0 .. m-1, or m-1 .. 0
  Diagonal diagonal;
};

// The compressed-row storage of T is the compressed-column storage of T^T, so
// every row of the table below maps to the column scheme with the other
// triangle and the other transa.
//   csc, T,   lower: forward elimination,   diagonal first
//   csc, T,   upper: backward elimination,  diagonal last
//   csc, T^T, lower: backward substitution, diagonal first
//   csc, T^T, upper: forward substitution,  diagonal last
inline Scheme choose_scheme(Storage storage, bool transposed, bool lower, bool unit) {
  if (storage == Storage::Row) {
    transposed = !transposed;
    lower = !lower;
  }
  Scheme s{};
  s.elimination = !transposed;
  s.forward = (lower != transposed);
  // Sorted by increasing index, a lower column starts with its diagonal.
  s.diagonal = unit ? Diagonal::Unit : (lower ? Diagonal::First : Diagonal::Last);
  return s;
}

// Arrays of one solve, with the offsets of the base folded in.
template <class T>
struct Triangle {
  std::int64_t m;
  const T* val;
  const int* indx;
  const int* pntr;
  std::int64_t base;  // pntr[0]
};

// Positions [lo, hi) of stored vector i relative to the start of val/indx,
// split into the diagonal position (or -1) and the other entries [olo, ohi).
struct VectorSpan {
  std::int64_t diag;
  std::int64_t olo;
  std::int64_t ohi;
};

template <class T>
inline VectorSpan span_of(const Triangle<T>& t, std::int64_t i, Diagonal d) {
  const std::int64_t lo = static_cast<std::int64_t>(t.pntr[i]) - t.base;
  const std::int64_t hi = static_cast<std::int64_t>(t.pntr[i + 1]) - t.base;
  VectorSpan s{-1, lo, hi};
  if (hi <= lo || d == Diagonal::Unit) return s;
  if (d == Diagonal::First) {
    s.diag = lo;
    s.olo = lo + 1;
  } else {
    s.diag = hi - 1;
    s.ohi = hi - 1;
  }
  return s;
}

// Value of the stored diagonal; an empty vector has none and counts as a
// zero pivot (the quotient becomes infinite or undefined, as for a stored 0).
template <class T>
inline T diagonal_value(const Triangle<T>& t, const VectorSpan& s) {
  return s.diag >= 0 ? t.val[s.diag] : T(0);
}

// One column: bcol is B(:, j), ccol is the column of c as passed.
template <class T>
void solve_column(const Triangle<T>& t, const Scheme& sc, T alpha, const T* bcol, T* ccol) {
  const std::int64_t m = t.m;
  // C_i and C_r (index value r) as element offsets into ccol.
  T* const c0 = ccol + (t.base - 1);  // C_0; addresses the same array as ccol
  auto at = [ccol](int r) -> T& { return ccol[static_cast<std::int64_t>(r) - 1]; };
  const bool unit = sc.diagonal == Diagonal::Unit;

  if (sc.elimination) {
    // C <- alpha * B, then eliminate column by column.
    if (c0 != bcol) {
      for (std::int64_t i = 0; i < m; ++i) c0[i] = (alpha == T(1)) ? bcol[i] : alpha * bcol[i];
    } else if (alpha != T(1)) {
      for (std::int64_t i = 0; i < m; ++i) c0[i] *= alpha;
    }
    for (std::int64_t k = 0; k < m; ++k) {
      const std::int64_t i = sc.forward ? k : m - 1 - k;
      const VectorSpan s = span_of(t, i, sc.diagonal);
      T x = c0[i];
      if (!unit) {
        x = x / diagonal_value(t, s);
        c0[i] = x;
      }
      // C_r <- C_r - x * v, in position order
      for (std::int64_t p = s.olo; p < s.ohi; ++p) at(t.indx[p]) -= x * t.val[p];
    }
  } else {
    for (std::int64_t k = 0; k < m; ++k) {
      const std::int64_t i = sc.forward ? k : m - 1 - k;
      const VectorSpan s = span_of(t, i, sc.diagonal);
      // C_i <- alpha * B_i - sum v * C_r, subtracted in position order
      T x = (alpha == T(1)) ? bcol[i] : alpha * bcol[i];
      for (std::int64_t p = s.olo; p < s.ohi; ++p) x -= t.val[p] * at(t.indx[p]);
      if (!unit) x = x / diagonal_value(t, s);
      c0[i] = x;
    }
  }
}

// The whole kernel behind the C entry points: checks the request in the fixed
// order, then solves column by column.
template <class T>
void triangular_solve(Storage storage, const int* transa, const int* m, const int* n,
                      const int* unitd, const T* alpha, const int* descra, const T* val,
                      const int* indx, const int* pntr, const T* b, const int* ldb, const T* beta,
                      T* c, const int* ldc) {
  if (descra[0] != 0) fatal("Must have general matrix\n");
  if (*beta != T(0)) fatal("beta != 0 not implemented\n");
  if (*transa != 0 && *transa != 1 && *transa != 2) fatal("Bad transa\n");
  if (descra[1] != 1 && descra[1] != 2) fatal("Bad descra[1]\n");
  if (descra[2] != 0 && descra[2] != 1) fatal("Bad descra[2]\n");
  if (*unitd != 1) fatal("unitd != 1 not implemented\n");

  if (*alpha == T(0)) return;
  if (*m <= 0 || *n <= 0) return;

  const Scheme sc = choose_scheme(storage, *transa != 0, descra[1] == 1, descra[2] == 1);
  const Triangle<T> t{*m, val, indx, pntr, pntr[0]};
  if (*n == 1) {
    solve_column(t, sc, *alpha, b, c);
    return;
  }
  const std::int64_t lb = *ldb;
  const std::int64_t lc = *ldc;
  for (std::int64_t j = 0; j < *n; ++j) solve_column(t, sc, *alpha, b + lb * j, c + lc * j);
}

}  // namespace trsm
}  // namespace vantra

#endif
