// The scaled normal matrix, its minimum-degree order, its left-looking
// Cholesky factorisation and the solves with the factor.
#include "lsq/normal_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

namespace vantra {
namespace lsq {
namespace {

// One form of A: ptr/idx/val of its lines (its columns, or its rows).
struct Lines {
  const int* ptr;
  const int* idx;
  const double* val;
};

// G as a symmetric pattern with both triangles and the diagonal apart; false
// when its entries would exceed max_entries or one is not finite (the sums
// overflow where A's entries pass about 1e154, as CGLS's own would).
struct Gram {
  std::vector<long long> ptr;
  std::vector<int> idx;
  std::vector<double> val;
  std::vector<double> diag;
};

// G_jk = s_j s_k sum_i a_ij a_ik over the `lines` j (the columns of A for
// A^T A), each reaching the lines k it shares an index i with through
// `cross`, the other form.
bool form_gram(int n, const Lines& lines, const Lines& cross, const std::vector<double>& s,
               long long max_entries, double products, const FactorLimits& limits, Gram* g) {
  const std::size_t un = static_cast<std::size_t>(n);
  // At most one entry per product and no more than the limit; G is often a
  // few times A, so room for twice A's entries is made at first (more only
  // as the entries come: a long row makes many products but few entries).
  const double entries_of_a = static_cast<double>(lines.ptr[n] - lines.ptr[0]);
  const std::size_t most = static_cast<std::size_t>(
      std::min({products, static_cast<double>(max_entries) + 1.0, 2.0 * entries_of_a}));
  g->idx.reserve(most);
  g->val.reserve(most);
  g->ptr.assign(un + 1, 0);
  g->diag.assign(un, 0.0);
  std::vector<double> acc(un, 0.0);
  std::vector<int> mark(un, -1);
  std::vector<int> touched;
  for (int j = 0; j < n; ++j) {
    if (stopped(limits)) return false;
    touched.clear();
    for (int e = lines.ptr[j]; e < lines.ptr[j + 1]; ++e) {
      const int i = lines.idx[e];
      const double a = lines.val[e];
      for (int f = cross.ptr[i]; f < cross.ptr[i + 1]; ++f) {
        const int k = cross.idx[f];
        if (mark[static_cast<std::size_t>(k)] != j) {
          mark[static_cast<std::size_t>(k)] = j;
          acc[static_cast<std::size_t>(k)] = 0.0;
          touched.push_back(k);
        }
        acc[static_cast<std::size_t>(k)] += a * cross.val[f];
      }
    }
    const double sj = s[static_cast<std::size_t>(j)];
    for (const int k : touched) {
      const double v = acc[static_cast<std::size_t>(k)] * sj * s[static_cast<std::size_t>(k)];
      if (!std::isfinite(v)) return false;
      if (k == j) {
        g->diag[static_cast<std::size_t>(j)] = v;
      } else if (v != 0.0) {
        g->idx.push_back(k);
        g->val.push_back(v);
      }
    }
    if (static_cast<long long>(g->idx.size()) > max_entries) return false;
    g->ptr[static_cast<std::size_t>(j) + 1] = static_cast<long long>(g->idx.size());
  }
  return true;
}

}  // namespace

NormalFactor::NormalFactor() = default;
NormalFactor::~NormalFactor() = default;
NormalFactor::NormalFactor(NormalFactor&&) noexcept = default;
NormalFactor& NormalFactor::operator=(NormalFactor&&) noexcept = default;

// What analyse() made for finish(): G, the order, L's pattern.
struct NormalFactor::Analysis {
  Gram g;
  std::vector<int> order;
  FactorPattern pattern;
};

bool NormalFactor::factor(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool columns,
                          const std::vector<double>& s, const FactorLimits& limits) {
  if (!analyse(R, C, columns, s, limits)) return false;
  if (numeric_work_ > limits.max_work) {
    analysis_.reset();
    return false;
  }
  return finish(limits.stop);
}

bool NormalFactor::analyse(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool columns,
                           const std::vector<double>& s, const FactorLimits& limits) {
  *this = NormalFactor{};
  const Lines rows{&R.row_ptr(0), R.NumNonzeros() > 0 ? &R.col_ind(0) : nullptr,
                   R.NumNonzeros() > 0 ? &R.val(0) : nullptr};
  const Lines cols{&C.col_ptr(0), C.NumNonzeros() > 0 ? &C.row_ind(0) : nullptr,
                   C.NumNonzeros() > 0 ? &C.val(0) : nullptr};
  const int n = columns ? C.dim(1) : R.dim(0);
  // Forming G costs the squared lengths of the other form's lines; more
  // than a quarter of the work allowed is not worth starting.
  const Lines& cross = columns ? rows : cols;
  const int cross_lines = columns ? R.dim(0) : C.dim(1);
  double products = 0.0;
  for (int i = 0; i < cross_lines; ++i) {
    const double len = static_cast<double>(cross.ptr[i + 1] - cross.ptr[i]);
    products += len * len;
  }
  search_work_ = 4.0 * products;
  raise_progress(limits, search_work_);
  if (search_work_ > limits.max_work) return false;
  std::unique_ptr<Analysis> a(new Analysis);
  // G with too many entries, or one that is not finite, stays so for any
  // work limit.
  if (!form_gram(n, columns ? cols : rows, cross, s, limits.max_entries, products, limits, &a->g)) {
    refused_ = !stopped(limits);
    return false;
  }
  const SymmetricPattern graph{n, a->g.ptr.data(), a->g.idx.data()};
  double order_work = 0.0;
  const bool ordered = minimum_degree(graph, limits, &a->order, &order_work);
  search_work_ = std::max(search_work_, order_work);
  if (!ordered) return false;
  FactorLimits entries_only = limits;
  entries_only.max_work = HUGE_VAL;
  if (!factor_pattern(graph, a->order, entries_only, &a->pattern, &numeric_work_)) {
    refused_ = !stopped(limits);
    return false;
  }
  scale_ = s;
  analysis_ = std::move(a);
  return true;
}

bool NormalFactor::finish(const std::atomic<bool>* stop) {
  if (analysis_ == nullptr) return false;
  const std::unique_ptr<Analysis> a = std::move(analysis_);
  const Gram& g = a->g;
  const std::vector<int>& order = a->order;
  FactorPattern& pattern = a->pattern;
  const int n = static_cast<int>(order.size());
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<int> position = positions(order);
  std::vector<double> val(pattern.rows.size(), 0.0);
  std::vector<double> diag(un, 0.0);
  // Left-looking: column k gathers the updates of the earlier columns c
  // with L(k, c) != 0. Each such column waits in the list of its next row
  // (head/link), next[c] being the entry of that row.
  std::vector<double> w(un, 0.0);
  std::vector<long long> next(un, 0);
  std::vector<int> head(un, -1), link(un, -1);
  int dropped = 0;
  for (int k = 0; k < n; ++k) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      scale_.clear();
      return false;
    }
    const std::size_t uk = static_cast<std::size_t>(k);
    const int p = order[uk];
    const std::size_t up = static_cast<std::size_t>(p);
    w[uk] = g.diag[up];
    for (long long e = g.ptr[up]; e < g.ptr[up + 1]; ++e) {
      const int r = position[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(e)])];
      if (r > k) w[static_cast<std::size_t>(r)] = g.val[static_cast<std::size_t>(e)];
    }
    int c = head[uk];
    while (c >= 0) {
      const std::size_t uc = static_cast<std::size_t>(c);
      const int after = link[uc];
      const long long e = next[uc], end = pattern.ptr[uc + 1];
      const double lkc = val[static_cast<std::size_t>(e)];
      for (long long t = e; t < end; ++t)
        w[static_cast<std::size_t>(pattern.rows[static_cast<std::size_t>(t)])] -=
            lkc * val[static_cast<std::size_t>(t)];
      next[uc] = e + 1;
      if (e + 1 < end) {
        const std::size_t r =
            static_cast<std::size_t>(pattern.rows[static_cast<std::size_t>(e + 1)]);
        link[uc] = head[r];
        head[r] = c;
      }
      c = after;
    }
    const double d = w[uk];
    w[uk] = 0.0;
    const long long begin = pattern.ptr[uk], end = pattern.ptr[uk + 1];
    if (!(d > kDependentPivot * g.diag[up])) {
      // Dropped: a unit pivot, and no update goes out of this column.
      ++dropped;
      diag[uk] = 1.0;
      for (long long t = begin; t < end; ++t)
        w[static_cast<std::size_t>(pattern.rows[static_cast<std::size_t>(t)])] = 0.0;
      next[uk] = end;
      continue;
    }
    const double l = std::sqrt(d);
    diag[uk] = l;
    for (long long t = begin; t < end; ++t) {
      double& wr = w[static_cast<std::size_t>(pattern.rows[static_cast<std::size_t>(t)])];
      val[static_cast<std::size_t>(t)] = wr / l;
      wr = 0.0;
    }
    next[uk] = begin;
    if (begin < end) {
      const std::size_t r = static_cast<std::size_t>(pattern.rows[static_cast<std::size_t>(begin)]);
      link[uk] = head[r];
      head[r] = k;
    }
  }
  // A factor with an entry that is not finite is of no use.
  bool finite = true;
  for (const double v : val) finite = finite && std::isfinite(v);
  for (const double v : diag) finite = finite && std::isfinite(v);
  if (!finite) {
    refused_ = true;
    scale_.clear();
    return false;
  }
  order_ = std::move(a->order);
  ptr_ = std::move(pattern.ptr);
  rows_ = std::move(pattern.rows);
  val_ = std::move(val);
  diag_ = std::move(diag);
  dropped_ = dropped;
  work_.assign(un, 0.0);
  return true;
}

