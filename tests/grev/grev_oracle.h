// The Greville construction written out in its plain dense form, step by step:
// a dense triangle for Z, a dense rectangle for V, a dense slot of m values
// per dependent column, a loop over every earlier column X for every column i,
// the transposed product g = Z^T y by the compressed-column kernel and the
// products C*y by the matrix class. The library's construction must give the
// same D, Z and V bit for bit. The slot store here has no limit, so the
// oracle also covers matrices with more than 1000 dependent columns.
#ifndef VANTRA_TESTS_GREV_GREV_ORACLE_H
#define VANTRA_TESTS_GREV_GREV_ORACLE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "mv/mv.h"
#include "sparse/compcol_double.h"
#include "spblas/vantrablas.h"

namespace grev_test {

struct OracleFactors {
  bool stopped = false;  // ||c_0|| <= 1e-10
  int dependent = 0;     // number of dependent columns
  std::vector<double> D;
  std::vector<double> Zval;  // capacity n(n+1)/2
  std::vector<int> Zrow;     // capacity n(n+1)/2
  std::vector<int> Zptr;     // n + 1
  int Znz = 0;
  std::vector<double> Vval;  // capacity n*m
  std::vector<int> Vrow;     // capacity n*m
  std::vector<int> Vptr;     // n + 1
  int Vnz = 0;
};

// Keeps, of the positions l in `list` (ascending), the `cap` with the largest
// |value[l]| (the lower position on a tie); returns the positions left out.
inline std::vector<int> bound_fill(std::vector<int>& list, const std::vector<double>& value,
                                   std::size_t cap) {
  std::vector<int> out;
  if (list.size() <= cap) return out;
  std::vector<int> order(list);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return std::fabs(value[a]) > std::fabs(value[b]); });
  out.assign(order.begin() + static_cast<std::ptrdiff_t>(cap), order.end());
  order.resize(cap);
  std::sort(order.begin(), order.end());
  list.swap(order);
  return out;
}

