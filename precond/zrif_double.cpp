// RIF factorisation Z D Z^T ~ (C^T C)^-1 by incomplete C^T C-orthogonalisation
// of the columns of C, and its application B x = Z D Z^T A^T x or A^T Z D Z^T x.
//
// The factorisation is the right-looking process
//   for i = 0..n-1:
//     u   = c_i + sum_{l<i, |W(l,i)| > droptol*|c_i|} W(l,i) c_l
//     p_i = u.u,  D[i] = 1/p_i                       (breakdown if |p_i| < 1e-16 or not finite)
//     for j > i:  theta = (c_j.u) D[i];
//                 if |theta| > droptol*|c_j|:  W(0..i, j) -= theta W(0..i, i)
//   Z = the entries of the unit upper triangular W above 1e-10 in magnitude,
// carried out on the entries that can be nonzero only, with every sum and every
// update chain evaluated in the same order as the dense formulation above:
//  - W is kept column by column in sparse form (ascending rows, unit diagonal
//    implicit, exact zeros not stored). An update of column j by pivot i is
//    recorded as (i, theta) and applied when column j becomes the pivot: for
//    each row k, W(k,j) = ((0 - t1 W(k,i1)) - t2 W(k,i2)) - ... with i1 < i2 <
//    ..., which is the dense chain of updates minus its terms with W(k,i) = 0.
//  - u lives in a sparse accumulator over the m rows; p sums u[r]^2 over u's
//    touched rows in ascending order, i.e. the dense dot without its +0 terms.
//  - theta can be nonzero only for columns j with an entry in a row that u
//    touches; these are found from a row-wise copy of C, and for each of them
//    theta is the dot over the stored entries of column j in storage order,
//    exactly as in the dense formulation. Every other column has theta = 0 and
//    is left unchanged there too.
// Work and memory therefore follow the entries of W and of C, not n^2.
#include "precond/zrif_double.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "spblas/vantrablas.h"

namespace {

using Index = std::int64_t;

// Pivot magnitude below which the factorisation breaks down.
constexpr double kPivotFloor = 1e-16;
// Entries of W at or below this magnitude are not stored in Z.
constexpr double kStoreFloor = 1e-10;

// Process CPU clock in whole milliseconds.
long long clock_ms() {
  return static_cast<long long>(std::clock()) * 1000 / static_cast<long long>(CLOCKS_PER_SEC);
}

// A pending update of a working column: W(:, j) -= theta * W(:, pivot).
struct Update {
  int pivot;
  double theta;
};

// The finished columns of W, strictly upper part (ascending rows, no exact
// zeros), in blocks of storage that never move: a column is written into the
// current block (a fresh one when it does not fit), so the store grows
// without the copies and the slack of a reallocating array.
class FinishedColumns {
 public:
  explicit FinishedColumns(int n)
      : row_(static_cast<std::size_t>(n), nullptr),
        val_(static_cast<std::size_t>(n), nullptr),
        len_(static_cast<std::size_t>(n), 0) {}

  // Room for up to `cap` entries of the next column.
  void reserve(Index cap, int*& rows, double*& vals) {
    if (row_blocks_.empty() || used_ + cap > size_) {
      // Blocks grow with the store (4096 entries up to 4M entries each).
      const Index size =
          std::max<Index>(cap, std::min<Index>(std::max<Index>(total_, 4096), kMaxBlock));
      row_blocks_.emplace_back(new int[static_cast<std::size_t>(size)]);
      val_blocks_.emplace_back(new double[static_cast<std::size_t>(size)]);
      size_ = size;
      used_ = 0;
    }
    rows = row_blocks_.back().get() + used_;
    vals = val_blocks_.back().get() + used_;
  }
  // Column j holds the first `len` entries of the room just reserved.
  void commit(int j, Index len, int* rows, double* vals) {
    row_[j] = rows;
    val_[j] = vals;
    len_[j] = len;
    used_ += len;
    total_ += len;
  }

  const int* rows(int j) const { return row_[j]; }
  const double* vals(int j) const { return val_[j]; }
  Index len(int j) const { return len_[j]; }
  Index total() const { return total_; }

