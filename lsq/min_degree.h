// The order and the pattern of a sparse Cholesky factor L of a symmetric
// pattern (P G P^T = L L^T):
//   minimum_degree  approximate minimum degree on the quotient graph: each
//                   eliminated vertex becomes an element standing for the
//                   clique of its neighbours, absorbing the elements it
//                   belonged to, and a vertex's degree is bounded by its
//                   variable neighbours, the new element and what its other
//                   elements hold outside the new one (an element wholly
//                   inside the new one is absorbed too, and a vertex left
//                   adjacent to the new element alone is eliminated with
//                   it); vertices found to have the same neighbours are
//                   merged into one and eliminated together (consecutive in
//                   the order); vertices of a degree far above the typical
//                   one (dense rows of G) are left out of the graph and go
//                   last, as they would meet every clique;
//   factor_pattern  the rows of every column of L, from the elimination
//                   tree of the order, in O(entries of L).
// Both give up as soon as a limit would be exceeded, so a pattern that fills
// in costs no more than the limits allow.
#ifndef VANTRA_LSQ_MIN_DEGREE_H
#define VANTRA_LSQ_MIN_DEGREE_H

#include <atomic>
#include <vector>

namespace vantra {
namespace lsq {

// The rows of column k of L (strictly below the diagonal, as positions in
// the order, increasing) are rows[ptr[k]] .. rows[ptr[k+1] - 1].
struct FactorPattern {
  std::vector<long long> ptr;
  std::vector<int> rows;
};

// The factor's limits: entries of L below the diagonal, and work: of the
// factorisation (the sum of the squared column counts) and of the search
// (the entries of the lists it reads). A search also gives up when `stop`
// is set and becomes true (the solve that wanted it, on another thread, has
// ended), and raises `progress` (when set) to the work it has done, for a
// thread that waits on it.
struct FactorLimits {
  long long max_entries = 0;
  double max_work = 0.0;
  const std::atomic<bool>* stop = nullptr;
  std::atomic<double>* progress = nullptr;
};

inline bool stopped(const FactorLimits& limits) {
  return limits.stop != nullptr && limits.stop->load(std::memory_order_relaxed);
}

inline void raise_progress(const FactorLimits& limits, double work) {
  if (limits.progress != nullptr && work > limits.progress->load(std::memory_order_relaxed))
    limits.progress->store(work, std::memory_order_relaxed);
}

// A pattern of n vertices whose neighbours are adj[ptr[v]] .. adj[ptr[v+1] - 1]
// (symmetric, without v itself and without duplicates).
struct SymmetricPattern {
  int n = 0;
  const long long* ptr = nullptr;
  const int* adj = nullptr;
};

// order[k]: the vertex eliminated k-th. The order depends on the pattern
// alone (ties go the same way on every run).
// False when the search's work would exceed limits.max_work. *work_done
// (when not null) receives the search's work: all of it, or what it had
// done when it gave up. Throws std::bad_alloc when memory runs out.
bool minimum_degree(const SymmetricPattern& g, const FactorLimits& limits, std::vector<int>* order,
                    double* work_done = nullptr);

// position[v]: the place of vertex v in `order`.
std::vector<int> positions(const std::vector<int>& order);

// parent[k]: the parent of column k in the elimination tree of the order
// (-1 for a root); position is positions(order).
std::vector<int> elimination_tree(const SymmetricPattern& g, const std::vector<int>& order,
                                  const std::vector<int>& position);

// The walk of L's row subtrees for the order (position = positions(order),
// parent = its elimination tree): for each row k in turn, entry(i) for every
// column i < k with L(k, i) != 0, the tree paths from G's entries of row k
// up to k, each column once; then row_done(k), which returns false to stop
// the walk. False when it was stopped. O(entries of L).
template <class Entry, class RowDone>
bool walk_row_subtrees(const SymmetricPattern& g, const std::vector<int>& order,
                       const std::vector<int>& position, const std::vector<int>& parent,
                       Entry entry, RowDone row_done) {
  std::vector<int> mark(order.size(), -1);
  for (int k = 0; k < g.n; ++k) {
    mark[static_cast<std::size_t>(k)] = k;
    const int v = order[static_cast<std::size_t>(k)];
    for (long long e = g.ptr[v]; e < g.ptr[v + 1]; ++e)
      for (int i = position[static_cast<std::size_t>(g.adj[e])];
           i < k && mark[static_cast<std::size_t>(i)] != k;
           i = parent[static_cast<std::size_t>(i)]) {
        mark[static_cast<std::size_t>(i)] = k;
        entry(i);
      }
    if (!row_done(k)) return false;
  }
  return true;
}

// L's pattern for the order; false (and *out untouched) when its entries or
// its work exceed the limits. *work_done (when not null) receives the
// factorisation's work once the entries are within their limit.
bool factor_pattern(const SymmetricPattern& g, const std::vector<int>& order,
                    const FactorLimits& limits, FactorPattern* out, double* work_done = nullptr);

}  // namespace lsq
}  // namespace vantra

#endif
