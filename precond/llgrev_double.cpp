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

#include "common/memory_budget.h"
#include "precond/fill_bound.h"
#include "spblas/vantrablas.h"

namespace {

constexpr double kDropFloor = 1e-16;  // rounding floor of V, u, CᵀC, g (times their scale)
constexpr double kCoefFloor = 1e-10;  // smallest coefficient s applied to y

constexpr const char* kAdvice =
    "Use a larger droptol, a smaller maxfill, a smaller deptol or another command";
constexpr const char* kWhat = "the Greville construction (working storage)";

// Charges the growth of a vector's capacity to the budget.
template <class V>
void track(vantra::MemoryCharge& charge, std::uint64_t& held, const V& v) {
  const std::uint64_t now = vantra::bytes_of(v.capacity(), sizeof(typename V::value_type));
  if (now > held) {
    charge.grow(now - held, kWhat, kAdvice);
    held = now;
  }
}

// Keeps, of the positions in `list` (ascending), the `cap` whose |value| is
// largest (the lower position on a tie) and returns true when any was left
// out; the survivors stay in ascending order. `dropped` receives the others.
bool keep_largest(std::vector<int>& list, const std::vector<double>& value, std::size_t cap,
                  std::vector<int>* dropped) {
  if (list.size() <= cap) return false;
  std::vector<int> order(list);
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(cap), order.end(),
                   [&](int a, int b) {
                     const double x = std::fabs(value[a]), y = std::fabs(value[b]);
                     return x != y ? x > y : a < b;
                   });
  if (dropped != nullptr) dropped->assign(order.begin() + static_cast<std::ptrdiff_t>(cap), order.end());
  order.resize(cap);
  std::sort(order.begin(), order.end());
  list.swap(order);
  return true;
}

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
    : Z_nz(0), V_nz(0), dims{0, 0}, breakdown(0), fill_bound(0), fill_bitten(0) {}

