// Body shared by the two plain GMRES commands (vantra_gmresba, vantra_gmresab):
//   inputs  A (sparse m x n), b (m x 1), restart [min(m,n)], limit [min(m,n)],
//           tol [1e-6];
//   results x (n x 1), iteration count, the solver's last relative residual.
// The commands differ only in the solver they run.
#ifndef VANTRA_GATEWAY_PLAIN_GMRES_COMMAND_H
#define VANTRA_GATEWAY_PLAIN_GMRES_COMMAND_H

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/vantra_i18n.h"
#include "gateway/command_scope.h"
#include "gateway/gmres_results.h"
#include "gateway/hessenberg_storage.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "mv/mv.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "sparse/vantramat.h"

namespace vantra {

// The restart length of argument `pos` must be positive: with 0 a cycle could
// take no step. A matrix without rows or columns has the default 0 and is
// left to the solver, which returns at once.
inline int check_restart_positive(char* fname, int pos, int restart, int m, int n) {
  if (restart == 0 && std::min(m, n) > 0) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be > %d.\n"), fname, pos,
                   0);
    return 0;
  }
  return 1;
}

// solve(A, x, b, H, restart, iterations, tol, time) runs one plain solver.
template <class Solve>
int run_plain_gmres_command(char* fname, Solve solve) {
  int minrhs = 2, maxrhs = 5, minlhs = 1, maxlhs = 3;
  const unsigned long len = static_cast<unsigned long>(std::strlen(fname));
  if (!host::checkrhs_(fname, &minrhs, &maxrhs, len)) return 0;
  if (!host::checklhs_(fname, &minlhs, &maxlhs, len)) return 0;

  int m = 0, n = 0, nnz = 0;
  int* rowCounts = nullptr;
  int* colIndices = nullptr;
  double* values = nullptr;
  int* rowPtr = nullptr;
  if (!vantra_getmatrix(fname, 1, &m, &n, &nnz, &rowCounts, &colIndices, &values, &rowPtr))
    return 0;
  HostMatrixScope hostMatrix;
  hostMatrix.adopt(colIndices, nnz, rowPtr);

  int bRows = 0, bCols = 0;
  double* bValues = nullptr;
  if (!vantra_getvector(fname, 2, m, &bRows, &bCols, &bValues)) return 0;

  const int rhs = host::com_.rhs;
  int restart = 0;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, 3, rhs, std::min(m, n), &restart)) return 0;
  if (!vantra_checkIntegerInRange(fname, 3, restart, 0, INT_MAX)) return 0;
  if (!check_restart_positive(fname, 3, restart, m, n)) return 0;
  int iterations = 0;
  if (!vantra_getArgumentMaxiter(fname, 4, m, n, &iterations)) return 0;
  double tol = 0.0;
  if (!vantra_getArgumentTol(fname, 5, &tol)) return 0;

  const CompRow_Mat_double A(m, n, nnz, values, rowPtr, colIndices, 0);
  const MV_Vector_double b(bValues, m);
  MV_Vector_double x(n, 0.0);
  HessenbergStorage hessenberg(restart);
  double time = 0.0;

  const int ret = solve(A, x, b, hessenberg.matrix(), restart, iterations, tol, time);

  vantra_handGmresResults(fname, x.data(), n, ret, iterations, tol);
  return 0;
}

}  // namespace vantra

// The plain instances, defined in gmres_instances.cpp.
extern template int GMRESAB<CompRow_Mat_double, MV_Vector_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&, MV_ColMat_double&,
    int&, int&, double&, double&);
extern template int GMRESBA<CompRow_Mat_double, MV_Vector_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&, MV_ColMat_double&,
    int&, int&, double&, double&);

#endif
