// Coord_Mat_double: real sparse matrix in coordinate storage: value t sits at
// row row_ind(t), column col_ind(t), 0-based.
#ifndef VANTRA_SPARSE_COORD_DOUBLE_H
#define VANTRA_SPARSE_COORD_DOUBLE_H

#include <ostream>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"

class CompCol_Mat_double;
class CompRow_Mat_double;

class Coord_Mat_double {
 public:
  Coord_Mat_double();
  Coord_Mat_double(const Coord_Mat_double& S);
  Coord_Mat_double(Coord_Mat_double&& S) noexcept;
  Coord_Mat_double(const CompRow_Mat_double& R);
  Coord_Mat_double(const CompCol_Mat_double& C);
  // Copies nz values, nz row indices and nz column indices.
  Coord_Mat_double(int M, int N, int nz, const double* val, const int* r, const int* c,
                   int base = 0);
  ~Coord_Mat_double();

  double& val(int i) { return val_(i); }
  const double& val(int i) const { return val_(i); }
  int& row_ind(int i) { return rowind_(i); }
  const int& row_ind(int i) const { return rowind_(i); }
  int& col_ind(int i) { return colind_(i); }
  const int& col_ind(int i) const { return colind_(i); }

  int dim(int i) const { return i == 0 ? dim_[0] : dim_[1]; }
  int size(int i) const { return dim(i); }
  int NumNonzeros() const { return nz_; }
  int base() const { return base_; }

  Coord_Mat_double& operator=(const Coord_Mat_double& C);
  Coord_Mat_double& operator=(Coord_Mat_double&& C) noexcept;
  Coord_Mat_double& newsize(int M, int N, int nz);

  double operator()(int i, int j) const;
  double& set(int i, int j);

  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;

 private:
  MV_Vector_double val_;    // nz values
  MV_Vector_int rowind_;    // row index of each value
  MV_Vector_int colind_;    // column index of each value
  int base_;
  int nz_;
  int dim_[2];
};

std::ostream& operator<<(std::ostream& s, const Coord_Mat_double& A);

#endif
