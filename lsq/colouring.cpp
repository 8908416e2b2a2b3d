// Multicolour ordering of the columns (two colours when the columns' graph
// is bipartite, else greedy) and its validity check.
#include "lsq/colouring.h"

#include <cstddef>

namespace vantra {
namespace lsq {

namespace {

// Columns grouped by colour (colour[j] < 0: none); a counting sort keeps
// increasing order within each colour.
ColumnColouring grouped(const std::vector<int>& colour, const std::vector<int>& count) {
  ColumnColouring out;
  // With no colours at all, start is the single entry 0, so colours() gives 0 and order stays
  // empty.
  out.start.assign(count.size() + 1, 0);
  for (std::size_t c = 0; c < count.size(); ++c) out.start[c + 1] = out.start[c] + count[c];
  out.order.assign(static_cast<std::size_t>(out.start.back()), 0);
  // fill[c] is the next free slot of colour c; start itself must stay unchanged for the caller.
  // Colours {0, 1, 0} with counts {2, 1} give start {0, 2, 3} and order {0, 2, 1}.
  std::vector<int> fill(out.start.begin(), out.start.end() - 1);
  for (std::size_t j = 0; j < colour.size(); ++j) {
    const int c = colour[j];
    if (c >= 0) out.order[static_cast<std::size_t>(fill[static_cast<std::size_t>(c)]++)] = static_cast<int>(j);
  }
  return out;
}

// The two-colouring of two_colour_columns as colour[j] and the counts.
bool two_colours(const CompRow_Mat_double& R, const CompCol_Mat_double& C,
                 std::vector<int>& colour, std::vector<int>& count) {
  const int n = C.dim(1);
  // Three different columns in one row are pairwise neighbours and rule out two colours. The test
  // also keeps each row scan below to two entries, which holds the search to O(nnz).
  if (!rows_of_two_at_most(R)) return false;
  colour.assign(static_cast<std::size_t>(n), -1);
  count.assign(2, 0);
  std::vector<int> queue;
  queue.reserve(static_cast<std::size_t>(n));
  for (int root = 0; root < n; ++root) {
    // Empty columns keep -1, which grouped leaves out. Taking roots in increasing order is what
    // gives colour 0 to the first column of each part.
    if (colour[static_cast<std::size_t>(root)] >= 0 || C.col_ptr(root) == C.col_ptr(root + 1))
      continue;
    colour[static_cast<std::size_t>(root)] = 0;
    queue.assign(1, root);
    // The queue grows while it is walked, hence the index. A column is coloured when it is queued,
    // so it enters once.
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int j = queue[head];
      const int cj = colour[static_cast<std::size_t>(j)];
      count[static_cast<std::size_t>(cj)] += 1;
      for (int p = C.col_ptr(j); p < C.col_ptr(j + 1); ++p) {
        const int i = C.row_ind(p);
        for (int q = R.row_ptr(i); q < R.row_ptr(i + 1); ++q) {
          const int k = R.col_ind(q);
          if (k == j) continue;
          int& ck = colour[static_cast<std::size_t>(k)];
          // Rows {0,1}, {1,2}, {0,2}: column 0 gets colour 0, columns 1 and 2 get colour 1, then
          // column 1 meets column 2 in its own colour.
          if (ck == cj) return false;
          if (ck < 0) {
            ck = 1 - cj;
            queue.push_back(k);
          }
        }
      }
    }
  }
  // Colour 1 goes first: each part starts with colour 0, so an empty colour 0 means that both are
  // empty and count ends with no entries.
  if (count[1] == 0) count.pop_back();
  if (count[0] == 0) count.clear();
  return true;
}

}  // namespace

bool rows_of_two_at_most(const CompRow_Mat_double& R) {
  for (int i = 0; i < R.dim(0); ++i)
    if (R.row_ptr(i + 1) - R.row_ptr(i) > 2) return false;
  return true;
}

bool two_colour_columns(const CompRow_Mat_double& R, const CompCol_Mat_double& C,
                        ColumnColouring* out) {
  std::vector<int> colour;
  std::vector<int> count;
  // Returning before the assignment keeps *out untouched on failure.
  if (!two_colours(R, C, colour, count)) return false;
  *out = grouped(colour, count);
  return true;
}

bool two_colour_columns(const CompRow_Mat_double& R, ColumnColouring* out) {
  if (!rows_of_two_at_most(R)) return false;
  const int n = R.dim(1);
  const std::size_t un = static_cast<std::size_t>(n);
  // parent[j] and the parity of j against it (1: the other colour).
  std::vector<int> parent(un), parity(un, 0);
  for (int j = 0; j < n; ++j) parent[static_cast<std::size_t>(j)] = j;
  std::vector<char> stored(un, 0);
  // The root of j and j's parity against it; the path is then hung on the
  // root directly.
  auto find = [&parent, &parity](int j, int* p) {
    int root = j, acc = 0;
    while (parent[static_cast<std::size_t>(root)] != root) {
      acc ^= parity[static_cast<std::size_t>(root)];
      root = parent[static_cast<std::size_t>(root)];
    }
    // The next column's parent and parity are read before this one's are overwritten. For a path
    // 5, 3, 1 with parities 1 and 1, acc is 0: column 5 gets parity 0 and column 3 gets 0 ^ 1 = 1,
    // both directly under 1.
    for (int cur = j, cur_parity = acc; cur != root;) {
      const std::size_t c = static_cast<std::size_t>(cur);
      const int next = parent[c], next_parity = cur_parity ^ parity[c];
      parent[c] = root;
      parity[c] = cur_parity;
      cur = next;
      cur_parity = next_parity;
    }
    *p = acc;
    return root;
  };
  for (int i = 0; i < R.dim(0); ++i) {
    const int q0 = R.row_ptr(i), q1 = R.row_ptr(i + 1);
    // Marked before the short rows are skipped, so that a column standing alone in its rows still
    // gets a colour.
    for (int q = q0; q < q1; ++q) stored[static_cast<std::size_t>(R.col_ind(q))] = 1;
    if (q1 - q0 < 2) continue;
    const int j = R.col_ind(q0), k = R.col_ind(q0 + 1);
    // A repeated column would find equal roots and equal parities below and pass for an odd cycle.
    if (j == k) continue;
    int pj = 0, pk = 0;
    const int rj = find(j, &pj), rk = find(k, &pk);
    if (rj == rk) {
      if (pj == pk) return false;  // an odd cycle
      continue;
    }
    // k must take the other colour than j.
    parent[static_cast<std::size_t>(rk)] = rj;
    // The parity of k against rj becomes pk ^ (pj ^ pk ^ 1) = pj ^ 1, the opposite of j's.
    parity[static_cast<std::size_t>(rk)] = pj ^ pk ^ 1;
  }
  // Each part coloured so that its first column takes colour 0, as the
  // breadth-first search of two_colours does.
  std::vector<int> colour(un, -1), count(2, 0), flip(un, -1);
  for (int j = 0; j < n; ++j) {
    if (!stored[static_cast<std::size_t>(j)]) continue;
    int p = 0;
    const std::size_t root = static_cast<std::size_t>(find(j, &p));
    // The root need not be the first column of its part. If the first one has parity 1, flip is 1:
    // it takes colour 0 and the root colour 1.
    if (flip[root] < 0) flip[root] = p;
    const int c = p ^ flip[root];
    colour[static_cast<std::size_t>(j)] = c;
    count[static_cast<std::size_t>(c)] += 1;
  }
  if (count[1] == 0) count.pop_back();
  if (count[0] == 0) count.clear();
  *out = grouped(colour, count);
  return true;
}

ColumnColouring colour_columns(const CompRow_Mat_double& R, const CompCol_Mat_double& C) {
  const int n = C.dim(1);
  std::vector<int> colour;
  std::vector<int> count;
  if (two_colours(R, C, colour, count)) return grouped(colour, count);
  // The failed search may have left part of the columns coloured, so both arrays start afresh.
  colour.assign(static_cast<std::size_t>(n), -1);
  count.clear();
  // forbidden[c] == j: colour c is taken by a neighbour of column j.
  std::vector<int> forbidden;
  for (int j = 0; j < n; ++j) {
    const int p0 = C.col_ptr(j), p1 = C.col_ptr(j + 1);
    if (p0 == p1) continue;
    for (int p = p0; p < p1; ++p) {
      const int i = C.row_ind(p);
      for (int q = R.row_ptr(i); q < R.row_ptr(i + 1); ++q) {
        // Column j and the later ones still have -1 here, so only earlier neighbours forbid a
        // colour.
        const int c = colour[static_cast<std::size_t>(R.col_ind(q))];
        if (c >= 0) forbidden[static_cast<std::size_t>(c)] = j;
      }
    }
    int c = 0;
    // Marks left by earlier columns differ from j, so forbidden needs no clearing. With rows
    // {0,1,2} and {2,3}, columns 0 to 2 take colours 0 to 2; column 3 sees only colour 2 taken and
    // gets 0.
    while (c < static_cast<int>(forbidden.size()) && forbidden[static_cast<std::size_t>(c)] == j)
      ++c;
    if (c == static_cast<int>(forbidden.size())) {
      forbidden.push_back(-1);
      count.push_back(0);
    }
    colour[static_cast<std::size_t>(j)] = c;
    count[static_cast<std::size_t>(c)] += 1;
  }
  return grouped(colour, count);
}

bool is_valid_colouring(const CompCol_Mat_double& C, const ColumnColouring& colouring) {
  const int n = C.dim(1), m = C.dim(0);
  std::vector<int> seen(static_cast<std::size_t>(n), 0);
  // The last colour that met each row. Colours are visited once each, so older marks cannot be
  // mistaken for the current one.
  std::vector<int> row_owner(static_cast<std::size_t>(m), -1);
  for (int c = 0; c < colouring.colours(); ++c) {
    int previous = -1;
    for (int k = colouring.start[c]; k < colouring.start[c + 1]; ++k) {
      const int j = colouring.order[static_cast<std::size_t>(k)];
      // The range test must come before j is used as an index. Strict increase also rules out a
      // repeat within a colour; one across colours shows up in seen.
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
