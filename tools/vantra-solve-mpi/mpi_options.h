// Command line of vantra-solve-mpi:
//   mpirun -np N vantra-solve-mpi [options] (MATRIX [RHS] | --generate KIND)
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MPI_MPI_OPTIONS_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MPI_MPI_OPTIONS_H

#include <string>
#include <vector>

namespace vantra_solve_mpi {

struct Options {
  std::string generate;     // --generate KIND (tools/generate)
  std::string matrix_path;  // MATRIX, read by the first process
  std::string rhs_path;     // RHS; empty: the file's, or b = A 1 + delta
  double tol = 1e-6;
  long long maxit = -1;     // < 0: the automatic rule
  double memory_limit = 0;  // bytes per process (0: the default)
  int threads = 1;          // threads of each process's kernels
  std::string x_file;       // --x FILE: x as a Matrix Market array
  bool json = false;
  bool history = false;
  bool help = false;
  bool version = false;
};

// Returns true and fills `out`, or false with a one-line reason in `error`.
bool parse_options(const std::vector<std::string>& argv, Options& out, std::string& error);

std::string usage_text();

}  // namespace vantra_solve_mpi

#endif