// The dense steps on 2^e C (2^e brings the largest column norm of C into
// [1, 2)), D and V brought back to the scale of C at the end; with r the
// largest column norm of 2^e C: ||c_0|| <= 1e-10 r stops; column i is
// independent when sqrt(Y) > sqrt(i) (deptol ||c_i||); the 1e-16 floors are
// times the scale of what they test (C^T C: r^2, C z and V of an independent
// column: r, g of an independent column: 1/r^2, v of a dependent column: 1/r);
// with the fill bound maxfill (<= 0: none): a column is formed from at most maxfill - 1
// earlier columns (largest |s|), keeps at most maxfill - 1 off-diagonal
// entries (largest |y|) and a dependent column's v at most maxfill times the
// largest entry count of a column of C (largest |v|); ties go to the lower index.
inline OracleFactors dense_greville(const CompCol_Mat_double& Cin, double droptol, double deptol,
                                    int maxfill = 0) {
  OracleFactors f;
  const int m = Cin.dim(0), n = Cin.dim(1);
  const int nnz = Cin.NumNonzeros();
  double largest = 0.0;
  int cmax = 0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = Cin.col_ptr(j); p < Cin.col_ptr(j + 1); ++p) s += Cin.val(p) * Cin.val(p);
    largest = std::max(largest, std::sqrt(s));
    cmax = std::max(cmax, Cin.col_ptr(j + 1) - Cin.col_ptr(j));
  }
  const int e = largest > 0.0 && std::isfinite(largest) ? -std::ilogb(largest) : 0;
  const double ref = largest > 0.0 && std::isfinite(largest) ? std::ldexp(largest, e) : 1.0;
  // Rounding floors, each of the scale of what it tests.
  const double floor_u = 1e-16 * ref;
  const double floor_g = 1e-16 * (ref * ref);
  const double floor_gi = 1e-16 / (ref * ref);
  const double floor_v = 1e-16 / ref;
  CompCol_Mat_double C(Cin);
  for (int p = 0; p < nnz; ++p) C.val(p) = std::ldexp(C.val(p), e);
  const std::size_t zcap = maxfill > 0 ? static_cast<std::size_t>(maxfill - 1) : static_cast<std::size_t>(n);
  const std::size_t vcap = maxfill > 0 ? static_cast<std::size_t>(maxfill) * std::max(cmax, 1)
                                       : static_cast<std::size_t>(m) + 1;
  auto cp = [&](int j) { return C.col_ptr(j); };
  auto ri = [&](int p) { return C.row_ind(p); };
  auto cv = [&](int p) { return C.val(p); };

  // Step 2: row-wise copy.
  std::vector<int> rs(static_cast<std::size_t>(m) + 1, 0);
  for (int p = 0; p < nnz; ++p) rs[ri(p) + 1]++;
  for (int r = 0; r < m; ++r) rs[r + 1] += rs[r];
  std::vector<int> rc(static_cast<std::size_t>(nnz));
  std::vector<double> rv(static_cast<std::size_t>(nnz));
  {
    std::vector<int> cur(rs.begin(), rs.end() - 1);
    for (int j = 0; j < n; ++j)
      for (int p = cp(j); p < cp(j + 1); ++p) {
        rc[cur[ri(p)]] = j;
        rv[cur[ri(p)]++] = cv(p);
      }
  }
  // Step 4: G = C^T C in compressed columns.
  std::vector<int> Gptr(static_cast<std::size_t>(n) + 1, 0), Grow;
  std::vector<double> Gval;
  for (int l = 0; l < n; ++l) {
    std::vector<double> w(static_cast<std::size_t>(n), 0.0), v(static_cast<std::size_t>(m), 0.0);
    for (int p = cp(l); p < cp(l + 1); ++p) v[ri(p)] = cv(p);
    for (int p = cp(l); p < cp(l + 1); ++p) {
      const int r = ri(p);
      for (int q = rs[r]; q < rs[r + 1]; ++q) w[rc[q]] += rv[q] * v[r];
    }
    for (int j = 0; j < n; ++j)
      if (std::fabs(w[j]) >= floor_g) {
        Grow.push_back(j);
        Gval.push_back(w[j]);
      }
    Gptr[l + 1] = static_cast<int>(Grow.size());
  }
  // Step 5.
  const std::size_t tri = static_cast<std::size_t>(n) * (n + 1) / 2;
  f.Zval.assign(tri, 0.0);
  f.Zrow.assign(tri, 0);
  f.Zptr.assign(static_cast<std::size_t>(n) + 1, 0);
  f.D.assign(static_cast<std::size_t>(n), 0.0);
  std::vector<std::vector<double>> store;
  std::vector<int> kind(static_cast<std::size_t>(n), 0);
  // Step 6.
  std::vector<double> nrm(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = cp(j); p < cp(j + 1); ++p) s += cv(p) * cv(p);
    nrm[j] = std::sqrt(s);
  }
  if (n == 0) {
    f.Vptr.assign(1, 0);
    return f;
  }
  // Step 8.
  const double O = nrm[0] * nrm[0];
  if (nrm[0] <= 1e-10 * ref) {
    f.stopped = true;
    return f;
  }
  f.D[0] = 1.0 / O;
  f.Zval[0] = 1.0;
  f.Zrow[0] = 0;
  f.Znz = 1;
  f.Zptr[1] = 1;
  kind[0] = -1;

  std::vector<double> y(static_cast<std::size_t>(n), 0.0);
  for (int i = 1; i < n; ++i) {
    for (int l = 0; l < i; ++l) y[l] = 0.0;  // step 9
    // Step 11: the coefficients first, then the bounded set of them applied.
    std::vector<double> coef(static_cast<std::size_t>(i), 0.0);
    std::vector<int> active;
    for (int X = 0; X < i; ++X) {
      double s = 0.0;
      if (kind[X] == -1) {
        int a = f.Zptr[X], b = Gptr[i];
        while (a < f.Zptr[X + 1] && b < Gptr[i + 1] && Grow[b] <= X) {
          if (f.Zrow[a] == Grow[b]) {
            s += f.Zval[a] * Gval[b];
            ++a;
            ++b;
          } else if (f.Zrow[a] < Grow[b]) {
            ++a;
          } else {
            ++b;
          }
        }
      } else {
        const std::vector<double>& slot = store[kind[X]];
        for (int p = cp(i); p < cp(i + 1); ++p) s += slot[ri(p)] * cv(p);
      }
      s = s * f.D[X];
      coef[X] = s;
      if (std::fabs(s) > 1e-10) active.push_back(X);
    }
    bound_fill(active, coef, zcap);
    for (int X : active)
      for (int p = f.Zptr[X]; p < f.Zptr[X + 1]; ++p)
        y[f.Zrow[p]] = y[f.Zrow[p]] - coef[X] * f.Zval[p];
    // Step 12.
    double mu = 0.0;
    for (int l = 0; l < i; ++l)
      if (std::fabs(y[l]) > mu) mu = std::fabs(y[l]);
    active.clear();
    for (int l = 0; l < i; ++l) {
      if (std::fabs(y[l]) > droptol * mu)
        active.push_back(l);
      else
        y[l] = 0.0;
    }
    for (int l : bound_fill(active, y, zcap)) y[l] = 0.0;
    for (int l : active) {
      f.Zval[f.Znz] = y[l];
      f.Zrow[f.Znz] = l;
      f.Znz++;
    }
    f.Zval[f.Znz] = 1.0;
    f.Zrow[f.Znz] = i;
    f.Znz++;
    f.Zptr[i + 1] = f.Znz;
    // Step 13.
    std::vector<double> u(static_cast<std::size_t>(m), 0.0);
    for (int p = f.Zptr[i]; p < f.Zptr[i + 1]; ++p) {
      const int l = f.Zrow[p];
      for (int q = cp(l); q < cp(l + 1); ++q) u[ri(q)] += cv(q) * f.Zval[p];
    }
    // Step 14.
    double Y = 0.0;
    for (int r = 0; r < m; ++r)
      if (std::fabs(u[r]) > floor_u) Y += u[r] * u[r];
    f.D[i] = 1.0 / Y;
    // Step 15.
    if (std::sqrt(Y) > std::sqrt(static_cast<double>(i)) * (deptol * nrm[i])) {
      kind[i] = -1;
    } else {
      // Step 16.
      kind[i] = static_cast<int>(store.size());
      store.emplace_back(static_cast<std::size_t>(m), 0.0);
      double zz = 0.0;
      for (int p = f.Zptr[i]; p < f.Zptr[i + 1]; ++p) zz += f.Zval[p] * f.Zval[p];
      f.D[i] = 1.0 / zz;
      std::vector<double> g(static_cast<std::size_t>(n), 0.0), work(static_cast<std::size_t>(n), 0.0);
      int transa = 1, mi = i, one = 1, ki = i, ld = i;
      double alpha = 1.0, beta = 1.0;
      int descra[3] = {0, 0, 0};
      dcscmm_(&transa, &mi, &one, &ki, &alpha, descra, f.Zval.data(), f.Zrow.data(),
              f.Zptr.data(), y.data() + 1, &ld, &beta, g.data(), &ld, work.data(), &ld);
      for (int X = 0; X < i; ++X) g[X] = f.D[X] * g[X];
      MV_Vector_double yy(n, 0.0);
      for (int X = 0; X < i; ++X)
        if (kind[X] == -1 && std::fabs(g[X]) > floor_gi)
          for (int p = f.Zptr[X]; p < f.Zptr[X + 1]; ++p)
            yy[f.Zrow[p]] = yy[f.Zrow[p]] - g[X] * f.Zval[p];
      MV_Vector_double v = C * yy;
      for (int X = 0; X < i; ++X)
        if (kind[X] != -1 && std::fabs(g[X]) > 1e-16) {
          const std::vector<double>& slot = store[kind[X]];
          for (int r = 0; r < m; ++r) v[r] = v[r] - g[X] * slot[r];
        }
      std::vector<double>& mine = store[kind[i]];
      std::vector<double> vv(static_cast<std::size_t>(m));
      active.clear();
      for (int r = 0; r < m; ++r) {
        vv[r] = v[r];
        if (std::fabs(v[r]) > floor_v) active.push_back(r);
      }
      bound_fill(active, vv, vcap);
      for (int r : active) mine[r] = v[r];
    }
  }
  f.dependent = static_cast<int>(store.size());
  // Step 19.
  const std::size_t rect = static_cast<std::size_t>(n) * m;
  f.Vval.assign(rect, 0.0);
  f.Vrow.assign(rect, 0);
  f.Vptr.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int S = 0; S < n; ++S) {
    if (kind[S] == -1) {
      MV_Vector_double yy(n, 0.0);
      for (int p = f.Zptr[S]; p < f.Zptr[S + 1]; ++p) yy[f.Zrow[p]] = f.Zval[p];
      MV_Vector_double v = C * yy;
      for (int r = 0; r < m; ++r)
        if (std::fabs(v[r]) > floor_u) {
          f.Vval[f.Vnz] = v[r];
          f.Vrow[f.Vnz++] = r;
        }
    } else {
      const std::vector<double>& slot = store[kind[S]];
      for (int r = 0; r < m; ++r)
        if (std::fabs(slot[r]) > floor_v) {
          f.Vval[f.Vnz] = slot[r];
          f.Vrow[f.Vnz++] = r;
        }
    }
    f.Vptr[S + 1] = f.Vnz;
  }
  // Back to the scale of C.
  for (int S = 0; S < n; ++S) {
    if (kind[S] == -1) f.D[S] = std::ldexp(f.D[S], 2 * e);
    for (int p = f.Vptr[S]; p < f.Vptr[S + 1]; ++p)
      f.Vval[p] = std::ldexp(f.Vval[p], kind[S] == -1 ? -e : e);
  }
  return f;
}

}  // namespace grev_test

#endif
