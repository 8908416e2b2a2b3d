// Trial NR-SOR sweeps that choose the relaxation ω for a given number of
// inner sweeps: the ω whose sweeps reduce ||A^T (u - A z)|| the most.
#include <cmath>

#include "lsq/maps.h"
#include "lsq/vantralsq.h"
#include "solvers/gmres_common.h"

namespace vantra {
namespace lsq {

int inner_sweeps_for(double overhead) {
  const long k = std::lround(overhead);
  return static_cast<int>(k < 1 ? 1 : (k > kMaxInnerSweeps ? kMaxInnerSweeps : k));
}

SorTrial tune_nrsor(const LsqOperator& A, const std::vector<double>& column_scale,
                    const ColumnColouring* colouring, const MV_Vector_double& u, int nin,
                    int threads) {
  const double atu = gmres_detail::vector_norm(A.trans_mult(u));
  if (atu == 0.0) {
    SorTrial none;
    none.nin = nin;
    return none;
  }
  MV_Vector_double r(u.size(), 0.0);
  MV_Vector_double z(A.dim(1), 0.0);
  return choose_omega(nin, [&](double omega) {
    for (int i = 0; i < u.size(); ++i) r[i] = u[i];
    z = 0.0;
    for (int k = 0; k < nin; ++k)
      nrsor_sweep(A.columns(), column_scale, omega, colouring, threads, r.data(), z.data());
    return gmres_detail::vector_norm(A.trans_mult(r)) / atu;
  });
}

}  // namespace lsq
}  // namespace vantra