 private:
  static constexpr Index kMaxBlock = Index(1) << 22;
  std::vector<std::unique_ptr<int[]>> row_blocks_;
  std::vector<std::unique_ptr<double[]>> val_blocks_;
  Index size_ = 0;
  Index used_ = 0;
  Index total_ = 0;
  std::vector<int*> row_;
  std::vector<double*> val_;
  std::vector<Index> len_;
};

// Read-only view of the compressed-column arrays of C.
struct ColumnView {
  int m = 0;
  int n = 0;
  const int* ptr = nullptr;
  const int* row = nullptr;
  const double* val = nullptr;
};

ColumnView view_of(const CompCol_Mat_double& C) {
  ColumnView v;
  v.m = C.dim(0);
  v.n = C.dim(1);
  static const int no_columns[1] = {0};
  if (v.n == 0) {  // also a default-constructed matrix, which holds no pointers
    v.ptr = no_columns;
    return v;
  }
  v.ptr = &C.col_ptr(0);
  if (C.col_ptr(v.n) > C.col_ptr(0)) {
    v.row = &C.row_ind(0);
    v.val = &C.val(0);
  }
  return v;
}

// Row-wise pattern of C: for each row, the columns with an entry there, in
// ascending column order (a counting sort of the column form).
struct RowPattern {
  std::vector<Index> ptr;
  std::vector<int> col;
};

RowPattern row_pattern(const ColumnView& C) {
  RowPattern R;
  const Index nnz = C.ptr[C.n] - C.ptr[0];
  R.ptr.assign(static_cast<std::size_t>(C.m) + 1, 0);
  R.col.resize(static_cast<std::size_t>(nnz));
  for (Index p = 0; p < nnz; ++p) ++R.ptr[static_cast<std::size_t>(C.row[p]) + 1];
  for (int r = 0; r < C.m; ++r) R.ptr[r + 1] += R.ptr[r];
  std::vector<Index> cursor(R.ptr.begin(), R.ptr.end() - 1);
  for (int j = 0; j < C.n; ++j)
    for (Index p = C.ptr[j] - C.ptr[0]; p < C.ptr[j + 1] - C.ptr[0]; ++p)
      R.col[static_cast<std::size_t>(cursor[C.row[p]]++)] = j;
  return R;
}

}  // namespace

CompCol_ZRIFPreconditioner_double::CompCol_ZRIFPreconditioner_double() : Z_nz(0), dims{0, 0} {}

