// vantrasor: BA-GMRES without restarts for min ||b - A x||_2, left-preconditioned
// by NR-SOR inner iterations (a few SOR sweeps on the normal equations).
//
// Every argument of bagmres_ is passed by address and every array is numbered
// from 1 (element 1 is the first element in memory); callable from C and Fortran.
#ifndef VANTRA_NRSOR_VANTRASOR_H
#define VANTRA_NRSOR_VANTRASOR_H

extern "C" {

// Outcome codes (flag) and the matching iter:
//   0  converged at iteration k: ||A^T(b - A x_k)||_2 < tol*||A^T b||_2   iter = k
//      (A^T b = 0: x = 0 is exact, iter = 0)
//   1  maxit iterations without convergence                              iter = maxit
//      (x is the iterate of smallest resnorm, x_0 = 0 included: best_iterate)
//      (B b = 0 with A^T b != 0, e.g. nin = 0: x = 0, resnorm = ||A^T b||)
//   2  column j has a zero or non-finite squared norm                    iter = j
//   3  breakdown, H(k+1,k) <= 1e-15 ||w|| at iteration k                   iter = k - 2
// maxit < 1 returns after setup without writing x, resnorm, iter or flag.
void bagmres_(
    // inputs: A by columns (AC, IA, JP), A by rows (AR, JA, IP; read only when m <= n)
    const int* m, const int* n, const int* nnz, const double* AC, const int* IA, const int* JP,
    const double* AR, const int* JA, const int* IP, const double* b, const int* nin,
    const int* maxit, const double* tol, const double* omega,
    // outputs
    double* x, double* resnorm, int* iter, int* flag,
    // CPU seconds added to what is passed in: applying B, everything else
    double* tinner, double* touter,
    // workspace: H (maxit+1) x maxit, V n x (maxit+1), dinv n, cs maxit, g maxit+1,
    // r m, sn maxit, w n, y maxit
    double* H, double* V, double* dinv, double* cs, double* g, double* r, double* sn, double* w,
    double* y);
}

namespace vantra {
namespace nrsor {

// Shared with the command, which answers maxit = 0 without running the solver.
// Arrays are 1-based as for bagmres_.

// dinv[j] = 1 / ||a_j||_2^2 for j = 1..n; returns the first j whose reciprocal is
// infinite or not a number (later columns are not examined), or 0.
int column_reciprocals(int n, const double* AC, const int* JP, double* dinv);

// The iterate a run stopped at the limit returns: the k in 1..kmax of
// smallest resnorm[k-1] (the latest among equal values), or 0 (x = 0) when
// rhs_norm = ||A^T b|| is smaller still. kmax >= 1.
int best_iterate(int kmax, const double* resnorm, double rhs_norm);

// What may stop a run early: called after every iteration k that did not
// converge with its resnorm; returning true ends the run with flag 4, iter = k
// and x the iterate of smallest resnorm so far (k < maxit only).
struct StopHook {
  bool (*stop)(void* context, long long k, double resnorm);
  void* context;
};

// bagmres_ with a stop hook (nullptr: none); the same arguments otherwise.
void run(const int* m, const int* n, const double* AC, const int* IA, const int* JP,
         const double* AR, const int* JA, const int* IP, const double* b, const int* nin,
         const int* maxit, const double* tol, const double* omega, double* x, double* resnorm,
         int* iter, int* flag, double* tinner, double* touter, double* H, double* V, double* dinv,
         double* cs, double* g, double* r, double* sn, double* w, double* y, const StopHook* hook);

// w = A^T b by columns; returns true when some entry of w is nonzero.
bool normal_rhs(int n, const double* AC, const int* IA, const int* JP, const double* b, double* w);

}  // namespace nrsor
}  // namespace vantra

#endif
