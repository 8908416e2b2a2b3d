// RIF factorisation Z D Z^T ~ (C^T C)^-1 by incomplete C^T C-orthogonalisation
// of the columns of C, and its application B x = Z D Z^T A^T x or A^T Z D Z^T x.
//
// The factorisation is the right-looking process
//   for i = 0..n-1:
//     u   = c_i + sum_{l<i, |W(l,i)| > droptol*|c_i|/s} W(l,i) c_l
//     p_i = u.u,  D[i] = 1/p_i     (breakdown if p_i = 0, p_i < 1e-16 |c_i|^2 or not finite)
//     for j > i:  theta = (c_j.u) D[i];
//                 if |theta| > droptol*|c_j|/s:  W(0..i, j) -= theta W(0..i, i)
//   Z = the entries of the unit upper triangular W above 1e-10 in magnitude,
// with s = max_l |c_l|, so that every decision is the same for any scaling of
// C; the fill bound p (precond/fill_bound.h) lets column j take at most p - 1
// updates (largest |theta|) and keep at most p - 1 off-diagonal entries
// (largest magnitude) once final; it changes nothing where it does not bite.
// The process is carried out on the entries that can be nonzero only, with
// every sum and every update chain evaluated in the same order as the dense
// formulation above:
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
// Work and memory therefore follow the entries of W and of C, not n^2. The
// computation runs on 2^e C (2^e bringing s into [1, 2), exact), which keeps
// the pivots clear of overflow; D is scaled back at the end.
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

#include "common/memory_budget.h"
#include "precond/fill_bound.h"
#include "spblas/vantrablas.h"

namespace {

using Index = std::int64_t;

// Pivot below which the factorisation breaks down, relative to the squared
// norm of the column it belongs to.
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

constexpr const char* kAdvice =
    "Use a larger droptol, a smaller maxfill or another command";

constexpr const char* kPendingWhat = "the RIF factorisation (pending updates of Z)";

// The pending updates are charged to the budget in steps of 64 KiB.
std::uint64_t in_chunks(std::uint64_t bytes) {
  constexpr std::uint64_t chunk = std::uint64_t(1) << 16;
  return (bytes + chunk - 1) / chunk * chunk;
}

// Order of the fill bound: a before b when a is to be kept rather than b
// (larger |theta|, on a tie the earlier pivot).
bool keep_before(const Update& a, const Update& b) {
  const double x = std::fabs(a.theta), y = std::fabs(b.theta);
  if (x != y) return x > y;
  return a.pivot < b.pivot;
}

// The pending updates of one column, at most `cap` of them: while there is
// room they are appended in pivot order; beyond it they form a heap whose top
// is the one to give up first.
struct Pending {
  std::vector<Update> list;
  bool heap = false;
};

// Adds an update to a column bounded to `cap` updates; true when one was left out.
bool add_update(Pending& col, const Update& up, std::size_t cap) {
  auto cmp = [](const Update& a, const Update& b) { return keep_before(a, b); };
  if (col.list.size() < cap) {
    col.list.push_back(up);
    if (col.heap) std::push_heap(col.list.begin(), col.list.end(), cmp);
    return false;
  }
  if (cap == 0) return true;
  if (!col.heap) {
    std::make_heap(col.list.begin(), col.list.end(), cmp);
    col.heap = true;
  }
  if (keep_before(up, col.list.front())) {
    std::pop_heap(col.list.begin(), col.list.end(), cmp);
    col.list.back() = up;
    std::push_heap(col.list.begin(), col.list.end(), cmp);
  }
  return true;
}

// The finished columns of W, strictly upper part (ascending rows, no exact
// zeros), in blocks of storage that never move: a column is written into the
// current block (a fresh one when it does not fit), so the store grows
// without the copies and the slack of a reallocating array.
class FinishedColumns {
 public:
  explicit FinishedColumns(int n, vantra::MemoryCharge* charge)
      : charge_(charge),
        row_(static_cast<std::size_t>(n), nullptr),
        val_(static_cast<std::size_t>(n), nullptr),
        len_(static_cast<std::size_t>(n), 0) {}

