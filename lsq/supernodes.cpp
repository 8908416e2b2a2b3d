// L's supernodes from the elimination tree and the column counts.
#include "lsq/supernodes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vantra {
namespace lsq {
namespace {

// Whether a run of `width` columns over `rows` rows (its own and those below
// them), whose columns hold `entries` entries of L (diagonal included), is
// stored with few enough zeros: at most a tenth of the block's lower part.
// The block then holds at most about 1.11 times the entries. (At most half
// of a run of up to 16 columns took a banded blur's factor, 12 000 columns
// 16 wide, 2.1 to 3.2 ms where a tenth takes 1.6 ms: the zeros' work
// outweighed the scatters saved.)
bool few_zeros(long long width, long long rows, long long entries) {
  const long long block = width * rows - width * (width - 1) / 2;
  return 10 * (block - entries) <= block;
}

}  // namespace

bool supernodal_pattern(const SymmetricPattern& g, const std::vector<int>& order,
                        const FactorLimits& limits, SupernodalPattern* out, double* work_done) {
  const int n = g.n;
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<int> position = positions(order);
  const std::vector<int> parent = elimination_tree(g, order, position);
  // count[i]: the entries of column i below the diagonal.
  std::vector<long long> count(un, 0);
  long long entries = 0;
  const bool walked = walk_row_subtrees(
      g, order, position, parent,
      [&](int i) {
        ++count[static_cast<std::size_t>(i)];
        ++entries;
      },
      [&](int k) { return entries <= limits.max_entries && ((k & 63) != 0 || !stopped(limits)); });
  if (!walked) return false;
  double work = 0.0;
  for (const long long c : count) work += static_cast<double>(c) * static_cast<double>(c);
  if (work_done != nullptr) *work_done = work;
  if (work > limits.max_work) return false;
  // The runs: column k continues k - 1's when it is k - 1's parent and
  // holds its other rows (a nested pattern), or when the run ending at k - 1
  // is a child of k's and the two stored together waste little. A run's
  // rows below it are its last column's.
  SupernodalPattern p;
  p.entries = entries;
  std::vector<long long> held;  // L's entries in each run's columns
  auto starts_run = [&](int k) {
    p.first.push_back(k);
    held.push_back(0);
  };
  for (int k = 0; k < n; ++k) {
    const std::size_t uk = static_cast<std::size_t>(k);
    bool joins = false;
    if (k > 0 && parent[uk - 1] == k) {
      const long long width = k - p.first.back();
      joins = count[uk - 1] == count[uk] + 1 ||
              few_zeros(width + 1, width + 1 + count[uk], held.back() + count[uk] + 1);
    }
    if (!joins) starts_run(k);
    held.back() += count[uk] + 1;
  }
  const int supernodes = static_cast<int>(p.first.size());
  p.first.push_back(n);
  // The rows below a run: those of G's columns in it and of the runs below
  // it in the tree (its children), beyond its last column.
  std::vector<int> super_of(un);
  for (int s = 0; s < supernodes; ++s)
    std::fill(super_of.begin() + p.first[static_cast<std::size_t>(s)],
              super_of.begin() + p.first[static_cast<std::size_t>(s) + 1], s);
  std::vector<int> child(static_cast<std::size_t>(supernodes), -1), sibling(child.size(), -1);
  for (int s = supernodes - 1; s >= 0; --s) {
    const int up = parent[static_cast<std::size_t>(p.first[static_cast<std::size_t>(s) + 1] - 1)];
    if (up < 0) continue;
    const std::size_t t = static_cast<std::size_t>(super_of[static_cast<std::size_t>(up)]);
    sibling[static_cast<std::size_t>(s)] = child[t];
    child[t] = s;
  }
  p.row_ptr.assign(static_cast<std::size_t>(supernodes) + 1, 0);
  std::vector<int> mark(un, -1);
  for (int s = 0; s < supernodes; ++s) {
    const std::size_t us = static_cast<std::size_t>(s);
    const int s0 = p.first[us], s1 = p.first[us + 1] - 1;
    for (int k = s0; k <= s1; ++k) p.rows.push_back(k);
    const std::size_t below = p.rows.size();
    auto take = [&](int r) {
      if (r > s1 && mark[static_cast<std::size_t>(r)] != s) {
        mark[static_cast<std::size_t>(r)] = s;
        p.rows.push_back(r);
      }
    };
    for (int k = s0; k <= s1; ++k) {
      const int v = order[static_cast<std::size_t>(k)];
      for (long long e = g.ptr[v]; e < g.ptr[v + 1]; ++e)
        take(position[static_cast<std::size_t>(g.adj[e])]);
    }
    for (int c = child[us]; c >= 0; c = sibling[static_cast<std::size_t>(c)]) {
      const std::size_t uc = static_cast<std::size_t>(c);
      const long long own = p.first[uc + 1] - p.first[uc];
      for (long long t = p.row_ptr[uc] + own; t < p.row_ptr[uc + 1]; ++t)
        take(p.rows[static_cast<std::size_t>(t)]);
    }
    std::sort(p.rows.begin() + static_cast<std::ptrdiff_t>(below), p.rows.end());
    p.row_ptr[us + 1] = static_cast<long long>(p.rows.size());
    if ((s & 63) == 0 && stopped(limits)) return false;
  }
  *out = std::move(p);
  return true;
}

}  // namespace lsq
}  // namespace vantra