CompCol_LLGrevPreconditioner_double::CompCol_LLGrevPreconditioner_double(
    const CompCol_Mat_double& C, double droptol, double deptol, double& elapsed, int maxfill)
    : Z_nz(0), V_nz(0), dims{C.dim(0), C.dim(1)}, breakdown(0), fill_bound(0), fill_bitten(0) {
  const int m = C.dim(0);
  const int n = C.dim(1);
  check_count(static_cast<std::int64_t>(n) + 1);
  check_count(static_cast<std::int64_t>(m) + 1);

  const int nnz = C.NumNonzeros();
  factor_charge.resize(vantra::bytes_of(static_cast<std::uint64_t>(n) + 1, 2 * (sizeof(double) + sizeof(int))),
                       "the Greville factors", kAdvice);
  // Storage of the size of C, of its rows and of its columns for the whole
  // construction; the factors and their row structure are charged as they grow.
  // Per column: norm, V's pointer, Z's row list, kind, three accumulators,
  // two index lists; per row: row start, the u accumulator, the scattered
  // c_i, the dependent rows; per entry: the row-wise copy and scaled values.
  constexpr std::uint64_t per_column = 8 + 4 + 24 + 4 + 3 * (8 + 1 + 4) + 2 * 4;
  constexpr std::uint64_t per_row = 4 + (8 + 1 + 4) + 8 + 24;
  vantra::MemoryCharge work(vantra::bytes_of(static_cast<std::uint64_t>(n), per_column) +
                                vantra::bytes_of(static_cast<std::uint64_t>(m) + 1, per_row) +
                                vantra::bytes_of(static_cast<std::uint64_t>(nnz), 4 + 8 + 8),
                            kWhat, kAdvice);
  vantra::MemoryCharge growth;
  std::uint64_t held_z = 0, held_zr = 0, held_v = 0, held_vr = 0, held_rows = 0;
  std::uint64_t held_dep = 0;  // dependent-row entries not charged yet

  D_val = MV_Vector_double(n, 0.0);
  Z_colptr = MV_Vector_int(n + 1, 0);
  fill_bound = vantra::effective_maxfill(maxfill, n, nnz);
  if (n == 0) {
    // No column: empty factors, complete.
    V_colptr = MV_Vector_int(1, 0);
    elapsed = 0.0;
    return;
  }

  // ---- C's arrays and its row-wise copy (column indices ascend per row) ----
  const int* cptr = &C.col_ptr(0);
  const int* crow = nnz > 0 ? &C.row_ind(0) : nullptr;
  const double* cval = nnz > 0 ? &C.val(0) : nullptr;

  // Work on 2^e C, the largest column norm in [1, 2): every fixed floor
  // below then acts relative to the scale of C, and s C for s a power of two
  // gives the factors of C exactly scaled. Z does not change with the scale;
  // D and V are brought back to C at the end. The first-column test is
  // taken relative to the largest column norm itself and the rank test
  // relative to the column tested, so that they decide alike for every s.
  int cmax = 0;  // the largest entry count of a column
  double largest = 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = cptr[j]; p < cptr[j + 1]; ++p) s += cval[p] * cval[p];
    const double norm = std::sqrt(s);
    if (norm > largest || std::isnan(norm)) largest = norm;
    cmax = std::max(cmax, cptr[j + 1] - cptr[j]);
  }
  const int scale_exp = vantra::normalising_exponent(largest);
  std::vector<double> scaled;
  if (scale_exp != 0) {
    scaled.resize(static_cast<std::size_t>(nnz));
    for (int p = 0; p < nnz; ++p) scaled[p] = std::ldexp(cval[p], scale_exp);
    cval = scaled.data();
  }
  // Bounds of the fill: entries per column of Z besides the diagonal, earlier
  // columns a column is formed from, and entries per column of V.
  const std::size_t zcap = static_cast<std::size_t>(fill_bound - 1);
  const std::size_t vcap = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(fill_bound) * std::max(cmax, 1), INT_MAX));
  std::vector<int> dropped;
  std::vector<int> active;  // positions that pass a test, before the fill bound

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

  // ---- column norms ||c_j|| (of 2^e C) and the largest of them ----
  std::vector<double> cnorm(static_cast<std::size_t>(n));
  double ref = 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int p = cptr[j]; p < cptr[j + 1]; ++p) s += cval[p] * cval[p];
    cnorm[j] = std::sqrt(s);
    ref = std::max(ref, cnorm[j]);
  }
  if (!(ref > 0.0) || !std::isfinite(ref)) ref = 1.0;
  // The floors below which entries count as rounding noise, each of the scale
  // of what it tests: C z and V of an independent column (ref), C^T C
  // (ref^2), the coefficients g of independent columns (1/ref^2) and v of a
  // dependent column (1/ref); g of a dependent column has no scale.
  const double floor_u = kDropFloor * ref;
  const double floor_g = kDropFloor * (ref * ref);
  const double floor_gi = kDropFloor / (ref * ref);
  const double floor_v = kDropFloor / ref;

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
    track(growth, held_z, zval);
    track(growth, held_zr, zrow);
    // The row lists grow by doubling: charged at twice their entries.
    const std::uint64_t rows_now = vantra::bytes_of(zval.size(), 2 * sizeof(std::pair<int, int>));
    if (rows_now >= held_rows + (std::uint64_t(1) << 20)) {
      growth.grow(rows_now - held_rows, kWhat, kAdvice);
      held_rows = rows_now;
    }
  };
  auto append_v = [&](int row, double value) {
    check_count(static_cast<std::int64_t>(vval.size()) + 1);
    vval.push_back(value);
    vrow.push_back(row);
    track(growth, held_v, vval);
    track(growth, held_vr, vrow);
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
  const double O = cnorm[0] * cnorm[0];
  if (cnorm[0] <= kCoefFloor * ref) {
    breakdown = 1;
    return;
  }
  D_val[0] = 1.0 / O;
  append_z(0, 1.0, 0);
  zptr[1] = 1;
  for (int p = cptr[0]; p < cptr[1]; ++p) u.at(crow[p]) += 1.0 * cval[p];
  u.sort();
  for (int r : u.list)
    if (std::fabs(u.value[r]) > floor_u) append_v(r, u.value[r]);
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
      if (!(std::fabs(grv) >= floor_g)) continue;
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

    // y = -k_i: subtract s*z_X for X ascending with |s| > 1e-10, from at most
    // zcap earlier columns (those of largest |s|).
    active.clear();
    for (int X : coef.list) {
      const double s = coef.value[X] * D_val[X];
      coef.value[X] = s;
      if (std::fabs(s) > kCoefFloor) active.push_back(X);
    }
    if (keep_largest(active, coef.value, zcap, nullptr)) fill_bitten = 1;
    for (int X : active) {
      const double s = coef.value[X];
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
    active.clear();
    if (bound < 0.0) {
      // A negative bound keeps every position l < i, zeros included.
      for (int l = 0; l < i; ++l)
        if (std::fabs(y.value[l]) > bound) active.push_back(l);
    } else {
      y.sort();
      for (int l : y.list) {
        if (std::fabs(y.value[l]) > bound)
          active.push_back(l);
        else
          y.value[l] = 0.0;
      }
    }
    // Fill bound: the zcap entries of largest magnitude stay.
    if (keep_largest(active, y.value, zcap, &dropped)) {
      fill_bitten = 1;
      for (int l : dropped) y.value[l] = 0.0;
    }
    for (int l : active) append_z(l, y.value[l], i);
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
      if (std::fabs(u.value[r]) > floor_u) Y += u.value[r] * u.value[r];
    D_val[i] = 1.0 / Y;

    // Rank test relative to the column itself: |C z_i| > deptol sqrt(i) |c_i|,
    // the sqrt(O) of unit columns (O = sum of |c_j|^2 over j < i) without
    // their scale, so that neither a scaling of C nor of its columns changes it.
    if (std::sqrt(Y) > std::sqrt(static_cast<double>(i)) * (deptol * cnorm[i])) {
      // Independent: v_i = C z_i.
      for (int r : u.list)
        if (std::fabs(u.value[r]) > floor_u) append_v(r, u.value[r]);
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
        if (kind[X] >= 0 || !(std::fabs(g) > floor_gi)) continue;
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
      active.clear();
      for (int r : u.list)
        if (std::fabs(u.value[r]) > floor_v) active.push_back(r);
      if (keep_largest(active, u.value, vcap, nullptr)) fill_bitten = 1;
      for (int r : active) {
        const double v = u.value[r];
        append_v(r, v);
        deprows[r].emplace_back(i, v);
        held_dep += 2 * sizeof(std::pair<int, double>);  // lists grow by doubling
      }
      u.clear();
      if (held_dep >= (std::uint64_t(1) << 20)) {
        growth.grow(held_dep, kWhat, kAdvice);
        held_dep = 0;
      }
    }
    vptr[i + 1] = static_cast<int>(vval.size());
    y.clear();
  }

  const long long t2 = millisecond_clock();
  elapsed = static_cast<double>(t2 - t1) / 1000.0;

  // Back to the scale of C: an independent column has D = 1/|C z|^2 and
  // v = C z, a dependent one D = 1/|z|^2 (no scale) and v of the scale of C^+.
  if (scale_exp != 0)
    for (int S = 0; S < n; ++S) {
      if (kind[S] < 0) D_val[S] = std::ldexp(D_val[S], 2 * scale_exp);
      const int ve = kind[S] < 0 ? -scale_exp : scale_exp;
      for (int p = vptr[S]; p < vptr[S + 1]; ++p) vval[p] = std::ldexp(vval[p], ve);
    }

  // Release the working data, then move the factors into the members.
  {
    decltype(zrows)().swap(zrows);
    decltype(deprows)().swap(deprows);
    std::vector<int>().swap(rcol);
    std::vector<double>().swap(rval);
  }
  factor_charge.grow(vantra::bytes_of(zval.size() + vval.size(), sizeof(double) + sizeof(int)),
                     "the Greville factors", kAdvice);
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

long long CompCol_LLGrevPreconditioner_double::get_stored_entries() const {
  return static_cast<long long>(Z_nz) + V_nz + D_val.size();
}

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