  // Room for up to `cap` entries of the next column.
  void reserve(Index cap, int*& rows, double*& vals) {
    if (row_blocks_.empty() || used_ + cap > size_) {
      // Blocks grow with the store (4096 entries up to 4M entries each).
      const Index size =
          std::max<Index>(cap, std::min<Index>(std::max<Index>(total_, 4096), kMaxBlock));
      charge_->grow(vantra::bytes_of(static_cast<std::uint64_t>(size), sizeof(int) + sizeof(double)),
                    "the RIF factorisation (working columns of Z)", kAdvice);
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
  vantra::MemoryCharge* charge_;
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

CompCol_ZRIFPreconditioner_double::CompCol_ZRIFPreconditioner_double()
    : Z_nz(0), dims{0, 0}, fill_bound(0), fill_bitten(0) {}

CompCol_ZRIFPreconditioner_double::CompCol_ZRIFPreconditioner_double(const CompCol_Mat_double& C,
                                                                     double droptol,
                                                                     double& elapsed,
                                                                     int& breakdown, int maxfill)
    : Z_nz(0), dims{C.dim(1), C.dim(1)}, fill_bound(0), fill_bitten(0) {
  ColumnView c = view_of(C);
  const int m = c.m;
  const int n = c.n;
  const Index base = c.ptr[0];
  const Index nnz = c.ptr[n] - base;
  const char* const what = "the RIF factorisation (working storage)";

  // Storage of the size of C, of its rows and of its columns, held for the
  // whole construction; the columns of W and the pending updates are charged
  // as they grow.
  // Per column: norm, pending list, W's column table, wacc, wstamp, cstamp,
  // candidates, wtouched; per row: row starts, rnext, u, ustamp, utouched;
  // per entry: the row pattern and the scaled values.
  constexpr std::uint64_t per_column =
      sizeof(double) + sizeof(Pending) + 2 * sizeof(void*) + sizeof(Index) + sizeof(double) +
      3 * sizeof(int) + sizeof(int);
  constexpr std::uint64_t per_row = 2 * sizeof(Index) + sizeof(double) + 2 * sizeof(int);
  vantra::MemoryCharge work(vantra::bytes_of(static_cast<std::uint64_t>(n), per_column) +
                                vantra::bytes_of(static_cast<std::uint64_t>(m) + 1, per_row) +
                                vantra::bytes_of(static_cast<std::uint64_t>(nnz), 4 + 8),
                            what, kAdvice);
  vantra::MemoryCharge columns_charge;
  vantra::MemoryCharge pending_charge;
  factor_charge.resize(vantra::bytes_of(static_cast<std::uint64_t>(n), 2 * sizeof(double) + sizeof(int)),
                       "the RIF factor", kAdvice);

  D_val = MV_Vector_double(n, 0.0);
  SD_val = MV_Vector_double(n, 0.0);
  Z_colptr = MV_Vector_int(n + 1, 0);
  fill_bound = vantra::effective_maxfill(maxfill, n, nnz);
  const std::size_t update_cap = static_cast<std::size_t>(fill_bound - 1);
  const Index entry_cap = fill_bound - 1;

  // Column norms |c_j| (sum of squares in storage order).
  auto norms = [&](std::vector<double>& out) {
    out.assign(static_cast<std::size_t>(n), 0.0);
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (Index p = c.ptr[j] - base; p < c.ptr[j + 1] - base; ++p) s += c.val[p] * c.val[p];
      out[j] = std::sqrt(s);
      if (out[j] > largest || std::isnan(out[j])) largest = out[j];
    }
    return largest;
  };
  std::vector<double> colnorm;
  // Work on 2^e C, the largest column norm in [1, 2) (exact, and safe from
  // overflow in the pivots); only D carries the scale: D of C is 2^(2e) D of
  // 2^e C. The drop bounds droptol*|c_j| are taken relative to the largest
  // column norm, so that s C makes the same decisions as C for every s.
  double colscale = norms(colnorm);
  const int e = vantra::normalising_exponent(colscale);
  std::vector<double> scaled;
  if (e != 0) {
    scaled.resize(static_cast<std::size_t>(nnz));
    for (Index p = 0; p < nnz; ++p) scaled[p] = std::ldexp(c.val[p], e);
    c.val = scaled.data();
    colscale = norms(colnorm);
  }
  if (!(colscale > 0.0) || !std::isfinite(colscale)) colscale = 1.0;

  const RowPattern rows = row_pattern(c);
  // rnext[r]: first position of row r whose column is beyond the current pivot.
  std::vector<Index> rnext(rows.ptr.begin(), rows.ptr.end() - 1);

  FinishedColumns W(n, &columns_charge);
  std::vector<Pending> pending(static_cast<std::size_t>(n));
  std::uint64_t pending_bytes = 0;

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
  std::vector<std::pair<double, int>> largest;  // the fill bound's selection

  const long long t0 = clock_ms();
  for (int i = 0; i < n; ++i) {
    // Column i of W is final: apply its pending updates in pivot order.
    Pending& col = pending[i];
    std::vector<Update>& todo = col.list;
    if (col.heap)
      std::sort(todo.begin(), todo.end(),
                [](const Update& a, const Update& b) { return a.pivot < b.pivot; });
    Index work_i = 0;
    int lo = i;
    for (const Update& up : todo) {
      const int l = up.pivot;
      work_i += W.len(l) + 1;
      lo = std::min(lo, W.len(l) > 0 ? W.rows(l)[0] : l);
    }
    int* out_rows = nullptr;
    double* out_vals = nullptr;
    Index out_len = 0;
    if (static_cast<Index>(i - lo) <= 4 * work_i) {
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
    // Fill bound: the entry_cap entries of largest magnitude (the lower row
    // on a tie) stay, in ascending row order.
    if (out_len > entry_cap) {
      fill_bitten = 1;
      largest.clear();
      for (Index q = 0; q < out_len; ++q) largest.emplace_back(std::fabs(out_vals[q]), static_cast<int>(q));
      auto first = [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
      };
      std::nth_element(largest.begin(), largest.begin() + entry_cap, largest.end(), first);
      largest.resize(static_cast<std::size_t>(entry_cap));
      std::sort(largest.begin(), largest.end(),
                [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                  return a.second < b.second;
                });
      Index kept = 0;
      for (const auto& q : largest) {
        out_rows[kept] = out_rows[q.second];
        out_vals[kept] = out_vals[q.second];
        ++kept;
      }
      out_len = kept;
    }
    W.commit(i, out_len, out_rows, out_vals);
    pending_bytes -= vantra::bytes_of(todo.capacity(), sizeof(Update));
    Pending().list.swap(todo);
    pending_charge.resize(in_chunks(pending_bytes), kPendingWhat, kAdvice);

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
    const double bound_i = droptol * colnorm[i] / colscale;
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
    // Breakdown: a pivot that vanishes relative to its column (dependent up
    // to rounding, or a zero column), or one that overflowed or is not a
    // number (D[i] would be 0 or NaN).
    if (piv == 0.0 || std::fabs(piv) < kPivotFloor * (colnorm[i] * colnorm[i]) ||
        !std::isfinite(piv)) {
      breakdown = 1;
      if (e != 0)  // D of C for the completed pivots
        for (int j = 0; j < i; ++j) D_val[j] = std::ldexp(D_val[j], 2 * e);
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
      if (std::fabs(theta) > droptol * colnorm[j] / colscale) {
        std::vector<Update>& list = pending[j].list;
        const std::size_t before = list.capacity();
        if (add_update(pending[j], Update{i, theta}, update_cap)) fill_bitten = 1;
        if (list.capacity() != before) {
          pending_bytes += vantra::bytes_of(list.capacity() - before, sizeof(Update));
          pending_charge.resize(in_chunks(pending_bytes), kPendingWhat, kAdvice);
        }
      }
    }
    candidates.clear();
    for (int r : utouched) u[r] = 0.0;
    utouched.clear();
  }
  const long long t1 = clock_ms();
  elapsed = static_cast<double>(t1 - t0) / 1000.0;

  // Release the workspace before Z is allocated.
  std::vector<Pending>().swap(pending);
  pending_charge.release();
  std::vector<double>().swap(wacc);
  std::vector<int>().swap(wstamp);
  std::vector<double>().swap(u);
  std::vector<int>().swap(ustamp);
  std::vector<int>().swap(cstamp);

  // D of C from D of 2^e C.
  if (e != 0)
    for (int j = 0; j < n; ++j) D_val[j] = std::ldexp(D_val[j], 2 * e);
  for (int j = 0; j < n; ++j) SD_val[j] = std::sqrt(D_val[j]);

  // Compress W into Z: entries above 1e-10 in magnitude, ascending rows, the
  // unit diagonal last in its column.
  Index count = n;
  for (int j = 0; j < n; ++j)
    for (Index q = 0, len = W.len(j); q < len; ++q)
      if (std::fabs(W.vals(j)[q]) > kStoreFloor) ++count;
  if (count > std::numeric_limits<int>::max()) throw std::bad_alloc();
  factor_charge.grow(vantra::bytes_of(static_cast<std::uint64_t>(count), sizeof(double) + sizeof(int)),
                     "the RIF factor Z", kAdvice);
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
      dims{P.dims[0], P.dims[1]},
      fill_bound(P.fill_bound),
      fill_bitten(P.fill_bitten),
      factor_charge(P.factor_charge) {}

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
  fill_bound = P.fill_bound;
  fill_bitten = P.fill_bitten;
  factor_charge = P.factor_charge;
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
long long CompCol_ZRIFPreconditioner_double::get_stored_entries() const {
  return static_cast<long long>(Z_nz) + D_val.size();
}
int* CompCol_ZRIFPreconditioner_double::get_dims() { return dims; }
