// Command line of vantra-solve:
//   vantra-solve [options] [MATRIX [RHS]]
//   vantra-solve --version | --help
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_OPTIONS_H
#define VANTRA_TOOLS_VANTRA_SOLVE_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vantra-solve/methods.h"

namespace vantra_solve {

// An optional argument as given: absent, [] (the empty matrix), or a number.
// Numbers are passed on as they are (2.5, inf, nan included), so the
// command's own checks judge them.
struct ArgValue {
  bool given = false;
  bool empty = false;
  double value = 0.0;
};

struct Options {
  std::string method = "auto";  // a method name or "all"
  ArgValue args[kArgCount];
  std::string x_file;  // --x
  std::string x0_file;  // --x0: the initial guess, a Matrix Market n x 1 array
  double time_limit = 0.0;  // --time-limit SECONDS (0: none)
  double maxfill = 0.0;     // --maxfill P: RIF and Greville fill bound (0: default)
  std::string memory_limit;  // --memory-limit BYTES[K|M|G] (empty: default)
  int threads = 0;           // --threads N (0: VANTRA_THREADS or the processors available)
  bool progress = false;    // --progress: a line per cycle on standard error
  bool json = false;
  bool history = false;  // --history: the solver's measure per iteration in the JSON
  bool help = false;
  bool version = false;
  // Empty: standard input when it is a pipe, else the embedded problem;
  // "-": standard input.
  std::string matrix_path;
  std::string rhs_path;     // empty: from the matrix file, or b = A 1 + delta
  std::string generate;     // --generate KIND: a generated problem instead of MATRIX
};

// Returns true and fills `out`, or false with a one-line reason in `error`.
// Checks the option syntax and that every given option is an argument of the
// chosen method (with "all": of at least one method).
bool parse_options(const std::vector<std::string>& argv, Options& out, std::string& error);

// The methods to run: one, or all eight in table order.
std::vector<const Method*> selected_methods(const Options& o);

// The values of the options that vantra-solve and vantra-solve-mpi share;
// false with a one-line reason in `error`:
//   --threads N        a whole number from 1 to 1024
//   --memory-limit B   a positive number of bytes, with K, M or G
//   a file option      a non-empty name
bool parse_threads_value(const std::string& value, int& threads, std::string& error);
// The file arguments MATRIX [RHS]: at most two, and none with --generate.
bool place_files(const std::vector<std::string>& positional, const std::string& generate,
                 std::string& matrix_path, std::string& rhs_path, std::string& error);
bool parse_memory_value(const std::string& value, std::uint64_t& bytes, std::string& error);
bool parse_file_value(const std::string& option, const std::string& value, std::string& path,
                      std::string& error);

std::string usage_text();
// "vantra-solve VERSION".
std::string version_text();

}  // namespace vantra_solve

#endif
