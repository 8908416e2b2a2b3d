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

// Keeps the entries e of `list` for which keep(e) holds, in order; keep is
// called once for each entry, in order. (Without a branch on the outcome,
// which is not predictable.)
template <class Keep>
void keep_only(std::vector<int>& list, Keep keep) {
  std::size_t kept = 0;
  for (const int e : list) {
    list[kept] = e;
    kept += static_cast<std::size_t>(keep(e));
  }
  list.resize(kept);
}

}  // namespace

bool minimum_degree(const SymmetricPattern& pattern, const FactorLimits& limits,
                    std::vector<int>* order) {
  const int n = pattern.n;
  const std::size_t un = static_cast<std::size_t>(n);
  // Dense vertices: a degree above 10 sqrt(n) (and 16).
  const long long dense = static_cast<long long>(std::max(16.0, 10.0 * std::sqrt(n)));
  std::vector<char> is_dense(un, 0);
  for (int v = 0; v < n; ++v)
    is_dense[static_cast<std::size_t>(v)] = pattern.ptr[v + 1] - pattern.ptr[v] > dense;
  // The quotient graph: variable i keeps its variable neighbours vars[i]
  // and the elements elems[i] (eliminated vertices, each standing for the
  // clique of its members members[e]). The elements of a vertex being
  // eliminated are absorbed into its own new element; as every element that
  // holds the vertex is one of them, every list holds only live variables
  // and elements.
  std::vector<std::vector<int>> vars(un), elems(un), members(un);
  for (int v = 0; v < n; ++v) {
    if (is_dense[static_cast<std::size_t>(v)]) continue;
    std::vector<int>& a = vars[static_cast<std::size_t>(v)];
    for (long long e = pattern.ptr[v]; e < pattern.ptr[v + 1]; ++e)
      if (!is_dense[static_cast<std::size_t>(pattern.adj[e])]) a.push_back(pattern.adj[e]);
  }
  // Approximate degrees (an upper bound on the external degree) in buckets:
  // doubly linked lists by degree, the lowest nonempty one at or above
  // `lowest`. A vertex enters its bucket at the front, so the order depends
  // only on the pattern.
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
      insert(v, static_cast<int>(vars[static_cast<std::size_t>(v)].size()));
      ++sparse;
    }
  int lowest = 0;
  std::vector<char> eliminated(un, 0), absorbed(un, 0);
  std::vector<int> in_pivot(un, -1);  // in_pivot[i] == p: i is a member of element p
  std::vector<long long> outside(un, -1), outside_mark(un, -1);  // |L_e \ L_p| of this step
  std::vector<int> out;
  out.reserve(un);
  double work = 0.0;
  int done = 0;  // vertices eliminated
  while (done < sparse) {
    while (head[static_cast<std::size_t>(lowest)] < 0) ++lowest;
    const int p = head[static_cast<std::size_t>(lowest)];
    remove(p);
    const std::size_t up = static_cast<std::size_t>(p);
    eliminated[up] = 1;
    out.push_back(p);
    ++done;
    // L_p: p's variables and the members of its elements, which it absorbs.
    std::vector<int> lp;
    in_pivot[up] = p;
    auto take = [&](int i) {
      if (in_pivot[static_cast<std::size_t>(i)] != p) {
        in_pivot[static_cast<std::size_t>(i)] = p;
        lp.push_back(i);
      }
    };
    for (const int i : vars[up]) take(i);
    for (const int e : elems[up]) {
      const std::size_t ue = static_cast<std::size_t>(e);
      work += static_cast<double>(members[ue].size());
      for (const int i : members[ue]) take(i);
      absorbed[ue] = 1;
      std::vector<int>().swap(members[ue]);
    }
    std::vector<int>().swap(vars[up]);
    std::vector<int>().swap(elems[up]);
    // Each member loses p and the absorbed elements, and the variables now
    // reached through p; |L_e \ L_p| of its other elements is counted.
    for (const int i : lp) {
      const std::size_t ui = static_cast<std::size_t>(i);
      std::vector<int>& ei = elems[ui];
      keep_only(ei, [&](int e) {
        const std::size_t ue = static_cast<std::size_t>(e);
        if (absorbed[ue]) return false;
        if (outside_mark[ue] != p) {
          outside_mark[ue] = p;
          outside[ue] = static_cast<long long>(members[ue].size());
        }
        --outside[ue];
        return true;
      });
      ei.push_back(p);
      std::vector<int>& vi = vars[ui];
      keep_only(vi, [&](int v) { return in_pivot[static_cast<std::size_t>(v)] != p; });
      work += static_cast<double>(ei.size() + vi.size());
    }
    // An element now wholly inside L_p adds nothing to its members'
    // adjacency: it is absorbed as well. A member left with no variable
    // and no element but p neighbours exactly L_p: it is eliminated now
    // (its clique is p's, less itself), and leaves L_p.
    std::size_t stay = 0;
    for (const int i : lp) {
      const std::size_t ui = static_cast<std::size_t>(i);
      std::vector<int>& ei = elems[ui];
      keep_only(ei, [&](int e) {
        const std::size_t ue = static_cast<std::size_t>(e);
        if (e != p && !absorbed[ue] && outside[ue] == 0) {
          absorbed[ue] = 1;
          std::vector<int>().swap(members[ue]);
        }
        return !absorbed[ue];
      });
      if (vars[ui].empty() && ei.size() == 1) {
        remove(i);
        eliminated[ui] = 1;
        out.push_back(i);
        ++done;
        std::vector<int>().swap(ei);
      } else {
        lp[stay++] = i;
      }
    }
    lp.resize(stay);
    // The new degrees: |A_i| + |L_p \ i| + sum of |L_e \ L_p| over the
    // other elements, at most the variables left.
    // (p is the last of each member's elements, and its own count is left
    // out.)
    const long long left = static_cast<long long>(sparse - done);
    const long long lp_size = static_cast<long long>(lp.size());
    for (const int i : lp) {
      const std::size_t ui = static_cast<std::size_t>(i);
      long long d = static_cast<long long>(vars[ui].size()) + lp_size - 1;
      const std::vector<int>& ei = elems[ui];
      for (std::size_t t = 0; t + 1 < ei.size(); ++t) d += outside[static_cast<std::size_t>(ei[t])];
      const int bounded = static_cast<int>(std::min(d, std::max<long long>(left - 1, 0)));
      if (bounded != degree[ui]) {
        remove(i);
        insert(i, bounded);
        lowest = std::min(lowest, bounded);
      }
    }
    members[up] = std::move(lp);
    if (work > limits.max_work) return false;
  }
  for (int v = 0; v < n; ++v)
    if (is_dense[static_cast<std::size_t>(v)]) out.push_back(v);
  *order = std::move(out);
  return true;
}

