// The transposed copy by a counting sort of the entries on their columns,
// stable in storage order.
#include "sparse/transposed_copy.h"

namespace vantra {
namespace sparse_detail {

// Entries are counted per column, the counts are summed into pointers, and a second pass over the
// rows drops each entry into its column's next free slot. Both validity checks finish before that
// pass, which indexes by ci without testing.
std::shared_ptr<const TransposedCopy> transpose_rows(int M, int N, const int* rp, const int* ci,
                                                     const double* v) {
  if (M < 0 || N < 0 || rp[0] != 0) return nullptr;
  for (int i = 0; i < M; ++i)
    if (rp[i + 1] < rp[i]) return nullptr;
  const int nz = rp[M];
  auto t = std::make_shared<TransposedCopy>();
  t->ptr.assign(static_cast<std::size_t>(N) + 1, 0);
  for (int p = 0; p < nz; ++p) {
    if (ci[p] < 0 || ci[p] >= N) return nullptr;
    // Counting one slot up makes the running sum yield column starts: columns 0, 2, 2 with N = 3
    // count to 0 1 0 2 and sum to 0 1 1 3.
    ++t->ptr[static_cast<std::size_t>(ci[p]) + 1];
  }
  for (int j = 0; j < N; ++j) t->ptr[j + 1] += t->ptr[j];
  t->row.resize(static_cast<std::size_t>(nz));
  t->val.resize(static_cast<std::size_t>(nz));
  // The cursors advance as entries are placed, so they are a copy: ptr must keep the starts.
  std::vector<int> next(t->ptr.begin(), t->ptr.end() - 1);
  for (int i = 0; i < M; ++i)
    for (int p = rp[i]; p < rp[i + 1]; ++p) {
      const std::size_t q = static_cast<std::size_t>(next[static_cast<std::size_t>(ci[p])]++);
      t->row[q] = i;
      t->val[q] = v[p];
    }
  return t;
}

}  // namespace sparse_detail
}  // namespace vantra