CompCol_ZRIFPreconditioner_double::CompCol_ZRIFPreconditioner_double(const CompCol_Mat_double& C,
                                                                     double droptol,
                                                                     double& elapsed,
                                                                     int& breakdown)
    : Z_nz(0), dims{C.dim(1), C.dim(1)} {
  const ColumnView c = view_of(C);
  const int m = c.m;
  const int n = c.n;
  const Index base = c.ptr[0];

  D_val = MV_Vector_double(n, 0.0);
  SD_val = MV_Vector_double(n, 0.0);
  Z_colptr = MV_Vector_int(n + 1, 0);

  // Column norms |c_j| (sum of squares in storage order).
  std::vector<double> colnorm(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (Index p = c.ptr[j] - base; p < c.ptr[j + 1] - base; ++p) s += c.val[p] * c.val[p];
    colnorm[j] = std::sqrt(s);
  }

  const RowPattern rows = row_pattern(c);
  // rnext[r]: first position of row r whose column is beyond the current pivot.
  std::vector<Index> rnext(rows.ptr.begin(), rows.ptr.end() - 1);

  FinishedColumns W(n);
  std::vector<std::vector<Update>> pending(static_cast<std::size_t>(n));

  // Sparse accumulators: over the rows of Z (assembling a column of W) and
  // over the rows of C (u); stamps mark the rows touched for the current pivot.
  std::vector<double> wacc(static_cast<std::size_t>(n), 0.0);
  std::vector<int> wstamp(static_cast<std::size_t>(n), -1);
  std::vector<int> wtouched;
  std::vector<double> u(static_cast<std::size_t>(m), 0.0);
  std::vector<int> ustamp(static_cast<std::size_t>(m), -1);
  std::vector<int> utouched;
  std::vector<int> cstamp(static_cast<std::size_t>(n), -1);
  std::vector<int> candidates;

  const long long t0 = clock_ms();
  for (int i = 0; i < n; ++i) {
    // Column i of W is final: apply its pending updates in pivot order.
    std::vector<Update>& todo = pending[i];
    Index work = 0;
    int lo = i;
    for (const Update& up : todo) {
      const int l = up.pivot;
      work += W.len(l) + 1;
      lo = std::min(lo, W.len(l) > 0 ? W.rows(l)[0] : l);
    }
    int* out_rows = nullptr;
    double* out_vals = nullptr;
    Index out_len = 0;
    if (static_cast<Index>(i - lo) <= 4 * work) {
      // A dense stretch: accumulate without tracking the pattern, then
      // collect the nonzeros of rows lo..i-1 in order (untouched rows hold 0).
      for (const Update& up : todo) {
        const int l = up.pivot;
        const double theta = up.theta;
        const int* rows_l = W.rows(l);
        const double* vals_l = W.vals(l);
        for (Index q = 0, len = W.len(l); q < len; ++q)
          wacc[rows_l[q]] = wacc[rows_l[q]] - theta * vals_l[q];
        wacc[l] = wacc[l] - theta * 1.0;  // the unit diagonal of column l
      }
      W.reserve(i - lo, out_rows, out_vals);
      for (int k = lo; k < i; ++k) {
        const double v = wacc[k];
        if (v != 0.0) {
          wacc[k] = 0.0;
          out_rows[out_len] = k;
          out_vals[out_len] = v;
          ++out_len;
        }
      }
    } else {
      for (const Update& up : todo) {
        const int l = up.pivot;
        const double theta = up.theta;
        const int* rows_l = W.rows(l);
        const double* vals_l = W.vals(l);
        for (Index q = 0, len = W.len(l); q < len; ++q) {
          const int k = rows_l[q];
          if (wstamp[k] != i) {
            wstamp[k] = i;
            wtouched.push_back(k);
          }
          wacc[k] = wacc[k] - theta * vals_l[q];
        }
        // Row l of column l is the unit diagonal; no earlier update reached row l.
        wstamp[l] = i;
        wtouched.push_back(l);
        wacc[l] = wacc[l] - theta * 1.0;
      }
      std::sort(wtouched.begin(), wtouched.end());
      W.reserve(static_cast<Index>(wtouched.size()), out_rows, out_vals);
      for (int k : wtouched) {
        const double v = wacc[k];
        wacc[k] = 0.0;
        if (v != 0.0) {
          out_rows[out_len] = k;
          out_vals[out_len] = v;
          ++out_len;
        }
      }
      wtouched.clear();
    }
    W.commit(i, out_len, out_rows, out_vals);
    std::vector<Update>().swap(todo);

    // u = c_i, then u += W(l,i) c_l for the entries of W(:, i) above the drop bound.
    auto touch = [&](int r) {
      if (ustamp[r] != i) {
        ustamp[r] = i;
        utouched.push_back(r);
      }
    };
    for (Index p = c.ptr[i] - base; p < c.ptr[i + 1] - base; ++p) {
      const int r = c.row[p];
      touch(r);
      u[r] = c.val[p];
    }
    const double bound_i = droptol * colnorm[i];
    const int* rows_i = W.rows(i);
    const double* vals_i = W.vals(i);
    for (Index q = 0, len = W.len(i); q < len; ++q) {
      const double w = vals_i[q];
      if (std::fabs(w) > bound_i) {
        const int l = rows_i[q];
        for (Index p = c.ptr[l] - base; p < c.ptr[l + 1] - base; ++p) {
          const int r = c.row[p];
          touch(r);
          u[r] = u[r] + w * c.val[p];
        }
      }
    }

    // p = u.u in ascending row order: over the touched rows, or over all m
    // rows when u is dense enough (the untouched ones add +0).
    double piv = 0.0;
    if (static_cast<Index>(utouched.size()) * 8 >= static_cast<Index>(m)) {
      for (int r = 0; r < m; ++r) piv += u[r] * u[r];
    } else {
      std::sort(utouched.begin(), utouched.end());
      for (int r : utouched) piv += u[r] * u[r];
    }
    // A pivot that overflowed (or is not a number) would make D[i] 0 or NaN:
    // the factorisation breaks down as for a vanishing pivot.
    if (std::fabs(piv) < kPivotFloor || !std::isfinite(piv)) {
      breakdown = 1;
      return;  // Z stays empty: Z_nz = 0, Z_val and Z_rowind of length 0
    }
    const double d = 1.0 / piv;
    D_val[i] = d;

    // Later columns with an entry in a row of u's pattern.
    for (int r : utouched) {
      Index q = rnext[r];
      const Index end = rows.ptr[static_cast<std::size_t>(r) + 1];
      while (q < end && rows.col[q] <= i) ++q;
      rnext[r] = q;
      for (; q < end; ++q) {
        const int j = rows.col[q];
        if (cstamp[j] != i) {
          cstamp[j] = i;
          candidates.push_back(j);
        }
      }
    }
    for (int j : candidates) {
      double s = 0.0;
      for (Index p = c.ptr[j] - base; p < c.ptr[j + 1] - base; ++p) s += c.val[p] * u[c.row[p]];
      const double theta = s * d;
      if (std::fabs(theta) > droptol * colnorm[j]) pending[j].push_back(Update{i, theta});
    }
    candidates.clear();
    for (int r : utouched) u[r] = 0.0;
    utouched.clear();
  }
  const long long t1 = clock_ms();
  elapsed = static_cast<double>(t1 - t0) / 1000.0;

  // Release the workspace before Z is allocated.
  std::vector<std::vector<Update>>().swap(pending);
  std::vector<double>().swap(wacc);
  std::vector<int>().swap(wstamp);
  std::vector<double>().swap(u);
  std::vector<int>().swap(ustamp);
  std::vector<int>().swap(cstamp);

  for (int j = 0; j < n; ++j) SD_val[j] = std::sqrt(D_val[j]);

  // Compress W into Z: entries above 1e-10 in magnitude, ascending rows, the
  // unit diagonal last in its column.
  Index count = n;
  for (int j = 0; j < n; ++j)
    for (Index q = 0, len = W.len(j); q < len; ++q)
      if (std::fabs(W.vals(j)[q]) > kStoreFloor) ++count;
  if (count > std::numeric_limits<int>::max()) throw std::bad_alloc();
  Z_nz = static_cast<int>(count);
  Z_val = MV_Vector_double(Z_nz, 0.0);
  Z_rowind = MV_Vector_int(Z_nz, 0);
  int pos = 0;
  Z_colptr[0] = 0;
  for (int j = 0; j < n; ++j) {
    const int* rows_j = W.rows(j);
    const double* vals_j = W.vals(j);
    for (Index q = 0, len = W.len(j); q < len; ++q) {
      if (std::fabs(vals_j[q]) > kStoreFloor) {
        Z_val[pos] = vals_j[q];
        Z_rowind[pos] = rows_j[q];
        ++pos;
      }
    }
    Z_val[pos] = 1.0;
    Z_rowind[pos] = j;
    ++pos;
    Z_colptr[j + 1] = pos;
  }
  breakdown = 0;
}

