// Approximate minimum-degree ordering on the quotient graph, and the factor's
// pattern from the elimination tree.
#include "lsq/min_degree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace vantra {
namespace lsq {
namespace {

// Keeps the entries list[from..to) for which keep(entry) holds, in order,
// from list[at] on (at <= from), and returns where they end; keep is called
// once for each entry, in order. (Without a branch on the outcome, which is
// not predictable.)
template <class Keep>
long long keep_only(std::vector<int>& list, long long at, long long from, long long to, Keep keep) {
  for (long long r = from; r < to; ++r) {
    const int e = list[static_cast<std::size_t>(r)];
    list[static_cast<std::size_t>(at)] = e;
    at += static_cast<long long>(keep(e));
  }
  return at;
}

}  // namespace

bool minimum_degree(const SymmetricPattern& pattern, const FactorLimits& limits,
                    std::vector<int>* order, double* work_done) {
  const int n = pattern.n;
  const std::size_t un = static_cast<std::size_t>(n);
  // Dense vertices: a degree above 10 sqrt(n) (and 16).
  const long long dense = static_cast<long long>(std::max(16.0, 10.0 * std::sqrt(n)));
  std::vector<char> is_dense(un, 0);
  for (int v = 0; v < n; ++v)
    is_dense[static_cast<std::size_t>(v)] = pattern.ptr[v + 1] - pattern.ptr[v] > dense;
  // The quotient graph, its lists in one array iw. Variable i's list, at
  // pe[i], holds its elen[i] elements (eliminated vertices, each standing
  // for the clique of its members) and then its variable neighbours, len[i]
  // in all; element e's list holds its members. The elements of a vertex
  // being eliminated are absorbed into its own new element; as every
  // element that holds the vertex is one of them, every list holds only
  // live elements, and live variables or variables merged since (weight 0,
  // dropped when the list is next read). Lists only shrink, but for the
  // new element's, which is made at the free end (pfree); when that is
  // full, the live lists are copied to a new array.
  // Supervariables: vertices found to have the same neighbours (and to
  // neighbour each other) are merged into one of weight nv, the sum of
  // theirs, listed by chain (the others follow the first through
  // chain_next) and eliminated together, so they are searched once.
  std::vector<long long> pe(un, 0);
  std::vector<int> len(un, 0), elen(un, 0);
  long long total = 0;
  for (int v = 0; v < n; ++v)
    if (!is_dense[static_cast<std::size_t>(v)])
      for (long long e = pattern.ptr[v]; e < pattern.ptr[v + 1]; ++e)
        total += !is_dense[static_cast<std::size_t>(pattern.adj[e])];
  std::vector<int> iw(static_cast<std::size_t>(total + total / 5 + static_cast<long long>(n)));
  long long pfree = 0;
  for (int v = 0; v < n; ++v) {
    const std::size_t uv = static_cast<std::size_t>(v);
    pe[uv] = pfree;
    if (is_dense[uv]) continue;
    for (long long e = pattern.ptr[v]; e < pattern.ptr[v + 1]; ++e)
      if (!is_dense[static_cast<std::size_t>(pattern.adj[e])])
        iw[static_cast<std::size_t>(pfree++)] = pattern.adj[e];
    len[uv] = static_cast<int>(pfree - pe[uv]);
  }
  std::vector<int> nv(un, 1), chain_next(un, -1), chain_last(un);
  for (int v = 0; v < n; ++v) chain_last[static_cast<std::size_t>(v)] = v;
  // Approximate degrees (an upper bound on the external degree, weighted)
  // in buckets: doubly linked lists by degree, the lowest nonempty one at or
  // above `lowest`. A vertex enters its bucket at the front, so the order
  // depends only on the pattern.
  std::vector<int> degree(un, 0), head(un + 1, -1), next(un, -1), prev(un, -1);
  auto insert = [&](int v, int d) {
    const std::size_t uv = static_cast<std::size_t>(v);
    degree[uv] = d;
    prev[uv] = -1;
    next[uv] = head[static_cast<std::size_t>(d)];
    if (next[uv] >= 0) prev[static_cast<std::size_t>(next[uv])] = v;
    head[static_cast<std::size_t>(d)] = v;
  };
  auto remove = [&](int v) {
    const std::size_t uv = static_cast<std::size_t>(v);
    if (prev[uv] >= 0)
      next[static_cast<std::size_t>(prev[uv])] = next[uv];
    else
      head[static_cast<std::size_t>(degree[uv])] = next[uv];
    if (next[uv] >= 0) prev[static_cast<std::size_t>(next[uv])] = prev[uv];
  };
  int sparse = 0;
  for (int v = n - 1; v >= 0; --v)
    if (!is_dense[static_cast<std::size_t>(v)]) {
      insert(v, len[static_cast<std::size_t>(v)]);
      ++sparse;
    }
  int lowest = 0;
  // absorbed: an element absorbed into a later one, or a vertex eliminated
  // with a pivot (both dead).
  std::vector<char> absorbed(un, 0);
  std::vector<int> in_pivot(un, -1);  // in_pivot[i] == p: i is a member of element p
  // |L_e| of every element (weighted), and |L_e \ L_p| of this step.
  std::vector<long long> size(un, 0), outside(un, -1), outside_mark(un, -1);
  std::vector<long long> var_weight(un, 0);  // of i's variables, for the degrees
  std::vector<std::size_t> list_sum(un, 0);  // of i's list, to find equal ones
  std::vector<long long> seen(un, -1);       // the lists' test for equal sets
  long long stamp = 0;
  std::vector<int> hash_head(un, -1), hash_next(un, -1);
  std::vector<int> out;
  out.reserve(un);
  double work = 0.0;
  int done = 0;  // vertices eliminated (weighted)
  auto emit = [&](int v) {
    for (int c = v; c >= 0; c = chain_next[static_cast<std::size_t>(c)]) out.push_back(c);
    done += nv[static_cast<std::size_t>(v)];
  };
  // Copies the live lists to a new array with at least `room` free at its
  // end.
  auto collect = [&](long long room) {
    long long live = 0;
    for (std::size_t v = 0; v < un; ++v)
      if (!absorbed[v] && nv[v] > 0) live += len[v];
    std::vector<int> fresh(
        static_cast<std::size_t>(live + std::max(room, live / 2) + static_cast<long long>(n)));
    long long at = 0;
    for (std::size_t v = 0; v < un; ++v) {
      const long long from = pe[v];
      pe[v] = at;
      if (absorbed[v] || nv[v] == 0) {
        len[v] = 0;
        continue;
      }
      for (long long t = from; t < from + len[v]; ++t)
        fresh[static_cast<std::size_t>(at++)] = iw[static_cast<std::size_t>(t)];
    }
    iw.swap(fresh);
    pfree = at;
  };
  while (done < sparse) {
    while (head[static_cast<std::size_t>(lowest)] < 0) ++lowest;
    const int p = head[static_cast<std::size_t>(lowest)];
    remove(p);
    const std::size_t up = static_cast<std::size_t>(p);
    // L_p: p's variables and the members of its elements, which it absorbs,
    // made at the free end.
    {
      long long room = len[up] - elen[up];
      for (long long t = pe[up]; t < pe[up] + elen[up]; ++t)
        room += len[static_cast<std::size_t>(iw[static_cast<std::size_t>(t)])];
      if (pfree + room > static_cast<long long>(iw.size())) collect(room);
    }
    emit(p);
    const long long start = pfree;
    in_pivot[up] = p;
    auto take = [&](int i) {
      const std::size_t ui = static_cast<std::size_t>(i);
      if (in_pivot[ui] != p && nv[ui] > 0) {
        in_pivot[ui] = p;
        iw[static_cast<std::size_t>(pfree++)] = i;
      }
    };
    for (long long t = pe[up]; t < pe[up] + elen[up]; ++t) {
      const std::size_t ue = static_cast<std::size_t>(iw[static_cast<std::size_t>(t)]);
      work += static_cast<double>(len[ue]);
      for (long long f = pe[ue]; f < pe[ue] + len[ue]; ++f) take(iw[static_cast<std::size_t>(f)]);
      absorbed[ue] = 1;
      len[ue] = 0;
    }
    for (long long t = pe[up] + elen[up]; t < pe[up] + len[up]; ++t)
      take(iw[static_cast<std::size_t>(t)]);
    pe[up] = start;
    elen[up] = 0;
    const long long lp_end = pfree;
    // Each member loses p and the absorbed elements, and the variables now
    // reached through p (and those merged); |L_e \ L_p| of its other
    // elements is counted. p becomes its last element: the member was
    // reached through an absorbed element or as a variable of p, so at
    // least that entry is free.
    for (long long t = start; t < lp_end; ++t) {
      const int i = iw[static_cast<std::size_t>(t)];
      const std::size_t ui = static_cast<std::size_t>(i);
      const long long wi = nv[ui], from = pe[ui];
      const long long at = keep_only(iw, from, from, from + elen[ui], [&](int e) {
        const std::size_t ue = static_cast<std::size_t>(e);
        if (absorbed[ue]) return false;
        if (outside_mark[ue] != p) {
          outside_mark[ue] = p;
          outside[ue] = size[ue];
        }
        outside[ue] -= wi;
        return true;
      });
      long long weight = 0;
      std::size_t sum = 0;
      const long long end = keep_only(iw, at, from + elen[ui], from + len[ui], [&](int v) {
        const std::size_t uv = static_cast<std::size_t>(v);
        const bool keep = in_pivot[uv] != p && nv[uv] > 0;
        if (keep) {
          weight += nv[uv];
          sum += uv;
        }
        return keep;
      });
      if (end > at) iw[static_cast<std::size_t>(end)] = iw[static_cast<std::size_t>(at)];
      iw[static_cast<std::size_t>(at)] = p;
      elen[ui] = static_cast<int>(at - from + 1);
      len[ui] = static_cast<int>(end - from + 1);
      var_weight[ui] = weight;
      list_sum[ui] = sum;
      work += static_cast<double>(len[ui]);
    }
    // An element now wholly inside L_p adds nothing to its members'
    // adjacency: it is absorbed as well. A member left with no variable
    // and no element but p neighbours exactly L_p: it is eliminated now
    // (its clique is p's, less itself), and leaves L_p.
    long long stay = start;
    for (long long t = start; t < lp_end; ++t) {
      const int i = iw[static_cast<std::size_t>(t)];
      const std::size_t ui = static_cast<std::size_t>(i);
      const long long from = pe[ui];
      std::size_t sum = list_sum[ui] + up;
      long long at = keep_only(iw, from, from, from + elen[ui] - 1, [&](int e) {
        const std::size_t ue = static_cast<std::size_t>(e);
        if (!absorbed[ue] && outside[ue] == 0) absorbed[ue] = 1;
        sum += absorbed[ue] ? 0 : ue;
        return !absorbed[ue];
      });
      iw[static_cast<std::size_t>(at++)] = p;
      const long long vars_from = from + elen[ui];
      const int vars = len[ui] - elen[ui];
      if (at < vars_from)
        for (int v = 0; v < vars; ++v)
          iw[static_cast<std::size_t>(at + v)] = iw[static_cast<std::size_t>(vars_from + v)];
      elen[ui] = static_cast<int>(at - from);
      len[ui] = elen[ui] + vars;
      list_sum[ui] = sum;
      if (vars == 0 && elen[ui] == 1) {
        remove(i);
        emit(i);
        absorbed[ui] = 1;
        nv[ui] = 0;
        len[ui] = 0;
      } else {
        iw[static_cast<std::size_t>(stay++)] = i;
      }
    }
    // Members with the same elements and the same variables (they all hold
    // p and none holds another member) are indistinguishable: found by the
    // sum of their lists, then compared, and merged into the first.
    for (long long t = start; t < stay; ++t) {
      const std::size_t ui = static_cast<std::size_t>(iw[static_cast<std::size_t>(t)]);
      const std::size_t h = list_sum[ui] % un;
      hash_next[ui] = hash_head[h];
      hash_head[h] = static_cast<int>(ui);
    }
    for (long long t = start; t < stay; ++t) {
      const std::size_t h =
          list_sum[static_cast<std::size_t>(iw[static_cast<std::size_t>(t)])] % un;
      for (int i = hash_head[h]; i >= 0; i = hash_next[static_cast<std::size_t>(i)]) {
        const std::size_t ui = static_cast<std::size_t>(i);
        if (nv[ui] == 0) continue;
        bool marked = false;
        for (int j = hash_next[ui]; j >= 0; j = hash_next[static_cast<std::size_t>(j)]) {
          const std::size_t uj = static_cast<std::size_t>(j);
          if (nv[uj] == 0 || elen[uj] != elen[ui] || len[uj] != len[ui]) continue;
          if (!marked) {
            marked = true;
            ++stamp;
            for (long long f = pe[ui]; f < pe[ui] + len[ui]; ++f)
              seen[static_cast<std::size_t>(iw[static_cast<std::size_t>(f)])] = stamp;
            work += static_cast<double>(len[ui]);
          }
          bool same = true;
          for (long long f = pe[uj]; f < pe[uj] + len[uj]; ++f)
            same = same && seen[static_cast<std::size_t>(iw[static_cast<std::size_t>(f)])] == stamp;
          work += static_cast<double>(len[uj]);
          if (!same) continue;
          nv[ui] += nv[uj];
          nv[uj] = 0;
          len[uj] = 0;
          remove(j);
          chain_next[static_cast<std::size_t>(chain_last[ui])] = j;
          chain_last[ui] = chain_last[uj];
        }
      }
      hash_head[h] = -1;
    }
    long long kept = start, lp_weight = 0;
    for (long long t = start; t < stay; ++t) {
      const int i = iw[static_cast<std::size_t>(t)];
      if (nv[static_cast<std::size_t>(i)] == 0) continue;
      iw[static_cast<std::size_t>(kept++)] = i;
      lp_weight += nv[static_cast<std::size_t>(i)];
    }
    // The new degrees: |A_i| + |L_p \ i| + sum of |L_e \ L_p| over the
    // other elements, at most the variables left. (p is the last of each
    // member's elements, and its own count is left out.)
    const long long left = static_cast<long long>(sparse - done);
    for (long long t = start; t < kept; ++t) {
      const int i = iw[static_cast<std::size_t>(t)];
      const std::size_t ui = static_cast<std::size_t>(i);
      long long d = var_weight[ui] + lp_weight - nv[ui];
      for (long long f = pe[ui]; f < pe[ui] + elen[ui] - 1; ++f)
        d += outside[static_cast<std::size_t>(iw[static_cast<std::size_t>(f)])];
      const int bounded = static_cast<int>(std::min(d, std::max<long long>(left - nv[ui], 0)));
      if (bounded != degree[ui]) {
        remove(i);
        insert(i, bounded);
        lowest = std::min(lowest, bounded);
      }
    }
    size[up] = lp_weight;
    len[up] = static_cast<int>(kept - start);
    pfree = kept;
    raise_progress(limits, work);
    if (work > limits.max_work || stopped(limits)) {
      if (work_done != nullptr) *work_done = work;
      return false;
    }
  }
  for (int v = 0; v < n; ++v)
    if (is_dense[static_cast<std::size_t>(v)]) out.push_back(v);
  *order = std::move(out);
  if (work_done != nullptr) *work_done = work;
  return true;
}

std::vector<int> positions(const std::vector<int>& order) {
  std::vector<int> position(order.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    position[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
  return position;
}

std::vector<int> elimination_tree(const SymmetricPattern& pattern, const std::vector<int>& order,
                                  const std::vector<int>& position) {
  const std::size_t un = order.size();
  const int n = static_cast<int>(un);
  std::vector<int> parent(un, -1), ancestor(un, -1);
  for (int k = 0; k < n; ++k) {
    const int v = order[static_cast<std::size_t>(k)];
    for (long long e = pattern.ptr[v]; e < pattern.ptr[v + 1]; ++e) {
      int i = position[static_cast<std::size_t>(pattern.adj[e])];
      while (i >= 0 && i < k) {
        const int up = ancestor[static_cast<std::size_t>(i)];
        ancestor[static_cast<std::size_t>(i)] = k;
        if (up < 0) parent[static_cast<std::size_t>(i)] = k;
        i = up;
      }
    }
  }
  return parent;
}

bool factor_pattern(const SymmetricPattern& pattern, const std::vector<int>& order,
                    const FactorLimits& limits, FactorPattern* out, double* work_done) {
  const int n = pattern.n;
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<int> position = positions(order);
  const std::vector<int> parent = elimination_tree(pattern, order, position);
  // Row k of L, walked once row by row, then turned into columns (rows come
  // in increasing order).
  std::vector<int> row_columns;
  std::vector<long long> row_start(un + 1, 0), count(un + 1, 0);
  const bool walked = walk_row_subtrees(
      pattern, order, position, parent,
      [&](int i) {
        row_columns.push_back(i);
        ++count[static_cast<std::size_t>(i) + 1];
      },
      [&](int k) {
        row_start[static_cast<std::size_t>(k) + 1] = static_cast<long long>(row_columns.size());
        return row_start[static_cast<std::size_t>(k) + 1] <= limits.max_entries &&
               ((k & 63) != 0 || !stopped(limits));
      });
  if (!walked) return false;
  double work = 0.0;
  for (std::size_t k = 1; k <= un; ++k) {
    work += static_cast<double>(count[k]) * static_cast<double>(count[k]);
    count[k] += count[k - 1];
  }
  if (work_done != nullptr) *work_done = work;
  if (work > limits.max_work) return false;
  FactorPattern p;
  p.rows.resize(static_cast<std::size_t>(count[un]));
  std::vector<long long> fill(count.begin(), count.end() - 1);
  for (int k = 0; k < n; ++k)
    for (long long t = row_start[static_cast<std::size_t>(k)];
         t < row_start[static_cast<std::size_t>(k) + 1]; ++t)
      p.rows[static_cast<std::size_t>(
          fill[static_cast<std::size_t>(row_columns[static_cast<std::size_t>(t)])]++)] = k;
  p.ptr = std::move(count);
  *out = std::move(p);
  return true;
}

}  // namespace lsq
}  // namespace vantra
