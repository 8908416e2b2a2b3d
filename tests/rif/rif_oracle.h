// Reference RIF factorisation written as the plain dense steps: a working
// triangle W of n(n+1)/2 doubles initialised to the identity and, for each
// pivot i, a full pass over every later column j. Slow and memory-hungry on
// purpose; the tests and benchmarks hold the sparse construction against it
// bit for bit.
#ifndef VANTRA_TESTS_RIF_RIF_ORACLE_H
#define VANTRA_TESTS_RIF_RIF_ORACLE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace rif_oracle {

// A matrix in compressed columns (0-based, ptr[0] = 0).
struct Csc {
  int m = 0;
  int n = 0;
  std::vector<int> ptr{0};
  std::vector<int> row;
  std::vector<double> val;
};

struct Factor {
  int breakdown = 0;
  int failed_column = -1;  // pivot that broke down
  std::vector<double> D;   // 1/p_j for the completed pivots
  std::vector<double> Zval;
  std::vector<int> Zrow;
  std::vector<int> Zptr;  // n + 1 (empty after a breakdown)
};

// The dense steps with the construction's scale rule and fill bound: the
// drop bounds are droptol*|c_j|/max_l |c_l|; a pivot breaks down below
// 1e-16 |c_i|^2 or at 0;
// column j takes at most maxfill - 1 updates (largest |theta|, the earlier
// pivot on a tie) and keeps at most maxfill - 1 nonzero off-diagonal entries
// (largest magnitude, the lower row on a tie). maxfill <= 0: no bound.
// The updates of a column are recorded as the pivots go by and applied, in
// pivot order, when the column becomes the pivot; that is the dense
// right-looking chain W(k,j) -= theta W(k,i) in the same order.
inline Factor factor(const Csc& C, double droptol, int maxfill = 0) {
  const int m = C.m;
  const int n = C.n;
  Factor F;
  const std::size_t cap = maxfill > 0 ? static_cast<std::size_t>(maxfill - 1) : static_cast<std::size_t>(n);
  auto at = [](std::int64_t k, std::int64_t j) { return j * (j + 1) / 2 + k; };
  std::vector<double> W(static_cast<std::size_t>(at(0, n)), 0.0);
  for (int j = 0; j < n; ++j) W[at(j, j)] = 1.0;
  std::vector<double> norm(n);
  double largest = 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = C.ptr[j]; p < C.ptr[j + 1]; ++p) s += C.val[p] * C.val[p];
    norm[j] = std::sqrt(s);
    if (norm[j] > largest) largest = norm[j];
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) largest = 1.0;
  std::vector<std::vector<std::pair<int, double>>> updates(n);  // (pivot, theta)
  std::vector<double> u(m);
  for (int i = 0; i < n; ++i) {
    // Column i: its selected updates in pivot order, then the entry bound.
    std::vector<std::pair<int, double>>& up = updates[i];
    if (up.size() > cap) {
      std::stable_sort(up.begin(), up.end(), [](const std::pair<int, double>& a,
                                                const std::pair<int, double>& b) {
        return std::fabs(a.second) > std::fabs(b.second);
      });
      up.resize(cap);
      std::sort(up.begin(), up.end());
    }
    for (const auto& t : up)
      for (int k = 0; k <= t.first; ++k) W[at(k, i)] = W[at(k, i)] - t.second * W[at(k, t.first)];
    std::vector<std::pair<double, int>> nz;
    for (int k = 0; k < i; ++k)
      if (W[at(k, i)] != 0.0) nz.emplace_back(std::fabs(W[at(k, i)]), k);
    if (nz.size() > cap) {
      std::stable_sort(nz.begin(), nz.end(), [](const std::pair<double, int>& a,
                                                const std::pair<double, int>& b) {
        return a.first > b.first;
      });
      for (std::size_t q = cap; q < nz.size(); ++q) W[at(nz[q].second, i)] = 0.0;
    }
    // u = c_i
    for (int r = 0; r < m; ++r) u[r] = 0.0;
    for (int p = C.ptr[i]; p < C.ptr[i + 1]; ++p) u[C.row[p]] = C.val[p];
    // u += W(l,i) c_l where |W(l,i)| > droptol |c_i| (on the normalised scale)
    for (int l = 0; l < i; ++l) {
      const double w = W[at(l, i)];
      if (std::fabs(w) > droptol * norm[i] / largest)
        for (int p = C.ptr[l]; p < C.ptr[l + 1]; ++p) u[C.row[p]] = u[C.row[p]] + w * C.val[p];
    }
    // p = u.u
    double piv = 0.0;
    for (int r = 0; r < m; ++r) piv += u[r] * u[r];
    if (piv == 0.0 || std::fabs(piv) < 1e-16 * (norm[i] * norm[i]) || !std::isfinite(piv)) {
      F.breakdown = 1;
      F.failed_column = i;
      return F;
    }
    F.D.push_back(1.0 / piv);
    // later columns
    for (int j = i + 1; j < n; ++j) {
      double s = 0.0;
      for (int p = C.ptr[j]; p < C.ptr[j + 1]; ++p) s += C.val[p] * u[C.row[p]];
      const double theta = s * F.D[i];
      if (std::fabs(theta) > droptol * norm[j] / largest) updates[j].emplace_back(i, theta);
    }
  }
  F.Zptr.push_back(0);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k <= j; ++k) {
      const double v = W[at(k, j)];
      if (std::fabs(v) > 1e-10) {
        F.Zval.push_back(v);
        F.Zrow.push_back(k);
      }
    }
    F.Zptr.push_back(static_cast<int>(F.Zval.size()));
  }
  return F;
}

// r = Z D Z^T v, summed in the order of the compressed-column kernel: the
// transposed product gathers each column in storage order, the plain product
// scatters column after column.
inline std::vector<double> apply_zdzt(const Factor& F, const std::vector<double>& v) {
  const int N = static_cast<int>(v.size());
  std::vector<double> t(N, 0.0), r(N, 0.0);
  for (int j = 0; j < N; ++j)
    for (int p = F.Zptr[j]; p < F.Zptr[j + 1]; ++p) t[j] = t[j] + v[F.Zrow[p]] * F.Zval[p];
  for (int k = 0; k < N; ++k) t[k] = F.D[k] * t[k];
  for (int j = 0; j < N; ++j)
    for (int p = F.Zptr[j]; p < F.Zptr[j + 1]; ++p) r[F.Zrow[p]] = r[F.Zrow[p]] + t[j] * F.Zval[p];
  return r;
}

// A^T v for A in compressed columns, each column summed in storage order.
inline std::vector<double> trans_mult(const Csc& A, const std::vector<double>& v) {
  std::vector<double> y(A.n, 0.0);
  for (int j = 0; j < A.n; ++j)
    for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) y[j] = y[j] + v[A.row[p]] * A.val[p];
  return y;
}

// B v as the preconditioner applies it: Z D Z^T A^T v when A has at least as
// many rows as columns (F built from A), else A^T Z D Z^T v (F built from A^T).
inline std::vector<double> bsolve(const Factor& F, const Csc& A, const std::vector<double>& v) {
  if (A.m < A.n) return trans_mult(A, apply_zdzt(F, v));
  return apply_zdzt(F, trans_mult(A, v));
}

}  // namespace rif_oracle

#endif
