// vantra_rifgmresba, vantra_rifgmresab: min ||b - A x||_2 by restarted BA- or
// AB-GMRES preconditioned with the RIF factorisation Z D Z^T ~ (C^T C)^-1,
//   C = A   (m >= n, B = Z D Z^T A^T),
//   C = A^T (m <  n, B = A^T Z D Z^T).
//   inputs  A (sparse m x n), b (m x 1), droptol [0.001], restart [min(m,n)],
//           limit [min(m,n)], tol [1e-6];
//   results x (n x 1), iteration count, the solver's last relative residual.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "common/vantra_i18n.h"
#include "gateway/command_scope.h"
#include "gateway/gmres_results.h"
#include "gateway/hessenberg_storage.h"
#include "gateway/plain_gmres_command.h"
#include "gateway/precond_operand.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "mv/mv.h"
#include "precond/zrif_double.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "sparse/vantramat.h"

// The RIF instances, defined in rif_instances.cpp.
extern template int GMRESAB<CompRow_Mat_double, MV_Vector_double, CompCol_ZRIFPreconditioner_double,
                            MV_ColMat_double, double>(const CompRow_Mat_double&, MV_Vector_double&,
                                                      const MV_Vector_double&,
                                                      const CompCol_ZRIFPreconditioner_double&,
                                                      MV_ColMat_double&, int&, int&, double&,
                                                      double&);
extern template int GMRESBA<CompRow_Mat_double, MV_Vector_double, CompCol_ZRIFPreconditioner_double,
                            MV_ColMat_double, double>(const CompRow_Mat_double&, MV_Vector_double&,
                                                      const MV_Vector_double&,
                                                      const CompCol_ZRIFPreconditioner_double&,
                                                      MV_ColMat_double&, int&, int&, double&,
                                                      double&);

namespace {

// solve(A, x, b, M, H, restart, iterations, tol, time) runs one RIF solver.
template <class Solve>
int run_rif_gmres_command(char* fname, Solve solve) {
  int minrhs = 2, maxrhs = 6, minlhs = 1, maxlhs = 3;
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
  vantra::HostMatrixScope hostMatrix;
  hostMatrix.adopt(colIndices, nnz, rowPtr);

  int bRows = 0, bCols = 0;
  double* bValues = nullptr;
  if (!vantra_getvector(fname, 2, m, &bRows, &bCols, &bValues)) return 0;

  const int rhs = host::com_.rhs;
  double droptol = 0.0;
  if (!vantra_getScalarDouble(fname, 3, rhs, 0.001, &droptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, droptol, 0.0, 1.0)) return 0;
  int restart = 0;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, 4, rhs, std::min(m, n), &restart)) return 0;
  if (!vantra_checkIntegerInRange(fname, 4, restart, 0, INT_MAX)) return 0;
  if (!vantra::check_restart_positive(fname, 4, restart, m, n)) return 0;
  int iterations = 0;
  if (!vantra_getArgumentMaxiter(fname, 5, m, n, &iterations)) return 0;
  double tol = 0.0;
  if (!vantra_getArgumentTol(fname, 6, &tol)) return 0;

  const CompRow_Mat_double A(m, n, nnz, values, rowPtr, colIndices, 0);

  // The factorisation of C; C itself is released as soon as it is built.
  std::unique_ptr<CompCol_ZRIFPreconditioner_double> M;
  int breakdown = 0;
  {
    const CompCol_Mat_double C = vantra::preconditioner_operand(A);
    double elapsed = 0.0;
    M = std::make_unique<CompCol_ZRIFPreconditioner_double>(C, droptol, elapsed, breakdown);
  }
  if (breakdown != 0) {
    host::Scierror(204,
                   _("%s: preconditioning process breaks down because of non-full rank matrix \n"),
                   fname);
    return 0;
  }

  const MV_Vector_double b(bValues, m);
  MV_Vector_double x(n, 0.0);
  vantra::HessenbergStorage hessenberg(restart);
  double time = 0.0;

  const int ret = solve(A, x, b, *M, hessenberg.matrix(), restart, iterations, tol, time);

  vantra_handGmresResults(fname, x.data(), n, ret, iterations, tol);
  return 0;
}

}  // namespace

int sci_rifgmresba(char* fname) {
  return vantra::run_command(fname, [fname]() {
    return run_rif_gmres_command(
        fname, [](const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
                  const CompCol_ZRIFPreconditioner_double& M, MV_ColMat_double& H, int& restart,
                  int& iterations, double& tol,
                  double& time) { return GMRESBA(A, x, b, M, H, restart, iterations, tol, time); });
  });
}

int sci_rifgmresab(char* fname) {
  return vantra::run_command(fname, [fname]() {
    return run_rif_gmres_command(
        fname, [](const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
                  const CompCol_ZRIFPreconditioner_double& M, MV_ColMat_double& H, int& restart,
                  int& iterations, double& tol,
                  double& time) { return GMRESAB(A, x, b, M, H, restart, iterations, tol, time); });
  });
}
