// Multicolour ordering of the columns of A: columns that share no row form a
// colour. Within a colour the NR-SOR updates of the columns touch disjoint
// entries of the residual, so they are independent and may run in parallel;
// the colours are swept one after the other.
#ifndef VANTRA_LSQ_COLOURING_H
#define VANTRA_LSQ_COLOURING_H

#include <vector>

#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

// Colour c holds the columns order[start[c]] .. order[start[c+1] - 1], in
// increasing column index. Empty columns belong to no colour.
struct ColumnColouring {
  std::vector<int> order;
  std::vector<int> start;  // colours() + 1 entries
  int colours() const { return start.empty() ? 0 : static_cast<int>(start.size()) - 1; }
};

// The colouring in at most two colours when there is one: the columns' graph
// is bipartite (no row holds more than two columns and no cycle of rows is
// odd). Each connected part is searched breadth first from its first column,
// which takes colour 0, so when the greedy colouring below needs only two
// colours this is the same colouring. Work: O(nnz). False (and *out
// untouched) when no such colouring exists.
bool two_colour_columns(const CompRow_Mat_double& R, const CompCol_Mat_double& C,
                        ColumnColouring* out);
// The same colouring from the rows alone, without the columns: each row of
// two columns joins them, in a union-find that keeps every column's parity
// against its root. Work: O(nnz) and nearly O(m) finds.
bool two_colour_columns(const CompRow_Mat_double& R, ColumnColouring* out);
// True when no row holds more than two entries, the first condition of two
// colours (work: O(m), no columns needed).
bool rows_of_two_at_most(const CompRow_Mat_double& R);

// Two colours when they suffice (the columns' graph is bipartite: a
// breadth-first search from the first column of each connected part, which
// takes colour 0); otherwise the greedy colouring: column j (in increasing
// order) takes the smallest colour that no earlier column sharing a row with
// it has. Work: at most the sum over the rows of (row length)^2, and nnz for
// the search.
ColumnColouring colour_columns(const CompRow_Mat_double& R, const CompCol_Mat_double& C);

// True when every nonempty column has exactly one colour, no empty column has
// one, each colour lists its columns in increasing order and no two columns
// of a colour share a row.
bool is_valid_colouring(const CompCol_Mat_double& C, const ColumnColouring& colouring);

}  // namespace lsq
}  // namespace vantra

#endif
