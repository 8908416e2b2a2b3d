// The pattern of a sparse Cholesky factor L by supernodes: runs of
// consecutive columns stored together, with the rows below the run that
// they share. A run is first a chain of columns whose patterns nest (each
// column's rows are the next column and that column's rows); a run is then
// merged with the run before it, when that is its child in the elimination
// tree, while the zeros this adds to the stored block stay few. Every column
// of a run is given the rows of the run's last column, a superset of its
// own, so the factorisation works on dense blocks and gathers and scatters
// once per run instead of once per column.
#ifndef VANTRA_LSQ_SUPERNODES_H
#define VANTRA_LSQ_SUPERNODES_H

#include <vector>

#include "lsq/min_degree.h"

namespace vantra {
namespace lsq {

// Supernode s holds columns first[s] .. first[s + 1] - 1 (positions in the
// order) and the rows rows[row_ptr[s]] .. rows[row_ptr[s + 1] - 1]: its own
// columns, then the rows below them, increasing.
struct SupernodalPattern {
  std::vector<int> first;
  std::vector<long long> row_ptr;
  std::vector<int> rows;
  long long entries = 0;  // of L strictly below the diagonal, the runs' zeros left out

  int supernodes() const { return static_cast<int>(first.size()) - 1; }
};

// L's supernodes for the order; false
// (and *out untouched) when L's entries exceed limits.max_entries, or its
// work (the sum of the squared column counts, into *work_done when not null
// once the entries are within their limit) exceeds limits.max_work, or the
// search is stopped.
bool supernodal_pattern(const SymmetricPattern& g, const std::vector<int>& order,
                        const FactorLimits& limits, SupernodalPattern* out,
                        double* work_done = nullptr);

}  // namespace lsq
}  // namespace vantra

#endif