void NormalFactor::apply(const double* g, double* out) const {
  const int n = size();
  double* y = work_.data();
  for (int k = 0; k < n; ++k) {
    const std::size_t p = static_cast<std::size_t>(order_[static_cast<std::size_t>(k)]);
    y[k] = g[p] * scale_[p];
  }
  // L y = P S g, column by column.
  for (int k = 0; k < n; ++k) {
    const std::size_t uk = static_cast<std::size_t>(k);
    const double yk = y[k] / diag_[uk];
    y[k] = yk;
    for (long long t = ptr_[uk]; t < ptr_[uk + 1]; ++t)
      y[rows_[static_cast<std::size_t>(t)]] -= val_[static_cast<std::size_t>(t)] * yk;
  }
  // L^T y = y, backwards.
  for (int k = n - 1; k >= 0; --k) {
    const std::size_t uk = static_cast<std::size_t>(k);
    double sum = y[k];
    for (long long t = ptr_[uk]; t < ptr_[uk + 1]; ++t)
      sum -= val_[static_cast<std::size_t>(t)] * y[rows_[static_cast<std::size_t>(t)]];
    y[k] = sum / diag_[uk];
  }
  for (int k = 0; k < n; ++k) {
    const std::size_t p = static_cast<std::size_t>(order_[static_cast<std::size_t>(k)]);
    out[p] = y[k] * scale_[p];
  }
}

}  // namespace lsq
}  // namespace vantra
