// Sparse BLAS kernels: multiply (C <- alpha*op(A)*B + beta*C) and triangular
// solve (C <- op(T)^-1 * B) for coordinate, compressed-column and
// compressed-row storage, single and double precision. Every argument is
// passed by address (callable from C and Fortran).
#ifndef VANTRA_SPBLAS_VANTRABLAS_H
#define VANTRA_SPBLAS_VANTRABLAS_H

#ifdef __cplusplus
extern "C" {
#endif

// ---- multiply kernels ----------------------------------------------------
void scoomm_(const int* transa, const int* m, const int* n, const int* k, const float* alpha,
             const int* descra, const float* val, const int* indx, const int* jndx, const int* nnz,
             const float* b, const int* ldb, const float* beta, float* c, const int* ldc,
             float* work, const int* lwork);
// Coordinate storage has no pointer array, so the number of entries is passed as nnz; the
// compressed kernels below take pntr instead.
void dcoomm_(const int* transa, const int* m, const int* n, const int* k, const double* alpha,
             const int* descra, const double* val, const int* indx, const int* jndx,
             const int* nnz, const double* b, const int* ldb, const double* beta, double* c,
             const int* ldc, double* work, const int* lwork);
void scscmm_(const int* transa, const int* m, const int* n, const int* k, const float* alpha,
             const int* descra, const float* val, const int* indx, const int* pntr,
             const float* b, const int* ldb, const float* beta, float* c, const int* ldc,
             float* work, const int* lwork);
void dcscmm_(const int* transa, const int* m, const int* n, const int* k, const double* alpha,
             const int* descra, const double* val, const int* indx, const int* pntr,
             const double* b, const int* ldb, const double* beta, double* c, const int* ldc,
             double* work, const int* lwork);
// The argument types are the same as those of scscmm_, so the compiler cannot tell the two
// storages apart: the caller must pick the name that fits its arrays.
void scsrmm_(const int* transa, const int* m, const int* n, const int* k, const float* alpha,
             const int* descra, const float* val, const int* indx, const int* pntr,
             const float* b, const int* ldb, const float* beta, float* c, const int* ldc,
             float* work, const int* lwork);
void dcsrmm_(const int* transa, const int* m, const int* n, const int* k, const double* alpha,
             const int* descra, const double* val, const int* indx, const int* pntr,
             const double* b, const int* ldb, const double* beta, double* c, const int* ldc,
             double* work, const int* lwork);

// ---- triangular-solve kernels (b and c may share storage) ----------------
void scscsm_(const int* transa, const int* m, const int* n, const int* unitd, const float* dv,
             const float* alpha, const int* descra, const float* val, const int* indx,
             const int* pntr, const float* b, const int* ldb, const float* beta, float* c,
             const int* ldc, float* work, const int* lwork);
// The shared solve treats rows of T as columns of T^T, flipping both the triangle and transa. A
// lower T with transa 0 thus becomes an upper one, transposed: forward substitution with the
// diagonal last in each row, so the indices of a row must ascend.
void scsrsm_(const int* transa, const int* m, const int* n, const int* unitd, const float* dv,
             const float* alpha, const int* descra, const float* val, const int* indx,
             const int* pntr, const float* b, const int* ldb, const float* beta, float* c,
             const int* ldc, float* work, const int* lwork);
// The shared solve accepts only descra[0] = 0, *beta = 0 and *unitd = 1; anything else ends in
// fatal(). descra[1] is 1 for lower and 2 for upper. With descra[2] = 1 every stored entry is
// applied as off-diagonal, so the unit diagonal must not be stored.
void dcscsm_(const int* transa, const int* m, const int* n, const int* unitd, const double* dv,
             const double* alpha, const int* descra, const double* val, const int* indx,
             const int* pntr, const double* b, const int* ldb, const double* beta, double* c,
             const int* ldc, double* work, const int* lwork);
// After the checks, *alpha = 0 or an empty size returns with c untouched, not zeroed. For *n = 1
// the strides ldb and ldc are not read. In general column j starts at b + ldb * j and c + ldc * j.
void dcsrsm_(const int* transa, const int* m, const int* n, const int* unitd, const double* dv,
             const double* alpha, const int* descra, const double* val, const int* indx,
             const int* pntr, const double* b, const int* ldb, const double* beta, double* c,
             const int* ldc, double* work, const int* lwork);

#ifdef __cplusplus
}
#endif

#endif
