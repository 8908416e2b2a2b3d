// Coord_Mat_double: real sparse matrix in coordinate storage: value t sits at
// row row_ind(t), column col_ind(t), 0-based.
#ifndef VANTRA_SPARSE_COORD_DOUBLE_H
#define VANTRA_SPARSE_COORD_DOUBLE_H

#include <ostream>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/sparse_storage.h"

class CompCol_Mat_double;
class CompRow_Mat_double;

class Coord_Mat_double {
 public:
  Coord_Mat_double() = default;
  Coord_Mat_double(const Coord_Mat_double& S) = default;
  Coord_Mat_double(Coord_Mat_double&& S) noexcept = default;
  Coord_Mat_double(const CompRow_Mat_double& R);
  Coord_Mat_double(const CompCol_Mat_double& C);
  // Copies nz values, nz row indices and nz column indices.
  Coord_Mat_double(int M, int N, int nz, const double* val, const int* r, const int* c,
                   int base = 0);
  ~Coord_Mat_double() = default;

  double& val(int i) { return s_.val(i); }
  const double& val(int i) const { return s_.val(i); }
  int& row_ind(int i) { return s_.row(i); }
  const int& row_ind(int i) const { return s_.row(i); }
  int& col_ind(int i) { return s_.col(i); }
  const int& col_ind(int i) const { return s_.col(i); }

  int dim(int i) const { return i == 0 ? s_.dim[0] : s_.dim[1]; }
  int size(int i) const { return dim(i); }
  int NumNonzeros() const { return s_.nz; }
  int base() const { return s_.base; }

  Coord_Mat_double& operator=(const Coord_Mat_double& C) = default;
  Coord_Mat_double& operator=(Coord_Mat_double&& C) = default;
  Coord_Mat_double& newsize(int M, int N, int nz);

  double operator()(int i, int j) const;
  double& set(int i, int j);

  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;

 private:
  // nz values; row: row index of each value; col: column index of each
  // value.
  vantra::sparse_detail::SparseStorage s_;
};

std::ostream& operator<<(std::ostream& s, const Coord_Mat_double& A);

#endif
