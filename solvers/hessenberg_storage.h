// Storage for the (restart + 1) x restart upper Hessenberg matrix of the GMRES
// commands, kept column by column and packed: column j holds rows 0 .. j + 1
// (the only ones a GMRES step touches), starting at entry j (j + 3) / 2.
// Columns are allocated, zero-filled, when first touched, so a long restart
// length (the default is min(m, n)) costs memory
// only for the steps a solve actually takes. Exhausted memory throws bad_alloc.
#ifndef VANTRA_SOLVERS_HESSENBERG_STORAGE_H
#define VANTRA_SOLVERS_HESSENBERG_STORAGE_H

#include <climits>
#include <cstddef>
#include <new>
#include <vector>

namespace vantra {

// The matrix type handed to GMRESAB / GMRESBA as H: H(i, j) for i <= j + 1.
class PackedHessenberg {
 public:
  PackedHessenberg() = default;
  // (cols + 1) x cols zeros, 0 <= cols < INT_MAX: the row count is an int, so
  // cols = INT_MAX has no such matrix and is reported as exhausted memory.
  explicit PackedHessenberg(int cols) : cols_(checked(cols)) {}
  PackedHessenberg(const PackedHessenberg&) = delete;
  PackedHessenberg& operator=(const PackedHessenberg&) = delete;

  // Entry (i, j), 0 <= i <= j + 1, j < cols; column j is allocated if needed.
  // References into one column stay valid while only that column is used.
  double& operator()(int i, int j) {
    const std::size_t end = start(static_cast<std::size_t>(j) + 1);
    if (end > a_.size()) a_.resize(end, 0.0);
    return a_[start(static_cast<std::size_t>(j)) + static_cast<std::size_t>(i)];
  }
  // Entry (i, j); 0.0 for a column never touched.
  double operator()(int i, int j) const {
    const std::size_t at = start(static_cast<std::size_t>(j)) + static_cast<std::size_t>(i);
    return at < a_.size() ? a_[at] : 0.0;
  }
  // Rows (d = 0: cols + 1) and columns (d = 1) of the full matrix.
  long long dim(int d) const { return d == 0 ? static_cast<long long>(cols_) + 1 : cols_; }

 private:
  static int checked(int cols) {
    if (cols < 0 || static_cast<long long>(cols) + 1 > INT_MAX) throw std::bad_alloc();
    return cols;
  }
  // Entry where column j starts: sum of (c + 2) over c < j.
  static std::size_t start(std::size_t j) { return j * (j + 3) / 2; }

  int cols_ = 0;
  std::vector<double> a_;
};

}  // namespace vantra

#endif
