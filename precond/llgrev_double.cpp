// Greville-type approximate pseudo-inverse M = Z D V^T of a compressed-column
// matrix C: construction (column by column, with dropping and a rank test)
// and application of M and M^T through the compressed-column multiply.
//
// The construction costs time and memory in proportion to the entries it
// actually touches. Every floating-point quantity is formed with the same
// operations in the same order as the plain dense formulation (dense y of
// length n, dense work vectors of length m, a loop over every earlier column
// X); the sparse bookkeeping only leaves out terms that are exactly zero,
// whose omission changes at most the sign of a zero that is never stored.
#include "precond/llgrev_double.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>
#include <vector>

#include "spblas/vantrablas.h"

namespace {

constexpr double kDropFloor = 1e-16;  // smallest magnitude kept in V, u, CᵀC
constexpr double kCoefFloor = 1e-10;  // smallest coefficient s applied to y

long long millisecond_clock() {
  return static_cast<long long>(std::clock()) / (CLOCKS_PER_SEC / 1000);
}

// A count that must stay a 32-bit signed index.
void check_count(std::int64_t count) {
  if (count < 0 || count > INT_MAX) throw std::bad_alloc();
}

// Sparse accumulator over a dense index range: values, a membership flag and
// the list of touched positions, reset only where touched.
struct Accumulator {
  std::vector<double> value;
  std::vector<unsigned char> on;
  std::vector<int> list;

  explicit Accumulator(int size) : value(static_cast<std::size_t>(size), 0.0),
                                   on(static_cast<std::size_t>(size), 0) {}
  double& at(int k) {
    if (!on[k]) {
      on[k] = 1;
      value[k] = 0.0;
      list.push_back(k);
    }
    return value[k];
  }
  void sort() { std::sort(list.begin(), list.end()); }
  void clear() {
    for (int k : list) {
      on[k] = 0;
      value[k] = 0.0;
    }
    list.clear();
  }
};

template <class T>
T* calloc_copy(const T* src, long long used, long long capacity) {
  if (capacity < 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(capacity);
  T* out = static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
  if (out != nullptr && used > 0) std::memcpy(out, src, static_cast<std::size_t>(used) * sizeof(T));
  return out;
}

// Pointer to element 1 of an array passed to the kernels (which address it
// through 1-based indices); a missing array stays missing.
template <class T>
T* from1(T* p) {
  return p != nullptr ? p + 1 : p;
}

}  // namespace

CompCol_LLGrevPreconditioner_double::CompCol_LLGrevPreconditioner_double()
    : Z_nz(0), V_nz(0), dims{0, 0}, breakdown(0) {}

CompCol_LLGrevPreconditioner_double::CompCol_LLGrevPreconditioner_double(
    const CompCol_Mat_double& C, double droptol, double deptol, double& elapsed)
    : Z_nz(0), V_nz(0), dims{C.dim(0), C.dim(1)}, breakdown(0) {
  const int m = C.dim(0);
  const int n = C.dim(1);
  check_count(static_cast<std::int64_t>(n) + 1);
  check_count(static_cast<std::int64_t>(m) + 1);

  D_val = MV_Vector_double(n, 0.0);
  Z_colptr = MV_Vector_int(n + 1, 0);
  if (n == 0) {
    // No column: empty factors, complete.
    V_colptr = MV_Vector_int(1, 0);
    elapsed = 0.0;
    return;
  }

  // ---- C's arrays and its row-wise copy (column indices ascend per row) ----
  const int nnz = C.NumNonzeros();
  const int* cptr = &C.col_ptr(0);
  const int* crow = nnz > 0 ? &C.row_ind(0) : nullptr;
  const double* cval = nnz > 0 ? &C.val(0) : nullptr;

  std::vector<int> rstart(static_cast<std::size_t>(m) + 1, 0);
  for (int p = 0; p < nnz; ++p) rstart[crow[p] + 1] += 1;
  for (int r = 0; r < m; ++r) rstart[r + 1] += rstart[r];
  std::vector<int> rcol(static_cast<std::size_t>(nnz));
  std::vector<double> rval(static_cast<std::size_t>(nnz));
  {
    std::vector<int> cursor(rstart.begin(), rstart.end() - 1);
    for (int j = 0; j < n; ++j)
      for (int p = cptr[j]; p < cptr[j + 1]; ++p) {
        const int q = cursor[crow[p]]++;
        rcol[q] = j;
        rval[q] = cval[p];
      }
  }

  // ---- column norms ||c_j|| ----
  std::vector<double> cnorm(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = cptr[j]; p < cptr[j + 1]; ++p) s += cval[p] * cval[p];
    cnorm[j] = std::sqrt(s);
  }

