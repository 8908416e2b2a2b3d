// Minimum-degree ordering on the explicit elimination graph, and the factor's
// pattern from the elimination tree.
#include "lsq/min_degree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <queue>
#include <utility>

namespace vantra {
namespace lsq {

bool minimum_degree(const SymmetricPattern& pattern, const FactorLimits& limits,
                    std::vector<int>* order) {
  const int n = pattern.n;
  const std::size_t un = static_cast<std::size_t>(n);
  // Dense vertices: a degree above 10 sqrt(n) (and 16).
  const std::size_t dense = static_cast<std::size_t>(std::max(16.0, 10.0 * std::sqrt(n)));
  std::vector<char> is_dense(un, 0);
  for (int v = 0; v < n; ++v)
    is_dense[static_cast<std::size_t>(v)] =
        static_cast<std::size_t>(pattern.ptr[v + 1] - pattern.ptr[v]) > dense;
  std::vector<std::vector<int>> graph(un);
  for (int v = 0; v < n; ++v) {
    if (is_dense[static_cast<std::size_t>(v)]) continue;
    std::vector<int>& g = graph[static_cast<std::size_t>(v)];
    for (long long e = pattern.ptr[v]; e < pattern.ptr[v + 1]; ++e)
      if (!is_dense[static_cast<std::size_t>(pattern.adj[e])]) g.push_back(pattern.adj[e]);
  }
  // Degrees in a heap whose stale entries (a degree since changed, a vertex
  // eliminated) are skipped when they come up.
  using Entry = std::pair<std::size_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  int sparse = 0;
  for (int v = 0; v < n; ++v)
    if (!is_dense[static_cast<std::size_t>(v)]) {
      heap.push({graph[static_cast<std::size_t>(v)].size(), v});
      ++sparse;
    }
  std::vector<char> eliminated(un, 0);
  std::vector<int> mark(un, -1);  // mark[v] == k: v is in the k-th clique
  std::vector<int> out;
  out.reserve(un);
  double work = 0.0;
  std::vector<int> clique;
  for (int k = 0; k < sparse; ++k) {
    int p = -1;
    while (p < 0) {
      const Entry top = heap.top();
      heap.pop();
      const std::size_t v = static_cast<std::size_t>(top.second);
      if (!eliminated[v] && top.first == graph[v].size()) p = top.second;
    }
    const std::size_t up = static_cast<std::size_t>(p);
    eliminated[up] = 1;
    out.push_back(p);
    clique.clear();
    clique.swap(graph[up]);
    // Each neighbour u now neighbours the whole clique: its list keeps what
    // is neither p nor in the clique, and takes the clique without u.
    for (const int v : clique) mark[static_cast<std::size_t>(v)] = k;
    for (const int u : clique) {
      std::vector<int>& g = graph[static_cast<std::size_t>(u)];
      work += static_cast<double>(g.size() + clique.size());
      // (Without branches: which entries stay is not predictable.)
      std::size_t kept = 0;
      for (const int v : g) {
        g[kept] = v;
        kept += static_cast<std::size_t>((v != p) & (mark[static_cast<std::size_t>(v)] != k));
      }
      g.resize(kept + clique.size());
      for (const int v : clique) {
        g[kept] = v;
        kept += static_cast<std::size_t>(v != u);
      }
      g.resize(kept);
      heap.push({g.size(), u});
    }
    if (work > limits.max_work) return false;
    std::vector<int>().swap(clique);
  }
  for (int v = 0; v < n; ++v)
    if (is_dense[static_cast<std::size_t>(v)]) out.push_back(v);
  *order = std::move(out);
  return true;
}

bool factor_pattern(const SymmetricPattern& pattern, const std::vector<int>& order,
                    const FactorLimits& limits, FactorPattern* out) {
  const int n = pattern.n;
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<int> position(un);
  for (int k = 0; k < n; ++k) position[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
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
             i < k && mark[static_cast<std::size_t>(i)] != k; i = parent[static_cast<std::size_t>(i)]) {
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
