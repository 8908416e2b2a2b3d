// vantra_gmresba: min ||b - A x||_2 by restarted BA-GMRES with B = A^T.
#include "gateway/plain_gmres_command.h"

int sci_gmresba(char* fname) {
  return vantra::run_command(fname, [fname]() {
    return vantra::run_plain_gmres_command(
        fname, [](const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
                  MV_ColMat_double& H, int& restart, int& iterations, double& tol, double& time) {
          return GMRESBA(A, x, b, H, restart, iterations, tol, time);
        });
  });
}
