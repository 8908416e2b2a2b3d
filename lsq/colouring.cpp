// Greedy multicolour ordering of the columns and its validity check.
#include "lsq/colouring.h"

#include <cstddef>

namespace vantra {
namespace lsq {

long long colouring_work(const CompRow_Mat_double& R) {
  long long work = 0;
  for (int i = 0; i < R.dim(0); ++i) {
    const long long len = R.row_ptr(i + 1) - R.row_ptr(i);
    work += len * len;
  }
  return work;
}

ColumnColouring colour_columns(const CompRow_Mat_double& R, const CompCol_Mat_double& C) {
  const int n = C.dim(1);
  std::vector<int> colour(static_cast<std::size_t>(n), -1);
  // forbidden[c] == j: colour c is taken by a neighbour of column j.
  std::vector<int> forbidden;
  std::vector<int> count;
  for (int j = 0; j < n; ++j) {
    const int p0 = C.col_ptr(j), p1 = C.col_ptr(j + 1);
    if (p0 == p1) continue;
    for (int p = p0; p < p1; ++p) {
      const int i = C.row_ind(p);
      for (int q = R.row_ptr(i); q < R.row_ptr(i + 1); ++q) {
        const int c = colour[static_cast<std::size_t>(R.col_ind(q))];
        if (c >= 0) forbidden[static_cast<std::size_t>(c)] = j;
      }
    }
    int c = 0;
    while (c < static_cast<int>(forbidden.size()) && forbidden[static_cast<std::size_t>(c)] == j)
      ++c;
    if (c == static_cast<int>(forbidden.size())) {
      forbidden.push_back(-1);
      count.push_back(0);
    }
    colour[static_cast<std::size_t>(j)] = c;
    count[static_cast<std::size_t>(c)] += 1;
  }
  // Columns grouped by colour; a counting sort keeps increasing order.
  ColumnColouring out;
  out.start.assign(count.size() + 1, 0);
  for (std::size_t c = 0; c < count.size(); ++c) out.start[c + 1] = out.start[c] + count[c];
  out.order.assign(static_cast<std::size_t>(out.start.back()), 0);
  std::vector<int> fill(out.start.begin(), out.start.end() - 1);
  for (int j = 0; j < n; ++j) {
    const int c = colour[static_cast<std::size_t>(j)];
    if (c >= 0) out.order[static_cast<std::size_t>(fill[static_cast<std::size_t>(c)]++)] = j;
  }
  return out;
}

bool is_valid_colouring(const CompCol_Mat_double& C, const ColumnColouring& colouring) {
  const int n = C.dim(1), m = C.dim(0);
  std::vector<int> seen(static_cast<std::size_t>(n), 0);
  std::vector<int> row_owner(static_cast<std::size_t>(m), -1);
  for (int c = 0; c < colouring.colours(); ++c) {
    int previous = -1;
    for (int k = colouring.start[c]; k < colouring.start[c + 1]; ++k) {
      const int j = colouring.order[static_cast<std::size_t>(k)];
      if (j < 0 || j >= n || j <= previous) return false;
      previous = j;
      seen[static_cast<std::size_t>(j)] += 1;
      for (int p = C.col_ptr(j); p < C.col_ptr(j + 1); ++p) {
        int& owner = row_owner[static_cast<std::size_t>(C.row_ind(p))];
        if (owner == c) return false;  // a row met twice within colour c
        owner = c;
      }
    }
  }
  for (int j = 0; j < n; ++j) {
    const bool empty = C.col_ptr(j) == C.col_ptr(j + 1);
    if (seen[static_cast<std::size_t>(j)] != (empty ? 0 : 1)) return false;
  }
  return true;
}

}  // namespace lsq
}  // namespace vantra
