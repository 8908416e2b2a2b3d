/*
 * Reads the calling process's own peak from getrusage and reduces it with MPI_MAX, so every rank
 * gets the same figure.
 */
#include "tools/vantra-solve-mpi/peak_memory.h"

#include <sys/resource.h>

namespace vantra_solve_mpi {

double peak_memory_mib(MPI_Comm comm) {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  double mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  MPI_Allreduce(MPI_IN_PLACE, &mib, 1, MPI_DOUBLE, MPI_MAX, comm);
  return mib;
}

}  // namespace vantra_solve_mpi
