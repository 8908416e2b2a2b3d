// QSort overloads: median-of-three quicksort with a fixed pending-range stack,
// a sentinel minimum and one insertion pass (engine in qsort_detail.h).
#include "sparse/qsort.h"

#include <cstdint>

#include "common/vantra_fatal.h"
#include "sparse/qsort_detail.h"

namespace {

using vantra::qsort_detail::NoCompanion;

// Each overload checks its range, then hands raw pointers to the shared engine with this ascending
// comparison. A length of 1 or less returns before the check, so start is not examined then. With
// two vectors, both must cover the range, because the engine moves keys and values at the same
// positions.
struct Ascending {
  template <class K>
  bool operator()(const K& a, const K& b) const {
    // Must stay strict: equal keys give false, which stops the partition scans at a key equal to
    // the pivot.
    return a < b;
  }
};

// A range reaching outside a vector would be sorted into foreign memory.
void check_range(int size, int start, int length) {
  // One past the last position, in 64 bits so that it cannot overflow: start 3 and length 4 give
  // 7, which fits a vector of 7 but not of 6.
  const std::int64_t end = static_cast<std::int64_t>(start) + length;
  if (start < 0 || end > size)
    vantra::fatal("QSort: range %d..%lld lies outside a vector of %d elements\n", start,
                  static_cast<long long>(end - 1), size);
}

template <class K, class C>
int sort_pairs(K* keys, C* values, int start, int length) {
  vantra::qsort_detail::sort_range(keys, values, start, length, Ascending{});
  return 1;
}

}  // namespace

int QSort(MV_Vector_double& x, int start, int length) {
  if (length <= 1) return 1;
  check_range(x.size(), start, length);
  // The null companion is not dereferenced, as its type removes the companion moves at compile
  // time.
  return sort_pairs(x.data(), static_cast<NoCompanion*>(nullptr), start, length);
}

int QSort(MV_Vector_int& keys, MV_Vector_double& values, int start, int length) {
  if (length <= 1) return 1;
  check_range(keys.size(), start, length);
  check_range(values.size(), start, length);
  return sort_pairs(keys.data(), values.data(), start, length);
}

int QSort(MV_Vector_int& x, int start, int length) {
  if (length <= 1) return 1;
  check_range(x.size(), start, length);
  return sort_pairs(x.data(), static_cast<NoCompanion*>(nullptr), start, length);
}

int QSort(MV_Vector_int& keys, MV_Vector_int& values, int start, int length) {
  if (length <= 1) return 1;
  check_range(keys.size(), start, length);
  check_range(values.size(), start, length);
  return sort_pairs(keys.data(), values.data(), start, length);
}
