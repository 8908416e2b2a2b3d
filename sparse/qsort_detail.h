// The sorting engine behind QSort: median-of-three quicksort on an explicit
// stack of pending ranges, a sentinel minimum, then one insertion pass. Keys
// and an optional companion array move together.
//
// Internal to the sparse matrix library; the tests instantiate it with their
// own comparison to build adversarial inputs.
#ifndef VANTRA_SPARSE_QSORT_DETAIL_H
#define VANTRA_SPARSE_QSORT_DETAIL_H

#include <cstdint>
#include <type_traits>
#include <utility>

namespace vantra {
namespace qsort_detail {

// Companion type of the overloads that sort keys alone.
struct NoCompanion {};

// Pending-range stack size. The larger part of every split is the one
// deferred, so the range being worked on is at most half of the range below
// it on the stack: s pending ranges imply a range of more than 6 * 2^s keys,
// which bounds s by 29 for 32-bit lengths. The bound is still checked at each
// push (see sort_range).
constexpr int kStackSize = 32;

template <class K, class C>
struct Items {
  K* key;
  C* comp;  // unused when C is NoCompanion

  static constexpr bool kHasCompanion = !std::is_same<C, NoCompanion>::value;

  void swap(int a, int b) const {
    std::swap(key[a], key[b]);
    if constexpr (kHasCompanion) std::swap(comp[a], comp[b]);
  }
};

// Heapsort of [lo, hi]: the fallback for a range whose partitions keep
// splitting off only a few keys (a median-of-three adversary), and for a
// range that cannot be deferred. Leaves [lo, hi] ascending.
template <class K, class C, class Less>
void heap_sort(const Items<K, C>& it, int lo, int hi, Less& less) {
  const std::int64_t n = static_cast<std::int64_t>(hi) - lo + 1;
  auto sift = [&](std::int64_t root, std::int64_t end) {  // heap on offsets [0, end)
    for (;;) {
      std::int64_t child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && less(it.key[lo + child], it.key[lo + child + 1])) ++child;
      if (!less(it.key[lo + root], it.key[lo + child])) return;
      it.swap(static_cast<int>(lo + root), static_cast<int>(lo + child));
      root = child;
    }
  };
  for (std::int64_t s = n / 2; s-- > 0;) sift(s, n);
  for (std::int64_t end = n - 1; end > 0; --end) {
    it.swap(lo, static_cast<int>(lo + end));
    sift(0, end);
  }
}

// Partitions beyond this depth hand their range to heapsort; ordinary inputs
// never get near it, so they follow the quicksort path exactly.
inline int depth_limit(int length) {
  int lg = 0;
  while ((length >> lg) > 1) ++lg;
  return 2 * lg + 16;
}

// Sorts [start, start + length - 1] ascending by less(a, b); other positions
// are not touched. length <= 1 does nothing.
template <int StackSize = kStackSize, class K, class C, class Less>
void sort_range(K* key, C* comp, int start, int length, Less less) {
  if (length <= 1) return;
  const Items<K, C> it{key, comp};
  const int first = start;
  const int last = start + (length - 1);

  // Phase 1: partition down to pieces of at most five keys, left unsorted.
  if (length > 4) {
    int stack_l[StackSize];
    int stack_r[StackSize];
    int stack_d[StackSize];
    int sp = 0;
    const int max_depth = depth_limit(length);
    int l = first;
    int r = last;
    int depth = 0;
    for (;;) {
      bool take_next = false;
      if (depth > max_depth) {
        heap_sort(it, l, r, less);
        take_next = true;
      } else {
        const int m = l + (r - l) / 2;
        // Median of three; afterwards key[l] <= p <= key[r] stop both scans.
        if (less(key[m], key[l])) it.swap(l, m);
        if (less(key[r], key[m])) {
          it.swap(m, r);
          if (less(key[m], key[l])) it.swap(l, m);
        }
        const K p = key[m];
        int i = l + 1;
        int j = r - 1;
        for (;;) {
          while (less(key[i], p)) ++i;
          while (less(p, key[j])) --j;
          if (i < j) {
            it.swap(i, j);
            ++i;
            --j;
            if (i <= j) continue;
          } else if (i == j) {
            ++i;
            --j;
          }
          break;
        }
        // [l, j] <= p <= [i, r]
        const bool left_small = j - l <= 4;
        const bool right_small = r - i <= 4;
        ++depth;
        if (left_small && right_small) {
          take_next = true;
        } else if (left_small) {
          l = i;
        } else if (right_small) {
          r = j;
        } else {
          // Defer the larger part, go on with the smaller.
          int pl = i, pr = r;
          if (j - l > r - i) {
            pl = l;
            pr = j;
            l = i;
          } else {
            r = j;
          }
          if (sp < StackSize) {
            stack_l[sp] = pl;
            stack_r[sp] = pr;
            stack_d[sp] = depth;
            ++sp;
          } else {
            // Unreachable with the full-size stack (see kStackSize); sorting
            // the part at once keeps the result right and the stack in bounds.
            heap_sort(it, pl, pr, less);
          }
        }
      }
      if (take_next) {
        if (sp == 0) break;
        --sp;
        l = stack_l[sp];
        r = stack_r[sp];
        depth = stack_d[sp];
      }
    }
  }

  // Phase 2: the minimum of the range now lies in its first five positions;
  // move the first occurrence of it to the front as the insertion sentinel.
  const int window_end = (last - first < 4) ? last : first + 4;
  int lowest = first;
  for (int q = first + 1; q <= window_end; ++q)
    if (less(key[q], key[lowest])) lowest = q;
  it.swap(first, lowest);

  // Phase 3: straight insertion; equal keys stay in front of the inserted one.
  // The h > first bound only matters for keys without a total order (NaN),
  // where the sentinel does not guarantee a stop.
  for (int k = first + 2; k <= last; ++k) {
    const K t = key[k];
    if constexpr (Items<K, C>::kHasCompanion) {
      const C tv = comp[k];
      int h = k;
      while (h > first && less(t, key[h - 1])) {
        key[h] = key[h - 1];
        comp[h] = comp[h - 1];
        --h;
      }
      key[h] = t;
      comp[h] = tv;
    } else {
      int h = k;
      while (h > first && less(t, key[h - 1])) {
        key[h] = key[h - 1];
        --h;
      }
      key[h] = t;
    }
  }
}

}  // namespace qsort_detail
}  // namespace vantra

#endif
