// The scaled normal matrix, its minimum-degree order, its left-looking
// supernodal Cholesky factorisation and the solves with the factor.
#include "lsq/normal_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "lsq/supernodes.h"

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
  mv_detail::PooledVector<long long> ptr;
  mv_detail::PooledVector<int> idx;
  mv_detail::PooledVector<double> val;
  mv_detail::PooledVector<double> diag;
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
  SupernodalPattern pattern;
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
  if (!supernodal_pattern(graph, a->order, entries_only, &a->pattern, &numeric_work_)) {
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
  const SupernodalPattern& pattern = a->pattern;
  const int n = static_cast<int>(order.size());
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<int> position = positions(order);
  const std::vector<int>& super = pattern.first;
  const std::vector<long long>& row_ptr = pattern.row_ptr;
  const std::vector<int>& rows = pattern.rows;
  const int supernodes = pattern.supernodes();
  std::vector<int> super_of(un);
  std::vector<long long> val_ptr(row_ptr.size(), 0);
  int most_rows = 0;
  for (int s = 0; s < supernodes; ++s) {
    const std::size_t us = static_cast<std::size_t>(s);
    const int rows_of = static_cast<int>(row_ptr[us + 1] - row_ptr[us]);
    most_rows = std::max(most_rows, rows_of);
    val_ptr[us + 1] = val_ptr[us] + static_cast<long long>(rows_of) * (super[us + 1] - super[us]);
    for (int k = super[us]; k < super[us + 1]; ++k) super_of[static_cast<std::size_t>(k)] = s;
  }
  mv_detail::PooledVector<double> val(static_cast<std::size_t>(val_ptr.back()), 0.0);
  // Left-looking by supernodes: supernode J gathers G's columns and the
  // updates of the earlier supernodes S with rows among J's columns, then
  // factors its own columns in its block. Each S waits in the list of the
  // supernode of its next row (head/link), next[S] being that row's index
  // in S's rows. relpos: the index of a row in J's rows.
  std::vector<int> relpos(un, 0), next(static_cast<std::size_t>(supernodes), 0);
  std::vector<int> head(static_cast<std::size_t>(supernodes), -1), link(head.size(), -1);
  std::vector<double> sum(static_cast<std::size_t>(most_rows), 0.0);
  int dropped = 0;
  for (int J = 0; J < supernodes; ++J) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      scale_.clear();
      return false;
    }
    const std::size_t uJ = static_cast<std::size_t>(J);
    const int j0 = super[uJ], width = super[uJ + 1] - j0;
    const int nr = static_cast<int>(row_ptr[uJ + 1] - row_ptr[uJ]);
    const int* rj = rows.data() + row_ptr[uJ];
    double* F = val.data() + val_ptr[uJ];
    for (int i = 0; i < nr; ++i) relpos[static_cast<std::size_t>(rj[i])] = i;
    for (int c = 0; c < width; ++c) {
      const int k = j0 + c;
      const std::size_t up = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
      double* Fc = F + static_cast<std::size_t>(c) * static_cast<std::size_t>(nr);
      Fc[c] = g.diag[up];
      for (long long e = g.ptr[up]; e < g.ptr[up + 1]; ++e) {
        const int r = position[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(e)])];
        if (r > k) Fc[relpos[static_cast<std::size_t>(r)]] = g.val[static_cast<std::size_t>(e)];
      }
    }
    for (int S = head[uJ]; S >= 0;) {
      const std::size_t uS = static_cast<std::size_t>(S);
      const int after = link[uS];
      const int ws = super[uS + 1] - super[uS];
      const int snr = static_cast<int>(row_ptr[uS + 1] - row_ptr[uS]);
      const int* rs = rows.data() + row_ptr[uS];
      const double* L = val.data() + val_ptr[uS];
      const std::size_t ld = static_cast<std::size_t>(snr);
      const int from = next[uS];
      int to = from;
      while (to < snr && rs[to] < j0 + width) ++to;
      // Column rs[q] of J less L_S(q.., :) L_S(q, :)^T, for its rows q in J.
      for (int q = from; q < to; ++q) {
        const int len = snr - q;
        double* Fc = F + static_cast<std::size_t>(rs[q] - j0) * static_cast<std::size_t>(nr);
        const int* target = rs + q;
        if (ws == 1) {
          const double lq = L[q];
          for (int i = 0; i < len; ++i)
            Fc[relpos[static_cast<std::size_t>(target[i])]] -= lq * L[q + i];
          continue;
        }
        {
          const double* l0 = L + q;
          const double* l1 = l0 + ld;
          const double a0 = l0[0], a1 = l1[0];
          for (int i = 0; i < len; ++i) sum[static_cast<std::size_t>(i)] = a0 * l0[i] + a1 * l1[i];
        }
        int c = 2;
        for (; c + 1 < ws; c += 2) {
          const double* l0 = L + static_cast<std::size_t>(c) * ld + q;
          const double* l1 = l0 + ld;
          const double a0 = l0[0], a1 = l1[0];
          for (int i = 0; i < len; ++i) sum[static_cast<std::size_t>(i)] += a0 * l0[i] + a1 * l1[i];
        }
        if (c < ws) {
          const double* l0 = L + static_cast<std::size_t>(c) * ld + q;
          const double a0 = l0[0];
          for (int i = 0; i < len; ++i) sum[static_cast<std::size_t>(i)] += a0 * l0[i];
        }
        for (int i = 0; i < len; ++i)
          Fc[relpos[static_cast<std::size_t>(target[i])]] -= sum[static_cast<std::size_t>(i)];
      }
      next[uS] = to;
      if (to < snr) {
        const std::size_t T = static_cast<std::size_t>(super_of[static_cast<std::size_t>(rs[to])]);
        link[uS] = head[T];
        head[T] = S;
      }
      S = after;
    }
    // J's own columns, each updating the later ones of the block.
    for (int c = 0; c < width; ++c) {
      double* Fc = F + static_cast<std::size_t>(c) * static_cast<std::size_t>(nr);
      const double d = Fc[c];
      if (!(d > kDependentPivot *
                    g.diag[static_cast<std::size_t>(order[static_cast<std::size_t>(j0 + c)])])) {
        // Dropped: a unit pivot, and no update goes out of this column.
        ++dropped;
        Fc[c] = 1.0;
        std::fill(Fc + c + 1, Fc + nr, 0.0);
        continue;
      }
      const double l = std::sqrt(d);
      Fc[c] = l;
      for (int r = c + 1; r < nr; ++r) Fc[r] /= l;
      for (int c2 = c + 1; c2 < width; ++c2) {
        const double lc = Fc[c2];
        double* F2 = F + static_cast<std::size_t>(c2) * static_cast<std::size_t>(nr);
        for (int r = c2; r < nr; ++r) F2[r] -= lc * Fc[r];
      }
    }
    next[uJ] = width;
    if (width < nr) {
      const std::size_t T = static_cast<std::size_t>(super_of[static_cast<std::size_t>(rj[width])]);
      link[uJ] = head[T];
      head[T] = J;
    }
  }
  // A factor with an entry that is not finite is of no use.
  bool finite = true;
  for (const double v : val) finite = finite && std::isfinite(v);
  if (!finite) {
    refused_ = true;
    scale_.clear();
    return false;
  }
  // The solves run over L by columns, without the zeros the supernodes
  // stored: each column's diagonal, then its nonzero entries below it,
  // moved to the front of the blocks' own array (an entry never moves
  // past one not yet read: every column leaves at least its diagonal
  // behind).
  mv_detail::PooledVector<long long> ptr(un + 1, 0);
  mv_detail::PooledVector<int> lrows;
  mv_detail::PooledVector<double> diag(un, 0.0);
  lrows.reserve(static_cast<std::size_t>(pattern.entries));
  std::size_t kept = 0;
  for (int S = 0; S < supernodes; ++S) {
    const std::size_t uS = static_cast<std::size_t>(S);
    const int j0 = super[uS], width = super[uS + 1] - j0;
    const std::size_t nr = static_cast<std::size_t>(row_ptr[uS + 1] - row_ptr[uS]);
    const int* rs = rows.data() + row_ptr[uS];
    for (int c = 0; c < width; ++c) {
      const std::size_t uc = static_cast<std::size_t>(c);
      const std::size_t column = static_cast<std::size_t>(val_ptr[uS]) + uc * nr;
      diag[static_cast<std::size_t>(j0 + c)] = val[column + uc];
      for (std::size_t r = uc + 1; r < nr; ++r) {
        const double v = val[column + r];
        if (v == 0.0) continue;
        lrows.push_back(rs[r]);
        val[kept++] = v;
      }
      ptr[static_cast<std::size_t>(j0 + c) + 1] = static_cast<long long>(kept);
    }
  }
  val.resize(kept);
  order_ = std::move(a->order);
  ptr_ = std::move(ptr);
  rows_ = std::move(lrows);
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