CompCol_ZRIFPreconditioner_double::CompCol_ZRIFPreconditioner_double(
    const CompCol_ZRIFPreconditioner_double& P)
    : D_val(P.D_val),
      SD_val(P.SD_val),
      Z_val(P.Z_val),
      Z_colptr(P.Z_colptr),
      Z_rowind(P.Z_rowind),
      Z_nz(P.Z_nz),
      dims{P.dims[0], P.dims[1]} {}

CompCol_ZRIFPreconditioner_double& CompCol_ZRIFPreconditioner_double::operator=(
    const CompCol_ZRIFPreconditioner_double& P) {
  D_val = P.D_val;
  SD_val = P.SD_val;
  Z_val = P.Z_val;
  Z_colptr = P.Z_colptr;
  Z_rowind = P.Z_rowind;
  Z_nz = P.Z_nz;
  dims[0] = P.dims[0];
  dims[1] = P.dims[1];
  return *this;
}

CompCol_ZRIFPreconditioner_double::~CompCol_ZRIFPreconditioner_double() = default;

namespace {

// r = Z D Z^T v for v of length N: t = Z^T v, t = D t, r = Z t, each product
// one call of the compressed-column kernel adding onto a zero-filled output.
// Z holds 0-based rows, so the array addressed through them (the input of the
// transposed product, the output of the plain one) is passed from element 1.
MV_Vector_double apply_zdzt(const MV_Vector_double& Zv, const MV_Vector_int& Zr,
                            const MV_Vector_int& Zp, const MV_Vector_double& D,
                            const MV_Vector_double& v) {
  const int N = v.size();
  MV_Vector_double t(N, 0.0);
  MV_Vector_double r(N, 0.0);
  if (N == 0) return r;
  MV_Vector_double work(N, 0.0);
  const int one = 1;
  const int notrans = 0;
  const int trans = 1;
  const double alpha = 1.0;
  const double beta = 1.0;
  const int descra[3] = {0, 0, 0};

  dcscmm_(&trans, &N, &one, &N, &alpha, descra, Zv.data(), Zr.data(), Zp.data(), v.data() + 1, &N,
          &beta, t.data(), &N, work.data(), &N);
  for (int k = 0; k < N; ++k) t[k] = D[k] * t[k];
  dcscmm_(&notrans, &N, &one, &N, &alpha, descra, Zv.data(), Zr.data(), Zp.data(), t.data(), &N,
          &beta, r.data() + 1, &N, work.data() + 1, &N);
  return r;
}

}  // namespace