  // ---- growing factors and their working structure ----
  std::vector<double> zval;
  std::vector<int> zrow;
  std::vector<double> vval;
  std::vector<int> vrow;
  std::vector<int> vptr(static_cast<std::size_t>(n) + 1, 0);
  int* zptr = Z_colptr.data();
  // Row structure of Z so far: for row r, the (column X, position) of each
  // stored Z(r, X), X ascending.
  std::vector<std::vector<std::pair<int, int>>> zrows(static_cast<std::size_t>(n));
  // Rows of the v's of dependent columns: for row r, (column X, v_X[r]) of
  // every dependent X with a stored v_X[r], X ascending.
  std::vector<std::vector<std::pair<int, double>>> deprows;
  // -1 for an independent column, else its dependent slot number.
  std::vector<int> kind(static_cast<std::size_t>(n), -1);
  int slots = 0;

  auto append_z = [&](int row, double value, int col) {
    check_count(static_cast<std::int64_t>(zval.size()) + 1);
    zrows[row].emplace_back(col, static_cast<int>(zval.size()));
    zval.push_back(value);
    zrow.push_back(row);
  };
  auto append_v = [&](int row, double value) {
    check_count(static_cast<std::int64_t>(vval.size()) + 1);
    vval.push_back(value);
    vrow.push_back(row);
  };

  Accumulator y(n);     // the column of Z being formed (dense y)
  Accumulator coef(n);  // coefficients s of the earlier columns, later g
  Accumulator gram(n);  // rows < i of column i of CᵀC
  Accumulator u(m);     // C z_i, or the v of a dependent column
  std::vector<double> scat(static_cast<std::size_t>(m), 0.0);  // c_i scattered

  // u += C y over the touched positions of y in ascending order (the product
  // C*y adds y[l]*C(r, l) column by column, entries in storage order).
  auto times_c = [&](Accumulator& out, const Accumulator& in) {
    for (int l : in.list) {
      const double yl = in.value[l];
      for (int p = cptr[l]; p < cptr[l + 1]; ++p) out.at(crow[p]) += yl * cval[p];
    }
  };

  const long long t1 = millisecond_clock();

  // ---- column 0 ----
  double O = cnorm[0] * cnorm[0];
  if (cnorm[0] <= kCoefFloor) {
    breakdown = 1;
    return;
  }
  D_val[0] = 1.0 / O;
  append_z(0, 1.0, 0);
  zptr[1] = 1;
  for (int p = cptr[0]; p < cptr[1]; ++p) u.at(crow[p]) += 1.0 * cval[p];
  u.sort();
  for (int r : u.list)
    if (std::fabs(u.value[r]) > kDropFloor) append_v(r, u.value[r]);
  u.clear();
  vptr[1] = static_cast<int>(vval.size());

