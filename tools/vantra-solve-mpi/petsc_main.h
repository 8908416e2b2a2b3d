// The main of the programs on the distributed back end: MPI and PETSc
// started and finished around run(arguments, communicator), PETSc's errors
// returned as codes (the distributed classes turn them into exceptions with
// PETSc's message), and the exceptions reported as `name: message`.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MPI_PETSC_MAIN_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MPI_PETSC_MAIN_H

#include <mpi.h>

#include <string>
#include <vector>

namespace vantra_solve_mpi {

using RunFunction = int (*)(const std::vector<std::string>& args, MPI_Comm comm);

// Returns run's status, 1 after an exception; the worst status of all
// processes when run returned 0 here.
int petsc_main(int argc, char** argv, const char* name, RunFunction run);

}  // namespace vantra_solve_mpi

#endif
