// Internal building blocks of the multiply kernels
//   C <- alpha*op(A)*B + beta*C
// shared by the coordinate, compressed-column and compressed-row families and
// by both precisions. Index values are 1-based positions into the dense block
// they address; pointer arrays carry their own base pntr[0]. Offsets into B
// and C are 64-bit. B and C must not overlap.
#ifndef VANTRA_SPBLAS_SPBLAS_MM_H
#define VANTRA_SPBLAS_SPBLAS_MM_H

#include <cstdint>

#include "common/team_placement.h"
#include "common/vantra_fatal.h"
#include "common/vantra_threads.h"

namespace vantra {
namespace spblas {

inline void check_general(const int* descra) {
  if (descra[0] != 0) vantra::fatal("Must have general matrix\n");
}

inline bool is_transposed(int transa) { return transa == 1 || transa == 2; }

// Offset of column j of a block with leading dimension ld; column 0 is at 0
// whatever ld holds, so with n = 1 the leading dimension is never used.
inline std::int64_t column_offset(int ld, int j) {
  return static_cast<std::int64_t>(ld) * static_cast<std::int64_t>(j);
}

// Offset of the element that the 1-based index value r designates.
inline std::int64_t one_based(int r) { return static_cast<std::int64_t>(r) - 1; }

// C <- beta*C on the m x n block: beta = 1 leaves it, beta = 0 writes zeros
// without reading, otherwise every entry is multiplied.
template <class Real>
void scale_output(int m, int n, Real beta, Real* c, int ldc) {
  if (beta == Real(1) || m <= 0 || n <= 0) return;
  for (int j = 0; j < n; j++) {
    Real* cj = c + column_offset(ldc, j);
    if (beta == Real(0)) {
      for (int i = 0; i < m; i++) cj[i] = Real(0);
    } else {
      for (int i = 0; i < m; i++) cj[i] *= beta;
    }
  }
}

// Coordinate accumulation on one column: C(r_t) += alpha*val[t]*B(s_t),
// t = 0 .. nnz-1. The term is b*val for alpha = 1 and (b*alpha)*val otherwise.
template <class Real, bool UnitAlpha>
void coo_column(Real alpha, const Real* val, const int* rside, const int* sside, int nnz,
                const Real* b, Real* c) {
  for (int t = 0; t < nnz; t++) {
    const Real bb = b[one_based(sside[t])];
    const Real bv = UnitAlpha ? bb : bb * alpha;
    c[one_based(rside[t])] += bv * val[t];
  }
}

// Scatter accumulation on one column: for outer entry i, C(indx(p)) +=
// alpha*val(p)*b[i] over its positions p in storage order.
template <class Real, bool UnitAlpha>
void scatter_column(int count, Real alpha, const Real* val, const int* indx, const int* pntr,
                    const Real* b, Real* c) {
  if (count <= 0) return;  // pntr is not read
  const std::int64_t base = pntr[0];
  for (int i = 0; i < count; i++) {
    const Real bv = UnitAlpha ? b[i] : b[i] * alpha;
    const std::int64_t end = pntr[i + 1] - base;
    for (std::int64_t p = pntr[i] - base; p < end; p++) c[one_based(indx[p])] += bv * val[p];
  }
}

// Threads for a product over `count` outer entries holding `entries` terms.
inline int product_threads(int count, std::int64_t entries) {
  return count > 1 ? vantra::threads_for(entries, vantra::kEntriesPerThread) : 1;
}

// Outer entries of at least this many terms on average are gathered two at a
// time: two chains of additions in flight instead of one (a tenth to a
// third less time on rows of 10 to 35 terms), while shorter ones lose more
// to the pair's extra loops than they gain.
constexpr std::int64_t kPairedTerms = 4;

// Gather accumulation on one column: c[i] += alpha*val(p)*B(indx(p)) over the
// positions p of outer entry i in storage order. The running sum starts from
// c[i] (from +0 without reading c when FromZero: beta = 0, the same sums as
// zeroing c first) and adds one term at a time, exactly as storing after
// every term. Two neighbouring entries may be summed side by side, each
// still in its own order, so the sums are the same. Each c[i] is summed by
// one thread, so the result is that of one thread.
template <class Real, bool UnitAlpha, bool FromZero = false>
void gather_column(int count, Real alpha, const Real* val, const int* indx, const int* pntr,
                   const Real* b, Real* c) {
  if (count <= 0) return;  // pntr is not read
  const std::int64_t base = pntr[0];
  const std::int64_t entries = static_cast<std::int64_t>(pntr[count]) - base;
  const int t = product_threads(count, entries);
  auto term = [=](std::int64_t p) {
    const Real bb = b[one_based(indx[p])];
    const Real bv = UnitAlpha ? bb : bb * alpha;
    return bv * val[p];
  };
  auto row = [=](int i) {
    const std::int64_t end = pntr[i + 1] - base;
    Real s = FromZero ? Real(0) : c[i];
    for (std::int64_t p = pntr[i] - base; p < end; p++) s += term(p);
    c[i] = s;
  };
  // Entries i and i + 1: their common length side by side, then the rest of
  // the longer one.
  auto two_rows = [=](int i) {
    std::int64_t p = pntr[i] - base, q = pntr[i + 1] - base;
    const std::int64_t p_end = q, q_end = pntr[i + 2] - base;
    Real s = FromZero ? Real(0) : c[i];
    Real u = FromZero ? Real(0) : c[i + 1];
    const std::int64_t common = p_end - p < q_end - q ? p_end - p : q_end - q;
    for (std::int64_t k = 0; k < common; k++) {
      s += term(p + k);
      u += term(q + k);
    }
    for (p += common; p < p_end; p++) s += term(p);
    for (q += common; q < q_end; q++) u += term(q);
    c[i] = s;
    c[i + 1] = u;
  };
  const bool paired = entries >= kPairedTerms * count;
  const int pairs = paired ? count / 2 : 0;
  // One thread: no parallel region at all (even one of one thread costs
  // about a microsecond).
  if (t > 1) {
    vantra::place_team(t);
    if (!paired) {
#pragma omp parallel for num_threads(t) schedule(static)
      for (int i = 0; i < count; i++) row(i);
      return;
    }
#pragma omp parallel for num_threads(t) schedule(static)
    for (int h = 0; h < pairs; h++) two_rows(2 * h);
  } else {
    for (int h = 0; h < pairs; h++) two_rows(2 * h);
  }
  for (int i = 2 * pairs; i < count; i++) row(i);
}

// Runs one per-column accumulation over the n columns of B and C.
template <class Real, class Column>
void over_columns(int n, const Real* b, int ldb, Real* c, int ldc, Column column) {
  if (n == 1) {
    column(b, c);
    return;
  }
  for (int j = 0; j < n; j++) column(b + column_offset(ldb, j), c + column_offset(ldc, j));
}

enum class Storage { Coo, Csc, Csr };

// gather_column over the n columns of B and C (alpha != 0).
template <class Real, bool FromZero>
void gather_columns(int m, int n, Real alpha, const Real* val, const int* indx, const int* pntr,
                    const Real* b, int ldb, Real* c, int ldc) {
  if (alpha == Real(1))
    over_columns(n, b, ldb, c, ldc, [&](const Real* bj, Real* cj) {
      gather_column<Real, true, FromZero>(m, alpha, val, indx, pntr, bj, cj);
    });
  else
    over_columns(n, b, ldb, c, ldc, [&](const Real* bj, Real* cj) {
      gather_column<Real, false, FromZero>(m, alpha, val, indx, pntr, bj, cj);
    });
}

// The whole kernel for compressed storage (csc / csr).
template <class Real, Storage S>
void compressed_mm(int transa, int m, int n, int k, Real alpha, const int* descra,
                   const Real* val, const int* indx, const int* pntr, const Real* b, int ldb,
                   Real beta, Real* c, int ldc) {
  check_general(descra);
  // csr with op(A) = A and csc with op(A) = A^T gather over m outer entries;
  // the other two scatter over k.
  const bool gather = (S == Storage::Csr) != is_transposed(transa);
  if (gather && beta == Real(0) && alpha != Real(0)) {
    // Every c[i] is written once, its sum started from zero: C is neither
    // cleared first nor read.
    gather_columns<Real, true>(m, n, alpha, val, indx, pntr, b, ldb, c, ldc);
    return;
  }
  scale_output(m, n, beta, c, ldc);
  if (alpha == Real(0)) return;
  if (gather) {
    gather_columns<Real, false>(m, n, alpha, val, indx, pntr, b, ldb, c, ldc);
  } else {
    if (alpha == Real(1))
      over_columns(n, b, ldb, c, ldc, [&](const Real* bj, Real* cj) {
        scatter_column<Real, true>(k, alpha, val, indx, pntr, bj, cj);
      });
    else
      over_columns(n, b, ldb, c, ldc, [&](const Real* bj, Real* cj) {
        scatter_column<Real, false>(k, alpha, val, indx, pntr, bj, cj);
      });
  }
}

// The whole kernel for coordinate storage.
template <class Real>
void coordinate_mm(int transa, int m, int n, Real alpha, const int* descra, const Real* val,
                   const int* indx, const int* jndx, int nnz, const Real* b, int ldb, Real beta,
                   Real* c, int ldc) {
  check_general(descra);
  scale_output(m, n, beta, c, ldc);
  if (alpha == Real(0)) return;
  const bool trans = is_transposed(transa);
  const int* rside = trans ? jndx : indx;  // indexes C
  const int* sside = trans ? indx : jndx;  // indexes B
  if (alpha == Real(1))
    over_columns(n, b, ldb, c, ldc, [&](const Real* bj, Real* cj) {
      coo_column<Real, true>(alpha, val, rside, sside, nnz, bj, cj);
    });
  else
    over_columns(n, b, ldb, c, ldc, [&](const Real* bj, Real* cj) {
      coo_column<Real, false>(alpha, val, rside, sside, nnz, bj, cj);
    });
}

}  // namespace spblas
}  // namespace vantra

#endif
