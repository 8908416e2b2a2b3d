#include "tools/vantra-solve-mpi/petsc_main.h"

#include <petscsys.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace vantra_solve_mpi {

int petsc_main(int argc, char** argv, const char* name, RunFunction run) {
  MPI_Init(&argc, &argv);
  // PETSc reads no options of its own from this command line: every
  // argument is the program's.
  PetscInitializeNoArguments();
  PetscPushErrorHandler(PetscReturnErrorHandler, nullptr);
  int rank = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  int status = 0;
  try {
    status = run(std::vector<std::string>(argv + 1, argv + argc), PETSC_COMM_WORLD);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", name);
    status = 1;
  } catch (const std::invalid_argument& e) {
    // Decided by all processes together: said once.
    if (rank == 0) std::fprintf(stderr, "%s: %s\n", name, e.what());
    status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    status = 1;
  }
  // A failure on one process only cannot be finished collectively.
  int worst = status;
  MPI_Allreduce(&status, &worst, 1, MPI_INT, MPI_MAX, PETSC_COMM_WORLD);
  PetscFinalize();
  MPI_Finalize();
  return status != 0 ? status : worst;
}

}  // namespace vantra_solve_mpi
