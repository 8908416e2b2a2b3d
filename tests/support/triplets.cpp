/*
 * Derives sorted, dense, compressed and host forms, and products, from three parallel arrays of
 * rows, columns and values. One sort and one compression routine serve both directions: the
 * callers swap which index is major. Entry order is preserved wherever the form allows it, and
 * duplicates stay separate until a dense array or a product adds them up. Indices are used without
 * a check, so rows must lie in 0..m-1 and columns in 0..n-1.
 */
#include "tests/support/triplets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantra_test {

namespace {

// Entry positions of t stably sorted by the given major and minor index.
std::vector<std::size_t> stable_order(const std::vector<int>& major,
                                      const std::vector<int>& minor) {
  // Positions are sorted rather than entries, so that one order can be applied to all three
  // arrays.
  std::vector<std::size_t> order(major.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability keeps duplicates, which compare equal, in the order they were added.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return major[a] != major[b] ? major[a] < major[b] : minor[a] < minor[b];
  });
  return order;
}

Triplets permuted(const Triplets& t, const std::vector<std::size_t>& order) {
  Triplets out;
  out.m = t.m;
  out.n = t.n;
  for (std::size_t k : order) out.add(t.row[k], t.col[k], t.val[k]);
  return out;
}

// Compressed form by `major` (of `count` lines): pointers, minor indices and
// values, each line's entries in triplet order.
Compressed compress(int count, const std::vector<int>& major, const std::vector<int>& minor,
                    const std::vector<double>& val) {
  Compressed c;
  // Counts are stored one place ahead, so that the running sum turns them into line starts. Major
  // indices 0, 2, 0, 2, 1 give 0, 2, 1, 2 and then 0, 2, 3, 5.
  c.ptr.assign(static_cast<std::size_t>(count) + 1, 0);
  for (int j : major) c.ptr[static_cast<std::size_t>(j) + 1] += 1;
  for (int j = 0; j < count; ++j) c.ptr[j + 1] += c.ptr[j];
  // A separate cursor per line advances as entries are placed, leaving ptr itself intact.
  std::vector<int> next(c.ptr.begin(), c.ptr.end() - 1);
  c.index.resize(val.size());
  c.val.resize(val.size());
  for (std::size_t k = 0; k < val.size(); ++k) {
    const int p = next[major[k]]++;
    c.index[p] = minor[k];
    c.val[p] = val[k];
  }
  return c;
}

// Stand-ins for the arrays of a matrix without entries.
const double kNoValue = 0.0;
// An empty vector's data() may be null; the addresses of these constants give the matrix
// constructors a valid pointer instead.
const int kNoIndex = 0;

}  // namespace

std::vector<double> Triplets::dense() const {
  std::vector<double> a(static_cast<std::size_t>(m) * static_cast<std::size_t>(n), 0.0);
  // Adding instead of assigning is what sums duplicates.
  for (std::size_t k = 0; k < nnz(); ++k)
    a[static_cast<std::size_t>(col[k]) * static_cast<std::size_t>(m) + row[k]] += val[k];
  return a;
}

Triplets Triplets::transposed() const {
  Triplets t;
  t.m = n;
  t.n = m;
  t.row = col;
  t.col = row;
  t.val = val;
  return t;
}

Triplets Triplets::sorted_by_rows() const { return permuted(*this, stable_order(row, col)); }
Triplets Triplets::sorted_by_columns() const { return permuted(*this, stable_order(col, row)); }

Triplets from_dense_by_rows(int m, int n, const std::vector<double>& colmajor) {
  Triplets t;
  t.m = m;
  t.n = n;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const double a = colmajor[static_cast<std::size_t>(j) * static_cast<std::size_t>(m) + i];
      // Negative zero compares equal to zero and is dropped as well, while a NaN is kept.
      if (a != 0.0) t.add(i, j, a);
    }
  return t;
}

// The major index is the column here and the row in the next function; the line count changes with
// it.
Compressed compress_columns(const Triplets& t) { return compress(t.n, t.col, t.row, t.val); }
Compressed compress_rows(const Triplets& t) { return compress(t.m, t.row, t.col, t.val); }

CompCol_Mat_double to_compcol(const Triplets& t) {
  const Compressed c = compress_columns(t);
  const int nz = static_cast<int>(c.val.size());
  return CompCol_Mat_double(t.m, t.n, nz, nz ? c.val.data() : &kNoValue,
                            nz ? c.index.data() : &kNoIndex, c.ptr.data(), 0);
}

CompRow_Mat_double to_comprow(const Triplets& t) {
  const Compressed c = compress_rows(t);
  const int nz = static_cast<int>(c.val.size());
  return CompRow_Mat_double(t.m, t.n, nz, nz ? c.val.data() : &kNoValue, c.ptr.data(),
                            nz ? c.index.data() : &kNoIndex, 0);
}

// x needs an entry for each column of t, and trans_multiply likewise needs y to have one for each
// row.
std::vector<double> multiply(const Triplets& t, const std::vector<double>& x) {
  std::vector<double> y(static_cast<std::size_t>(t.m), 0.0);
  for (std::size_t k = 0; k < t.nnz(); ++k) y[t.row[k]] += t.val[k] * x[t.col[k]];
  return y;
}

std::vector<double> trans_multiply(const Triplets& t, const std::vector<double>& y) {
  std::vector<double> x(static_cast<std::size_t>(t.n), 0.0);
  for (std::size_t k = 0; k < t.nnz(); ++k) x[t.col[k]] += t.val[k] * y[t.row[k]];
  return x;
}

double norm2(const std::vector<double>& v) {
  double s = 0.0;
  for (double a : v) s += a * a;
  return std::sqrt(s);
}

double rel_diff(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size()) return std::numeric_limits<double>::infinity();
  std::vector<double> d(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - y[i];
  const double ny = norm2(y);
  // With a zero reference the result is the absolute norm of x rather than a division by zero.
  return norm2(d) / (ny == 0.0 ? 1.0 : ny);
}

host::sim::Variable host_sparse(const Triplets& t) {
  return host::sim::sparse_from_triplets(t.m, t.n, t.row, t.col, t.val);
}

host::sim::Variable host_column(const std::vector<double>& v) {
  return host::sim::dense(static_cast<int>(v.size()), 1, v);
}

}  // namespace vantra_test
