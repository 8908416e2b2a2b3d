// CompCol_LLGrevPreconditioner_double: approximate pseudo-inverse
//   C^+ ~ M = Z D V^T
// of an m x n sparse matrix C, built column by column after Greville's
// method with numerical dropping. Z is unit upper triangular (n x n), V is
// m x n and D diagonal; all factors are held in 0-based compressed columns.
//
// Column i gets z_i = e_i - k_i with k_i ~ M_{i-1} c_i and is classed by a
// rank test: an independent column takes v_i = C z_i and D[i] = 1/||C z_i||^2,
// a dependent one v_i = V D Z^T k_i (over the columns before it) and
// D[i] = 1/||z_i||^2.
//
// The factors are stored compactly: Z_val/Z_rowind hold exactly Z_nz entries
// and V_val/V_rowind exactly V_nz. The copying accessors still hand out the
// full capacities of the triangle, n(n+1)/2, and of the rectangle, n*m, with
// a zero tail.
#ifndef VANTRA_PRECOND_LLGREV_DOUBLE_H
#define VANTRA_PRECOND_LLGREV_DOUBLE_H

#include "common/memory_budget.h"
#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/compcol_double.h"

class CompCol_LLGrevPreconditioner_double {
 public:
  // All vectors empty, counts 0, dims {0, 0}.
  CompCol_LLGrevPreconditioner_double();
  // Builds Z, D and V from C. On completion `elapsed` receives the time of
  // the column loop in seconds. The construction works on 2^e C, 2^e bringing
  // the largest column norm into [1, 2), so its thresholds are relative to
  // the scale of C (precond/fill_bound.h). When ||c_0|| <= 1e-10 on that scale
  // (a zero first column among them) the construction stops at column 0:
  // `elapsed` is not written, V stays empty and get_breakdown() returns 1;
  // such an object must not be applied.
  // maxfill bounds the stored entries per column of Z and of V (see
  // precond/fill_bound.h); 0 or less takes the default bound.
  // The working storage and the factors are charged to the current memory
  // budget (common/memory_budget.h): a step beyond it throws
  // vantra::MemoryBudgetExceeded. Storage that cannot be had (or counts
  // beyond the 32-bit range) throws std::bad_alloc.
  CompCol_LLGrevPreconditioner_double(const CompCol_Mat_double& C, double droptol, double deptol,
                                      double& elapsed, int maxfill = 0);
  CompCol_LLGrevPreconditioner_double(const CompCol_LLGrevPreconditioner_double& P) = default;
  CompCol_LLGrevPreconditioner_double& operator=(const CompCol_LLGrevPreconditioner_double& P) =
      default;
  ~CompCol_LLGrevPreconditioner_double() = default;

  // Z D V^T x, x of length m; result of length n.
  MV_Vector_double solve(const MV_Vector_double& x) const;
  // V D Z^T x, x of length n; result of length m.
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;
  // trans_solve(x) when A has fewer rows than columns, else solve(x); A is
  // used for its shape only.
  MV_Vector_double Bsolve(const CompCol_Mat_double& A, const MV_Vector_double& x) const;

  // Fresh calloc'd copies (release with free); nullptr when the copy cannot
  // be allocated. Z_val/Z_rowind come at capacity n(n+1)/2 and V_val/V_rowind
  // at n*m (0 before V exists), the entries past Z_nz / V_nz being zero.
  double* get_D_val() const;
  double* get_Z_val() const;
  double* get_V_val() const;
  int* get_Z_colptr() const;
  int* get_Z_rowind() const;
  int* get_V_colptr() const;
  int* get_V_rowind() const;
  int get_Z_nz() const { return Z_nz; }
  int get_V_nz() const { return V_nz; }
  // {m, n} of the matrix the object was built from (the object's own pair).
  const int* get_dims() const { return dims; }
  // 1 when the construction stopped at column 0, else 0.
  int get_breakdown() const { return breakdown; }
  // The fill bound the construction used (entries per column of Z, diagonal
  // included), and 1 when it left out an entry or an earlier column, else 0.
  int get_fill_bound() const { return fill_bound; }
  int get_fill_bound_applied() const { return fill_bitten; }
  // Stored entries of the factors: Z_nz + V_nz + n (the diagonal D).
  long long get_stored_entries() const;

 private:
  long long z_capacity() const;
  long long v_capacity() const;

  MV_Vector_double D_val;  // n reciprocal pivots
  MV_Vector_double Z_val;  // Z_nz values of Z, column after column
  MV_Vector_int Z_colptr;  // n + 1 column starts of Z
  MV_Vector_int Z_rowind;  // Z_nz row indices of Z
  int Z_nz;
  MV_Vector_double V_val;  // V_nz values of V, column after column
  MV_Vector_int V_colptr;  // n + 1 column starts of V (empty before V exists)
  MV_Vector_int V_rowind;  // V_nz row indices of V
  int V_nz;
  int dims[2];
  int breakdown;
  int fill_bound;
  int fill_bitten;
  vantra::MemoryCharge factor_charge;  // the factors, against the budget they were built under
};

#endif
