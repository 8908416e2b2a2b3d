// The peak resident memory of the processes of a run.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MPI_PEAK_MEMORY_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MPI_PEAK_MEMORY_H

#include <mpi.h>

namespace vantra_solve_mpi {

// Collective: the largest peak resident set of any process so far, in MiB.
double peak_memory_mib(MPI_Comm comm);

}  // namespace vantra_solve_mpi

#endif