  // ---- columns 1 .. n-1 ----
  for (int i = 1; i < n; ++i) {
    const int cb = cptr[i], ce = cptr[i + 1];

    // Column i of CᵀC, rows j < i: w[j] = sum over the entries (r, i) in
    // storage order, then over row r's entries (r, j), of C(r, j)*v[r].
    for (int p = cb; p < ce; ++p) scat[crow[p]] = cval[p];
    for (int p = cb; p < ce; ++p) {
      const int r = crow[p];
      const double vr = scat[r];
      for (int q = rstart[r]; q < rstart[r + 1] && rcol[q] < i; ++q) gram.at(rcol[q]) += rval[q] * vr;
    }
    gram.sort();

    // Coefficients s of the earlier columns. Independent X: z_X^T (CᵀC) e_i,
    // summed over ascending rows; dependent X: v_X^T c_i, summed over the
    // entries of c_i in storage order. Every other X has s = 0 exactly.
    for (int r : gram.list) {
      const double grv = gram.value[r];
      if (!(std::fabs(grv) >= kDropFloor)) continue;
      for (const auto& e : zrows[r])
        if (kind[e.first] < 0) coef.at(e.first) += zval[e.second] * grv;
    }
    gram.clear();
    if (slots > 0)
      for (int p = cb; p < ce; ++p) {
        const double cv = cval[p];
        for (const auto& e : deprows[crow[p]]) coef.at(e.first) += e.second * cv;
      }
    coef.sort();

    // y = -k_i: subtract s*z_X for X ascending with |s| > 1e-10.
    for (int X : coef.list) {
      const double s = coef.value[X] * D_val[X];
      if (!(std::fabs(s) > kCoefFloor)) continue;
      for (int p = zptr[X]; p < zptr[X + 1]; ++p) {
        double& yl = y.at(zrow[p]);
        yl = yl - s * zval[p];
      }
    }
    coef.clear();

    // Drop relative to the largest |y[l]|, then the diagonal.
    double mu = 0.0;
    for (int l : y.list)
      if (std::fabs(y.value[l]) > mu) mu = std::fabs(y.value[l]);
    const double bound = droptol * mu;
    if (bound < 0.0) {
      // A negative bound keeps every position l < i, zeros included.
      for (int l = 0; l < i; ++l)
        if (std::fabs(y.value[l]) > bound) append_z(l, y.value[l], i);
    } else {
      y.sort();
      for (int l : y.list) {
        if (std::fabs(y.value[l]) > bound)
          append_z(l, y.value[l], i);
        else
          y.value[l] = 0.0;
      }
    }
    const int zb = zptr[i];
    append_z(i, 1.0, i);
    zptr[i + 1] = static_cast<int>(zval.size());

    // u = C z_i and Y = sum of u[r]^2 over |u[r]| > 1e-16, r ascending.
    for (int p = zb; p < zptr[i + 1]; ++p) {
      const int l = zrow[p];
      const double zl = zval[p];
      for (int q = cptr[l]; q < cptr[l + 1]; ++q) u.at(crow[q]) += cval[q] * zl;
    }
    u.sort();
    double Y = 0.0;
    for (int r : u.list)
      if (std::fabs(u.value[r]) > kDropFloor) Y += u.value[r] * u.value[r];
    D_val[i] = 1.0 / Y;

    if (std::sqrt(Y) > std::sqrt(O) * (deptol * cnorm[i])) {
      // Independent: v_i = C z_i.
      for (int r : u.list)
        if (std::fabs(u.value[r]) > kDropFloor) append_v(r, u.value[r]);
      u.clear();
    } else {
      // Dependent: v_i = V D Z^T k_i over the columns before i.
      u.clear();
      kind[i] = slots++;
      if (deprows.empty()) deprows.resize(static_cast<std::size_t>(m));
      double zz = 0.0;
      for (int p = zb; p < zptr[i + 1]; ++p) zz += zval[p] * zval[p];
      D_val[i] = 1.0 / zz;

      // g = Z^T y over the first i columns: g[X] adds y[l]*Z(l, X) over the
      // rows l of column X in ascending order.
      for (int p = zb; p < zptr[i + 1] - 1; ++p) {
        const int l = zrow[p];
        const double yl = y.value[l];
        for (const auto& e : zrows[l])
          if (e.first < i) coef.at(e.first) += yl * zval[e.second];
      }
      coef.sort();
      for (int X : coef.list) coef.value[X] = D_val[X] * coef.value[X];

      // y = -sum of g[X]*z_X over independent X with |g[X]| > 1e-16.
      y.clear();
      for (int X : coef.list) {
        const double g = coef.value[X];
        if (kind[X] >= 0 || !(std::fabs(g) > kDropFloor)) continue;
        for (int p = zptr[X]; p < zptr[X + 1]; ++p) {
          double& yl = y.at(zrow[p]);
          yl = yl - g * zval[p];
        }
      }
      y.sort();
      // v = C y, then v -= g[X]*v_X for dependent X with |g[X]| > 1e-16.
      times_c(u, y);
      for (int X : coef.list) {
        const double g = coef.value[X];
        if (kind[X] < 0 || !(std::fabs(g) > kDropFloor)) continue;
        for (int p = vptr[X]; p < vptr[X + 1]; ++p) {
          double& vr = u.at(vrow[p]);
          vr = vr - g * vval[p];
        }
      }
      coef.clear();
      u.sort();
      for (int r : u.list) {
        const double v = u.value[r];
        if (std::fabs(v) > kDropFloor) {
          append_v(r, v);
          deprows[r].emplace_back(i, v);
        }
      }
      u.clear();
    }
    vptr[i + 1] = static_cast<int>(vval.size());
    y.clear();
    O = O + cnorm[i] * cnorm[i];
  }

  const long long t2 = millisecond_clock();
  elapsed = static_cast<double>(t2 - t1) / 1000.0;