std::vector<int> positions(const std::vector<int>& order) {
  std::vector<int> position(order.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    position[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
  return position;
}

bool factor_pattern(const SymmetricPattern& pattern, const std::vector<int>& order,
                    const FactorLimits& limits, FactorPattern* out) {
  const int n = pattern.n;
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<int> position = positions(order);
  // The elimination tree (parent of each column of L), by ancestors with
  // path compression.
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
  // Row k of L holds the columns on the tree paths from its entries i < k
  // up to k. Counted first, then filled; rows come in increasing order.
  std::vector<int> mark(un, -1);
  auto walk_rows = [&](auto&& visit) {
    std::fill(mark.begin(), mark.end(), -1);
    for (int k = 0; k < n; ++k) {
      mark[static_cast<std::size_t>(k)] = k;
      const int v = order[static_cast<std::size_t>(k)];
      for (long long e = pattern.ptr[v]; e < pattern.ptr[v + 1]; ++e) {
        for (int i = position[static_cast<std::size_t>(pattern.adj[e])];
             i < k && mark[static_cast<std::size_t>(i)] != k;
             i = parent[static_cast<std::size_t>(i)]) {
          mark[static_cast<std::size_t>(i)] = k;
          visit(i, k);
        }
      }
    }
  };
  std::vector<long long> count(un + 1, 0);
  walk_rows([&](int column, int) { ++count[static_cast<std::size_t>(column) + 1]; });
  double work = 0.0;
  for (std::size_t k = 1; k <= un; ++k) {
    work += static_cast<double>(count[k]) * static_cast<double>(count[k]);
    count[k] += count[k - 1];
  }
  if (count[un] > limits.max_entries || work > limits.max_work) return false;
  FactorPattern p;
  p.rows.resize(static_cast<std::size_t>(count[un]));
  std::vector<long long> fill(count.begin(), count.end() - 1);
  walk_rows([&](int column, int row) {
    p.rows[static_cast<std::size_t>(fill[static_cast<std::size_t>(column)]++)] = row;
  });
  p.ptr = std::move(count);
  *out = std::move(p);
  return true;
}

}  // namespace lsq
}  // namespace vantra
