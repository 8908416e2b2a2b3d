// C <- op(T)^-1 * B for a triangular T in compressed rows (single and
// double precision); B and C may share storage.
#include "spblas/trsm_kernel.h"
#include "spblas/vantrablas.h"

extern "C" {

// Both entry points forward to one solver template, with Storage::Row telling it that the outer
// vectors are rows. The scalars go on as pointers, so their values are read inside the solver and
// not here. dv, work and lwork stop at this level: their contents cannot affect the result, and
// null is acceptable for them.
void scsrsm_(const int* transa, const int* m, const int* n, const int* unitd, const float* dv,
             const float* alpha, const int* descra, const float* val, const int* indx,
             const int* pntr, const float* b, const int* ldb, const float* beta, float* c,
             const int* ldc, float* work, const int* lwork) {
  vantra::trsm::triangular_solve<float>(vantra::trsm::Storage::Row, transa, m, n, unitd, alpha,
                                        descra, val, indx, pntr, b, ldb, beta, c, ldc);
}

// C linkage rules out overloading on the element type, hence a separate name for each precision.
void dcsrsm_(const int* transa, const int* m, const int* n, const int* unitd, const double* dv,
             const double* alpha, const int* descra, const double* val, const int* indx,
             const int* pntr, const double* b, const int* ldb, const double* beta, double* c,
             const int* ldc, double* work, const int* lwork) {
  vantra::trsm::triangular_solve<double>(vantra::trsm::Storage::Row, transa, m, n, unitd, alpha,
                                         descra, val, indx, pntr, b, ldb, beta, c, ldc);
}

}  // extern "C"
