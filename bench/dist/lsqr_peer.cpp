// The peer of the distributed benchmark: PETSc's own KSPLSQR on the same
// distributed matrix and processes as vantra-solve-mpi, run until the
// recomputed ||A^T (b - A x)|| / ||A^T b|| meets the tolerance.
//
//   mpirun -np N lsqr_peer (--generate KIND | MATRIX [RHS]) [--tol T] [--maxit K]
//
// LSQR stops on its own estimate of ||A^T r|| (divided by ||A^T b||); when
// the measure recomputed from x misses the tolerance, the run is repeated
// from x = 0 with the target lowered by the miss, and the time of the run
// that met it is reported (the failed runs are not counted). One JSON line
// from the first process.
#include <mpi.h>
#include <petscksp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "distributed/dist_lsq.h"
#include "tools/vantra-solve-mpi/distribute.h"
#include "tools/vantra-solve-mpi/mpi_options.h"
#include "tools/vantra-solve-mpi/peak_memory.h"
#include "tools/vantra-solve-mpi/petsc_main.h"

namespace {

using vantra::dist::check;

struct Target {
  double atb = 1.0;  // ||A^T b||
  double tol = 1e-6;
  PetscInt maxit = 0;
};

PetscErrorCode normal_test(KSP ksp, PetscInt it, PetscReal, KSPConvergedReason* reason, void* ctx) {
  const Target* t = static_cast<const Target*>(ctx);
  PetscReal arnorm = 0.0, anorm = 0.0;
  KSPLSQRGetNorms(ksp, &arnorm, &anorm);
  *reason = KSP_CONVERGED_ITERATING;
  if (it > 0 && arnorm < t->tol * t->atb) *reason = KSP_CONVERGED_RTOL_NORMAL;
  else if (it >= t->maxit) *reason = KSP_DIVERGED_ITS;
  return 0;
}

int run(const std::vector<std::string>& args, MPI_Comm comm) {
  vantra_solve_mpi::Options opt;
  std::string error;
  int rank = 0, size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  if (!vantra_solve_mpi::parse_options(args, opt, error)) {
    if (rank == 0) std::fprintf(stderr, "lsqr_peer: %s\n", error.c_str());
    return 2;
  }
  vantra_solve_mpi::LocalProblem problem;
  if (!vantra_solve_mpi::distribute_problem(opt, comm, &problem, &error)) {
    if (rank == 0) std::fprintf(stderr, "lsqr_peer: %s\n", error.c_str());
    return 2;
  }
  const vantra::dist::CommScope scope(comm);
  const vantra::dist::DistOperator A(problem.rows);
  problem.rows = vantra::dist::LocalRows();
  const vantra::dist::Segment b(MV_Vector_double(problem.b.data(), static_cast<int>(problem.b.size())));
  vantra::dist::Segment x(A.local_columns(), 0.0);

  Vec bv = nullptr, xv = nullptr;
  check(VecCreateMPIWithArray(comm, 1, A.local_rows(), static_cast<PetscInt>(A.rows()), b.data(), &bv),
        "VecCreateMPIWithArray");
  check(VecCreateMPIWithArray(comm, 1, A.local_columns(), static_cast<PetscInt>(A.columns()), x.data(), &xv),
        "VecCreateMPIWithArray");
  Target target;
  target.atb = vantra::dist::vector_norm(A.trans_mult(b));
  target.tol = opt.tol;
  target.maxit = static_cast<PetscInt>(opt.maxit >= 0 ? opt.maxit : 100000);

  KSP ksp = nullptr;
  check(KSPCreate(comm, &ksp), "KSPCreate");
  check(KSPSetOperators(ksp, A.petsc_matrix(), A.petsc_matrix()), "KSPSetOperators");
  check(KSPSetType(ksp, KSPLSQR), "KSPSetType");
  PC pc = nullptr;
  check(KSPGetPC(ksp, &pc), "KSPGetPC");
  check(PCSetType(pc, PCNONE), "PCSetType");
  check(KSPSetConvergenceTest(ksp, normal_test, &target, nullptr), "KSPSetConvergenceTest");

  double seconds = 0.0;
  PetscInt its = 0;
  vantra::dist::Measures mx;
  for (int attempt = 0; attempt < 6; ++attempt) {
    x = 0.0;
    MPI_Barrier(comm);
    const double t0 = MPI_Wtime();
    check(KSPSolve(ksp, bv, xv), "KSPSolve");
    seconds = vantra::dist::max_all(MPI_Wtime() - t0);
    check(KSPGetIterationNumber(ksp, &its), "KSPGetIterationNumber");
    mx = vantra::dist::measures(A, b, x);
    if (mx.nrel < opt.tol || its >= target.maxit) break;
    target.tol *= 0.5 * opt.tol / mx.nrel;  // aim below by the miss
  }
  KSPDestroy(&ksp);
  VecDestroy(&bv);
  VecDestroy(&xv);
  const double peak = vantra_solve_mpi::peak_memory_mib(comm);
  if (rank == 0)
    std::printf("{\"solver\": \"petsc-lsqr\", \"problem\": \"%s\", \"processes\": %d, \"iterations\": %d, "
                "\"nrel\": %.6e, \"relres\": %.6e, \"seconds\": %.6f, \"met\": %s, \"peak_memory_mib\": %.1f}\n",
                problem.title.c_str(), size, static_cast<int>(its), mx.nrel, mx.relres, seconds,
                mx.nrel < opt.tol ? "true" : "false", peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vantra_solve_mpi::petsc_main(argc, argv, "lsqr_peer", run);
}
