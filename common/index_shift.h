// The shift of a command's column positions between the host's 1-based ones
// and the libraries' 0-based ones, in place.
#ifndef VANTRA_COMMON_INDEX_SHIFT_H
#define VANTRA_COMMON_INDEX_SHIFT_H

#include <cstdint>

namespace vantra {

// index[k] += by for k in [0, count); on the kernels' threads for a long
// input (kInputValuesPerThread).
void shift_indices(int* index, std::int64_t count, int by);

}  // namespace vantra

#endif
