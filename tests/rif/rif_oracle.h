// Reference RIF factorisation written as the plain dense steps: a working
// triangle W of n(n+1)/2 doubles initialised to the identity and, for each
// pivot i, a full pass over every later column j. Slow and memory-hungry on
// purpose; the tests and benchmarks hold the sparse construction against it
// bit for bit.
#ifndef VANTRA_TESTS_RIF_RIF_ORACLE_H
#define VANTRA_TESTS_RIF_RIF_ORACLE_H

#include <cmath>
#include <cstdint>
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

inline Factor factor(const Csc& C, double droptol) {
  const int m = C.m;
  const int n = C.n;
  Factor F;
  auto at = [](std::int64_t k, std::int64_t j) { return j * (j + 1) / 2 + k; };
  std::vector<double> W(static_cast<std::size_t>(at(0, n)), 0.0);
  for (int j = 0; j < n; ++j) W[at(j, j)] = 1.0;
  std::vector<double> norm(n);
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = C.ptr[j]; p < C.ptr[j + 1]; ++p) s += C.val[p] * C.val[p];
    norm[j] = std::sqrt(s);
  }
  std::vector<double> u(m);
  for (int i = 0; i < n; ++i) {
    // u = c_i
    for (int r = 0; r < m; ++r) u[r] = 0.0;
    for (int p = C.ptr[i]; p < C.ptr[i + 1]; ++p) u[C.row[p]] = C.val[p];
    // u += W(l,i) c_l where |W(l,i)| > droptol |c_i|
    for (int l = 0; l < i; ++l) {
      const double w = W[at(l, i)];
      if (std::fabs(w) > droptol * norm[i])
        for (int p = C.ptr[l]; p < C.ptr[l + 1]; ++p) u[C.row[p]] = u[C.row[p]] + w * C.val[p];
    }
    // p = u.u
    double piv = 0.0;
    for (int r = 0; r < m; ++r) piv += u[r] * u[r];
    if (std::fabs(piv) < 1e-16) {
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
      if (std::fabs(theta) > droptol * norm[j])
        for (int k = 0; k <= i; ++k) W[at(k, j)] = W[at(k, j)] - theta * W[at(k, i)];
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
