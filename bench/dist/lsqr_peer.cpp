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

#include "distributed/dist_operator.h"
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
  // PETSc's matrix and vectors only: the peer's memory is its own.
  const PetscInt mloc = static_cast<PetscInt>(problem.b.size());
  std::vector<PetscInt> ptr(problem.rows.ptr.begin(), problem.rows.ptr.end());
  std::vector<PetscInt> col(problem.rows.col.begin(), problem.rows.col.end());
  Mat A = nullptr;
  check(MatCreateMPIAIJWithArrays(comm, mloc, PETSC_DECIDE, static_cast<PetscInt>(problem.rows.m),
                                  static_cast<PetscInt>(problem.rows.n), ptr.data(), col.data(),
                                  problem.rows.val.data(), &A),
        "MatCreateMPIAIJWithArrays");
  problem.rows = vantra::dist::LocalRows();
  ptr = std::vector<PetscInt>();
  col = std::vector<PetscInt>();
  Vec x = nullptr, b = nullptr, r = nullptr, w = nullptr;
  check(MatCreateVecs(A, &x, &b), "MatCreateVecs");
  check(VecDuplicate(b, &r), "VecDuplicate");
  check(VecDuplicate(x, &w), "VecDuplicate");
  {
    PetscScalar* pb = nullptr;
    check(VecGetArray(b, &pb), "VecGetArray");
    for (PetscInt i = 0; i < mloc; ++i) pb[i] = problem.b[static_cast<std::size_t>(i)];
    check(VecRestoreArray(b, &pb), "VecRestoreArray");
  }
  // nrel = ||A^T (b - A x)|| / ||A^T b|| and relres, recomputed from x.
  PetscReal atb = 0.0, nb = 0.0;
  check(MatMultTranspose(A, b, w), "MatMultTranspose");
  check(VecNorm(w, NORM_2, &atb), "VecNorm");
  check(VecNorm(b, NORM_2, &nb), "VecNorm");
  auto measure = [&](double* relres) {
    PetscReal nr = 0.0, natr = 0.0;
    check(MatMult(A, x, r), "MatMult");
    check(VecAYPX(r, -1.0, b), "VecAYPX");
    check(VecNorm(r, NORM_2, &nr), "VecNorm");
    check(MatMultTranspose(A, r, w), "MatMultTranspose");
    check(VecNorm(w, NORM_2, &natr), "VecNorm");
    *relres = nr / nb;
    return natr / atb;
  };
  Target target;
  target.atb = atb;
  target.tol = opt.tol;
  target.maxit = static_cast<PetscInt>(opt.maxit >= 0 ? opt.maxit : 100000);

  KSP ksp = nullptr;
  check(KSPCreate(comm, &ksp), "KSPCreate");
  check(KSPSetOperators(ksp, A, A), "KSPSetOperators");
  check(KSPSetType(ksp, KSPLSQR), "KSPSetType");
  PC pc = nullptr;
  check(KSPGetPC(ksp, &pc), "KSPGetPC");
  check(PCSetType(pc, PCNONE), "PCSetType");
  check(KSPSetConvergenceTest(ksp, normal_test, &target, nullptr), "KSPSetConvergenceTest");

  double seconds = 0.0, nrel = 1.0, relres = 1.0;
  PetscInt its = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    check(VecSet(x, 0.0), "VecSet");
    MPI_Barrier(comm);
    const double t0 = MPI_Wtime();
    check(KSPSolve(ksp, b, x), "KSPSolve");
    seconds = MPI_Wtime() - t0;
    MPI_Allreduce(MPI_IN_PLACE, &seconds, 1, MPI_DOUBLE, MPI_MAX, comm);
    check(KSPGetIterationNumber(ksp, &its), "KSPGetIterationNumber");
    nrel = measure(&relres);
    if (nrel < opt.tol || its >= target.maxit) break;
    target.tol *= 0.5 * opt.tol / nrel;  // aim below by the miss
  }
  KSPDestroy(&ksp);
  VecDestroy(&x);
  VecDestroy(&b);
  VecDestroy(&r);
  VecDestroy(&w);
  MatDestroy(&A);
  const double peak = vantra_solve_mpi::peak_memory_mib(comm);
  if (rank == 0)
    std::printf("{\"solver\": \"petsc-lsqr\", \"problem\": \"%s\", \"processes\": %d, \"iterations\": %d, "
                "\"nrel\": %.6e, \"relres\": %.6e, \"seconds\": %.6f, \"met\": %s, \"peak_memory_mib\": %.1f}\n",
                problem.title.c_str(), size, static_cast<int>(its), nrel, relres, seconds,
                nrel < opt.tol ? "true" : "false", peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vantra_solve_mpi::petsc_main(argc, argv, "lsqr_peer", run);
}
