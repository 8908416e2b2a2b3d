// CompRow_Mat_double: real sparse matrix in compressed-row storage.
// Row i owns positions row_ptr(i) .. row_ptr(i+1)-1 of val and col_ind;
// indices count from 0 and row_ptr(0) = 0.
#ifndef VANTRA_SPARSE_COMPROW_DOUBLE_H
#define VANTRA_SPARSE_COMPROW_DOUBLE_H

#include <memory>
#include <ostream>
#include <utility>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/sparse_storage.h"
#include "sparse/transposed_copy.h"

class CompCol_Mat_double;
class Coord_Mat_double;

class CompRow_Mat_double {
 public:
  CompRow_Mat_double() = default;
  CompRow_Mat_double(const CompRow_Mat_double& S) = default;
  CompRow_Mat_double(CompRow_Mat_double&& S) noexcept = default;
  CompRow_Mat_double(const CompCol_Mat_double& C);
  CompRow_Mat_double(const Coord_Mat_double& C);
  // Copies nz values, M + 1 row pointers and nz column indices.
  CompRow_Mat_double(int M, int N, int nz, const double* val, const int* r, const int* c,
                     int base = 0);
  CompRow_Mat_double(int M, int N, int nz, const MV_Vector_double& val, const MV_Vector_int& r,
                     const MV_Vector_int& c, int base = 0);
  ~CompRow_Mat_double() = default;
  // A read-only view of the caller's nz values, M + 1 row pointers and nz
  // column indices: nothing is copied, so the arrays must outlive the matrix
  // and stay as they are while it is used. The result is const: nothing is
  // written through it. A copy of it owns copies of the arrays.
  static const CompRow_Mat_double view(int M, int N, int nz, const double* val, const int* r,
                                       const int* c, int base = 0);

  // Writable values and indices drop the copy of A^T kept for trans_mult;
  // a reference obtained here must not be written through after a product.
  double& val(int i) {
    forget_transpose();
    return s_.val(i);
  }
  const double& val(int i) const { return s_.val(i); }
  int& row_ptr(int i) {
    forget_transpose();
    return s_.row(i);
  }
  const int& row_ptr(int i) const { return s_.row(i); }
  int& col_ind(int i) {
    forget_transpose();
    return s_.col(i);
  }
  const int& col_ind(int i) const { return s_.col(i); }

  int dim(int i) const { return i == 0 ? s_.dim[0] : s_.dim[1]; }
  int size(int i) const { return dim(i); }
  int NumNonzeros() const { return s_.nz; }
  int base() const { return s_.base; }

  CompRow_Mat_double& operator=(const CompRow_Mat_double& R) = default;
  CompRow_Mat_double& operator=(CompRow_Mat_double&& R) = default;
  CompRow_Mat_double& newsize(int M, int N, int nz);  // drops the copy of A^T

  // Value at (i, j), 0.0 for a structural zero; outside the matrix the error
  // is reported and 0.0 returned (the process goes on).
  double operator()(int i, int j) const;
  double& set(int i, int j);  // drops the copy of A^T, as val(i)

  // A x, rows on several threads for a large matrix.
  MV_Vector_double operator*(const MV_Vector_double& x) const;
  // A^T x. A large matrix used with several threads keeps a copy of A^T
  // (N + 1 + nz integers and nz values, made on the first such product and
  // shared by copies of the matrix) and sums column by column; the result is
  // the same as that of the serial scatter over the rows.
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;

 private:
  using Transposed = std::shared_ptr<const vantra::sparse_detail::TransposedCopy>;
  void forget_transpose() {
    if (t_) std::atomic_store(&t_, Transposed());
  }
  // The copy of A^T, made when first needed; nullptr for an invalid
  // structure.
  Transposed transpose() const;

  explicit CompRow_Mat_double(vantra::sparse_detail::SparseStorage&& s) : s_(std::move(s)) {}

  // nz values row by row; row: M + 1 row pointers; col: column index of
  // each value.
  vantra::sparse_detail::SparseStorage s_;
  mutable Transposed t_;
};

std::ostream& operator<<(std::ostream& s, const CompRow_Mat_double& A);

#endif
