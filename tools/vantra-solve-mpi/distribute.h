// The problem's rows on every process: generated in place (each process makes
// its own block of rows), or read by the first process and sent by blocks.
// Row blocks follow each other in rank order, as even as the row count allows.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MPI_DISTRIBUTE_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MPI_DISTRIBUTE_H

#include <mpi.h>

#include <string>
#include <vector>

#include "distributed/dist_operator.h"
#include "tools/vantra-solve-mpi/mpi_options.h"

namespace vantra_solve_mpi {

struct LocalProblem {
  vantra::dist::LocalRows rows;
  std::vector<double> b;  // this process's rows of b
  std::string title;      // what A is (the generator or the file)
  std::string b_source;   // "generator", "file", "matrix file", "A*1+delta"
};

// The first row of process `rank`'s block of m rows over `size` processes.
long long block_start(long long m, int rank, int size);

// Collective. False (on every process, with the reason in *error on the
// first) when the problem cannot be made or read.
bool distribute_problem(const Options& o, MPI_Comm comm, LocalProblem* out, std::string* error);

}  // namespace vantra_solve_mpi

#endif
