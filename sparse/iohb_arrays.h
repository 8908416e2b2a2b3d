// Harwell-Boeing matrices and right-hand sides read into vectors: the form
// behind the array and class layers, for code that wants neither raw arrays
// nor the matrix classes.
#ifndef VANTRA_SPARSE_IOHB_ARRAYS_H
#define VANTRA_SPARSE_IOHB_ARRAYS_H

#include <vector>

namespace vantra {

// A matrix as the file holds it, 0-based and checked: colptr has N + 1
// entries from 0 to nz, never decreasing; rowind has nz entries in 0 .. M-1;
// val has nz entries when has_values, none otherwise (no value lines).
template <class Real>
struct HBArrays {
  int M = 0;
  int N = 0;
  int nz = 0;
  std::vector<int> colptr;
  std::vector<int> rowind;
  std::vector<Real> val;
  bool has_values = false;
};

// Reads the matrix of a file; failures end as readHB_mat_double's do.
void readHB_arrays(const char* filename, HBArrays<double>& out);

// Reads right-hand side j (0-based) into b (M values); failures end as
// readHB_rhs_double's do.
void readHB_rhs_values(const char* filename, int j, std::vector<double>& b);

}  // namespace vantra

#endif
