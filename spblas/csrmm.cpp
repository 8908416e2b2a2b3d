// C <- alpha*op(A)*B + beta*C, A in compressed-row storage (scsrmm_, dcsrmm_).
#include "spblas/spblas_mm.h"
#include "spblas/vantrablas.h"

using vantra::spblas::compressed_mm;
using vantra::spblas::Storage;

// Both precisions select the row-wise variant of the shared compressed kernel through
// Storage::Csr, and transa then decides the loop. Untransposed, each of the m rows gathers one
// entry of C; transposed, k rows of A scatter into C. So m counts the rows of op(A), not of A.
extern "C" void scsrmm_(const int* transa, const int* m, const int* n, const int* k,
                        const float* alpha, const int* descra, const float* val, const int* indx,
                        const int* pntr, const float* b, const int* ldb, const float* beta,
                        float* c, const int* ldc, float* work, const int* lwork) {
  compressed_mm<float, Storage::Csr>(*transa, *m, *n, *k, *alpha, descra, val, indx, pntr, b,
                                      *ldb, *beta, c, *ldc);
}

// For the transpose of a 3 x 5 matrix the caller passes m = 5 and k = 3. Positions are taken
// relative to pntr[0], so pointers 1, 3 and 0, 2 both select positions 0 and 1.
extern "C" void dcsrmm_(const int* transa, const int* m, const int* n, const int* k,
                        const double* alpha, const int* descra, const double* val,
                        const int* indx, const int* pntr, const double* b, const int* ldb,
                        const double* beta, double* c, const int* ldc, double* work,
                        const int* lwork) {
  compressed_mm<double, Storage::Csr>(*transa, *m, *n, *k, *alpha, descra, val, indx, pntr, b,
                                       *ldb, *beta, c, *ldc);
}