  // Release the working data, then move the factors into the members.
  {
    decltype(zrows)().swap(zrows);
    decltype(deprows)().swap(deprows);
    std::vector<int>().swap(rcol);
    std::vector<double>().swap(rval);
  }
  Z_nz = static_cast<int>(zval.size());
  Z_val = MV_Vector_double(zval.data(), Z_nz);
  std::vector<double>().swap(zval);
  Z_rowind = MV_Vector_int(zrow.data(), Z_nz);
  std::vector<int>().swap(zrow);
  V_nz = static_cast<int>(vval.size());
  V_val = MV_Vector_double(vval.data(), V_nz);
  std::vector<double>().swap(vval);
  V_rowind = MV_Vector_int(vrow.data(), V_nz);
  std::vector<int>().swap(vrow);
  V_colptr = MV_Vector_int(vptr.data(), n + 1);
}

long long CompCol_LLGrevPreconditioner_double::z_capacity() const {
  const long long n = dims[1];
  return Z_colptr.size() > 0 ? n * (n + 1) / 2 : 0;
}

long long CompCol_LLGrevPreconditioner_double::v_capacity() const {
  return V_colptr.size() > 0 ? static_cast<long long>(dims[0]) * dims[1] : 0;
}

// ---- application ----------------------------------------------------------

MV_Vector_double CompCol_LLGrevPreconditioner_double::solve(const MV_Vector_double& x) const {
  int m = dims[0], n = dims[1];
  int one = 1, notrans = 0, trans = 1;
  double alpha = 1.0, beta = 1.0;
  const int descra[3] = {0, 0, 0};
  MV_Vector_double t(n, 0.0), r(n, 0.0), w(n, 0.0);
  // t = V^T x
  dcscmm_(&trans, &n, &one, &m, &alpha, descra, V_val.data(), V_rowind.data(), V_colptr.data(),
          from1(x.data()), &m, &beta, t.data(), &n, w.data(), &n);
  for (int k = 0; k < n; ++k) t[k] = D_val[k] * t[k];
  // r = Z t
  dcscmm_(&notrans, &n, &one, &n, &alpha, descra, Z_val.data(), Z_rowind.data(), Z_colptr.data(),
          t.data(), &n, &beta, from1(r.data()), &n, from1(w.data()), &n);
  return r;
}

MV_Vector_double CompCol_LLGrevPreconditioner_double::trans_solve(
    const MV_Vector_double& x) const {
  int m = dims[0], n = dims[1];
  int one = 1, notrans = 0, trans = 1;
  double alpha = 1.0, beta = 1.0;
  const int descra[3] = {0, 0, 0};
  MV_Vector_double t(n, 0.0), r(m, 0.0), w(n, 0.0);
  // t = Z^T x
  dcscmm_(&trans, &n, &one, &n, &alpha, descra, Z_val.data(), Z_rowind.data(), Z_colptr.data(),
          from1(x.data()), &n, &beta, t.data(), &n, w.data(), &n);
  for (int k = 0; k < n; ++k) t[k] = D_val[k] * t[k];
  w = MV_Vector_double(m, 0.0);
  // r = V t
  dcscmm_(&notrans, &m, &one, &n, &alpha, descra, V_val.data(), V_rowind.data(), V_colptr.data(),
          t.data(), &n, &beta, from1(r.data()), &m, from1(w.data()), &m);
  return r;
}

MV_Vector_double CompCol_LLGrevPreconditioner_double::Bsolve(const CompCol_Mat_double& A,
                                                             const MV_Vector_double& x) const {
  if (A.dim(0) < A.dim(1)) return trans_solve(x);
  return solve(x);
}

// ---- accessors --------------------------------------------------------------

double* CompCol_LLGrevPreconditioner_double::get_D_val() const {
  return calloc_copy(D_val.data(), D_val.size(), D_val.size());
}
double* CompCol_LLGrevPreconditioner_double::get_Z_val() const {
  return calloc_copy(Z_val.data(), Z_val.size(), z_capacity());
}
double* CompCol_LLGrevPreconditioner_double::get_V_val() const {
  return calloc_copy(V_val.data(), V_val.size(), v_capacity());
}
int* CompCol_LLGrevPreconditioner_double::get_Z_colptr() const {
  return calloc_copy(Z_colptr.data(), Z_colptr.size(), Z_colptr.size());
}
int* CompCol_LLGrevPreconditioner_double::get_Z_rowind() const {
  return calloc_copy(Z_rowind.data(), Z_rowind.size(), z_capacity());
}
int* CompCol_LLGrevPreconditioner_double::get_V_colptr() const {
  return calloc_copy(V_colptr.data(), V_colptr.size(), V_colptr.size());
}
int* CompCol_LLGrevPreconditioner_double::get_V_rowind() const {
  return calloc_copy(V_rowind.data(), V_rowind.size(), v_capacity());
}
