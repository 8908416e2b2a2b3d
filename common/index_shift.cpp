// The in-place shift of column positions, on threads for a long input.
#include "common/index_shift.h"

#include "common/team_placement.h"
#include "common/vantra_threads.h"

namespace vantra {

void shift_indices(int* index, std::int64_t count, int by) {
  const int t = threads_for(count, kInputValuesPerThread);
  if (t <= 1) {
    for (std::int64_t k = 0; k < count; ++k) index[k] += by;
    return;
  }
  place_team(t);
#pragma omp parallel for num_threads(t) schedule(static)
  for (std::int64_t k = 0; k < count; ++k) index[k] += by;
}

}  // namespace vantra