MV_Vector_double CompCol_ZRIFPreconditioner_double::solve(const CompCol_Mat_double& A,
                                                          const MV_Vector_double& x) const {
  const MV_Vector_double y = A.trans_mult(x);
  return apply_zdzt(Z_val, Z_rowind, Z_colptr, D_val, y);
}

MV_Vector_double CompCol_ZRIFPreconditioner_double::trans_solve(const CompCol_Mat_double& A,
                                                                const MV_Vector_double& x) const {
  const MV_Vector_double xc(x);
  const MV_Vector_double r = apply_zdzt(Z_val, Z_rowind, Z_colptr, D_val, xc);
  return A.trans_mult(r);
}

MV_Vector_double CompCol_ZRIFPreconditioner_double::Bsolve(const CompCol_Mat_double& A,
                                                           const MV_Vector_double& x) const {
  if (A.dim(0) < A.dim(1)) return trans_solve(A, x);
  return solve(A, x);
}

namespace {

template <class T, class V>
T* calloc_copy(const V& v) {
  const int count = v.size();
  T* p = static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
  if (p == nullptr && count > 0) throw std::bad_alloc();
  if (count > 0) std::memcpy(p, v.data(), static_cast<std::size_t>(count) * sizeof(T));
  return p;
}

}  // namespace

double* CompCol_ZRIFPreconditioner_double::get_D_val() { return calloc_copy<double>(D_val); }
double* CompCol_ZRIFPreconditioner_double::get_SD_val() { return calloc_copy<double>(SD_val); }
double* CompCol_ZRIFPreconditioner_double::get_Z_val() { return calloc_copy<double>(Z_val); }
int* CompCol_ZRIFPreconditioner_double::get_Z_colptr() { return calloc_copy<int>(Z_colptr); }
int* CompCol_ZRIFPreconditioner_double::get_Z_rowind() { return calloc_copy<int>(Z_rowind); }
int CompCol_ZRIFPreconditioner_double::get_Z_nz() { return Z_nz; }
int* CompCol_ZRIFPreconditioner_double::get_dims() { return dims; }
