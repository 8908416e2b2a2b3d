// C <- alpha*op(A)*B + beta*C, A in coordinate storage (scoomm_, dcoomm_).
#include "spblas/spblas_mm.h"
#include "spblas/vantrablas.h"

using vantra::spblas::coordinate_mm;

// Reads the scalar arguments through their pointers and hands them to one shared template, which
// scales C by beta and then adds the nnz terms for each column of B. The inner dimension k is not
// passed on, because the loop is bounded by nnz. With alpha = 0 the work ends after the scaling.
extern "C" void scoomm_(const int* transa, const int* m, const int* n, const int* k,
                        const float* alpha, const int* descra, const float* val, const int* indx,
                        const int* jndx, const int* nnz, const float* b, const int* ldb,
                        const float* beta, float* c, const int* ldc, float* work,
                        const int* lwork) {
  coordinate_mm<float>(*transa, *m, *n, *alpha, descra, val, indx, jndx, *nnz, b, *ldb, *beta, c,
                       *ldc);
}

// Terms are added one by one in storage order, so duplicate positions accumulate: values 2 and 3
// at one position with b = 4 and alpha = 1 add 8, then 12.
extern "C" void dcoomm_(const int* transa, const int* m, const int* n, const int* k,
                        const double* alpha, const int* descra, const double* val,
                        const int* indx, const int* jndx, const int* nnz, const double* b,
                        const int* ldb, const double* beta, double* c, const int* ldc,
                        double* work, const int* lwork) {
  coordinate_mm<double>(*transa, *m, *n, *alpha, descra, val, indx, jndx, *nnz, b, *ldb, *beta,
                        c, *ldc);
}
