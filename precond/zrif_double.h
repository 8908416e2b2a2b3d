// CompCol_ZRIFPreconditioner_double: robust incomplete factorisation (RIF) of
// the normal equations. From C (m x n) it computes, by an incomplete
// C^T C-orthogonalisation of the columns of C, a unit upper triangular Z and a
// diagonal D with Z D Z^T ~ (C^T C)^-1. Applied as B = Z D Z^T A^T (solve,
// built from C = A) or B = A^T Z D Z^T (trans_solve, built from C = A^T).
//
// Reference: M. Benzi, M. Tuma, "A robust preconditioner with low memory
// requirements for large sparse least squares problems", SIAM J. Sci. Comput.
// 25 (2003).
#ifndef VANTRA_PRECOND_ZRIF_DOUBLE_H
#define VANTRA_PRECOND_ZRIF_DOUBLE_H

#include "common/memory_budget.h"
#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/compcol_double.h"

class CompCol_ZRIFPreconditioner_double {
 public:
  CompCol_ZRIFPreconditioner_double();
  // Builds Z and D from C. breakdown: 0 on success, 1 when a pivot p_i falls
  // below 1e-16 ||c_i||^2 (or is 0, or is not finite); Z is then left empty
  // and the object must not be applied. On success elapsed receives the
  // factorisation time in seconds.
  // maxfill bounds the stored entries per column of Z (see
  // precond/fill_bound.h); 0 or less takes the default bound.
  // The working storage and the factor are charged to the current memory
  // budget (common/memory_budget.h): a step beyond it throws
  // vantra::MemoryBudgetExceeded. Storage that cannot be had, or a Z of more
  // than 2^31 - 1 entries, throws std::bad_alloc.
  CompCol_ZRIFPreconditioner_double(const CompCol_Mat_double& C, double droptol, double& elapsed,
                                    int& breakdown, int maxfill = 0);
  CompCol_ZRIFPreconditioner_double(const CompCol_ZRIFPreconditioner_double& P);
  CompCol_ZRIFPreconditioner_double& operator=(const CompCol_ZRIFPreconditioner_double& P);
  ~CompCol_ZRIFPreconditioner_double();

  // Z D Z^T (A^T x).
  MV_Vector_double solve(const CompCol_Mat_double& A, const MV_Vector_double& x) const;
  // A^T (Z D Z^T x).
  MV_Vector_double trans_solve(const CompCol_Mat_double& A, const MV_Vector_double& x) const;
  // trans_solve when A has fewer rows than columns, else solve.
  MV_Vector_double Bsolve(const CompCol_Mat_double& A, const MV_Vector_double& x) const;

  // Copies allocated with calloc; the caller releases them with free.
  double* get_D_val();
  double* get_SD_val();
  double* get_Z_val();
  int* get_Z_colptr();
  int* get_Z_rowind();
  int get_Z_nz();
  // The object's own {n, n}.
  int* get_dims();

  // The fill bound the construction used (entries per column of Z, diagonal
  // included), and 1 when it left out an entry or an update, else 0.
  int get_fill_bound() const { return fill_bound; }
  int get_fill_bound_applied() const { return fill_bitten; }
  // Stored entries of the factors: Z_nz + n (the diagonal D).
  long long get_stored_entries() const;

 private:
  MV_Vector_double D_val;   // D[j] = 1 / p_j
  MV_Vector_double SD_val;  // sqrt(D[j])
  MV_Vector_double Z_val;   // values of Z, column after column
  MV_Vector_int Z_colptr;   // n + 1 column starts
  MV_Vector_int Z_rowind;   // 0-based row of each value, ascending per column
  int Z_nz;
  int dims[2];
  int fill_bound;
  int fill_bitten;
  vantra::MemoryCharge factor_charge;  // the factors, against the budget they were built under
};

#endif
