// CompRow_Mat_double: real sparse matrix in compressed-row storage.
// Row i owns positions row_ptr(i) .. row_ptr(i+1)-1 of val and col_ind;
// indices count from 0 and row_ptr(0) = 0.
#ifndef VANTRA_SPARSE_COMPROW_DOUBLE_H
#define VANTRA_SPARSE_COMPROW_DOUBLE_H

#include <ostream>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"

class CompCol_Mat_double;
class Coord_Mat_double;

class CompRow_Mat_double {
 public:
  CompRow_Mat_double();
  CompRow_Mat_double(const CompRow_Mat_double& S);
  CompRow_Mat_double(CompRow_Mat_double&& S) noexcept;
  CompRow_Mat_double(const CompCol_Mat_double& C);
  CompRow_Mat_double(const Coord_Mat_double& C);
  // Copies nz values, M + 1 row pointers and nz column indices.
  CompRow_Mat_double(int M, int N, int nz, const double* val, const int* r, const int* c,
                     int base = 0);
  CompRow_Mat_double(int M, int N, int nz, const MV_Vector_double& val, const MV_Vector_int& r,
                     const MV_Vector_int& c, int base = 0);
  ~CompRow_Mat_double();

  double& val(int i) { return val_(i); }
  const double& val(int i) const { return val_(i); }
  int& row_ptr(int i) { return rowptr_(i); }
  const int& row_ptr(int i) const { return rowptr_(i); }
  int& col_ind(int i) { return colind_(i); }
  const int& col_ind(int i) const { return colind_(i); }

  int dim(int i) const { return i == 0 ? dim_[0] : dim_[1]; }
  int size(int i) const { return dim(i); }
  int NumNonzeros() const { return nz_; }
  int base() const { return base_; }

  CompRow_Mat_double& operator=(const CompRow_Mat_double& R);
  CompRow_Mat_double& operator=(CompRow_Mat_double&& R) noexcept;
  CompRow_Mat_double& newsize(int M, int N, int nz);

  // Value at (i, j), 0.0 for a structural zero; outside the matrix the error
  // is reported and 0.0 returned (the process goes on).
  double operator()(int i, int j) const;
  double& set(int i, int j);

  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;

 private:
  MV_Vector_double val_;    // nz values, row by row
  MV_Vector_int rowptr_;    // M + 1 row pointers
  MV_Vector_int colind_;    // column index of each value
  int base_;
  int nz_;
  int dim_[2];
};

std::ostream& operator<<(std::ostream& s, const CompRow_Mat_double& A);

#endif
