/* A plain C user of the kernel library alone: a multiply kernel called with a
 * descriptor that is not a general matrix. The library must print its message
 * on standard error and end the process with status 1. */
#include <stdio.h>

#include "spblas/vantrablas.h"

int main(void) {
  const int transa = 0, m = 1, n = 1, k = 1, ldb = 1, ldc = 1, lwork = 0;
  const int descra[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  const int indx[1] = {1}, pntr[2] = {0, 1};
  const double alpha = 1.0, beta = 0.0, val[1] = {2.0}, b[1] = {1.0};
  double c[1] = {0.0}, work[1] = {0.0};
  dcsrmm_(&transa, &m, &n, &k, &alpha, descra, val, indx, pntr, b, &ldb, &beta, c, &ldc, work,
          &lwork);
  puts("returned from the kernel");
  return 0;
}
