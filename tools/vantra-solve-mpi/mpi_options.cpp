/*
 * Turns the argument list into an Options and holds the help text. One pass over the arguments
 * sets file names aside and checks each option value as it is met; the first bad one ends the pass
 * with false and a reason in error. The file names are placed last, because only then is it known
 * whether a generator was given. Nothing here prints or calls MPI, so each process can parse on
 * its own.
 */
#include "tools/vantra-solve-mpi/mpi_options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tools/generate/generated_problem.h"
#include "tools/vantra-solve/options.h"

namespace vantra_solve_mpi {

// Starts from the defaults of Options, so nothing from an earlier call survives. After a false
// return, out may be partly filled. A repeated --tol or --maxit keeps its last value.
bool parse_options(const std::vector<std::string>& argv, Options& out, std::string& error) {
  out = Options();
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& given = argv[i];
    std::string a = given;
    // An empty argument and a lone "-" count as file names; "-5" is taken as an option.
    if (a.size() < 2 || a[0] != '-' || a == "-") {
      positional.push_back(a);
      continue;
    }
    // Parsing goes on after --help, so "--help --tol 5" is still an error.
    if (a == "--help" || a == "-h") {
      out.help = true;
      continue;
    }
    // Matched before the split at '=', so "--json=1" is not taken as the flag and ends as an
    // unknown option.
    if (a == "--version" || a == "--json" || a == "--history") {
      (a == "--version" ? out.version : a == "--json" ? out.json : out.history) = true;
      continue;
    }
    std::string value;
    // Only the first '=' splits: "--x=a=b.txt" gives the value "a=b.txt".
    const std::size_t eq = a.find('=');
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    } else if (i + 1 < argv.size()) {
      // Takes the next argument whatever it looks like: in "--tol --json", "--json" becomes the
      // value and is refused as a number.
      value = argv[++i];
    } else {
      error = "option " + a + " needs a value";
      return false;
    }
    char* end = nullptr;
    if (a == "--generate") {
      // Parsed only to check it, so a bad KIND fails early; the text is what is kept, and
      // distribute_problem parses it again.
      vantra_generate::Generator gen;
      if (!vantra_generate::parse_kind(value, &gen, &error)) return false;
      out.generate = value;
    } else if (a == "--tol") {
      out.tol = std::strtod(value.c_str(), &end);
      // The empty test is needed because strtod then stops at the terminating zero, which looks
      // like a full parse. The negated range also refuses NaN, for which both comparisons are
      // false.
      if (value.empty() || *end != '\0' || !(out.tol >= 0.0 && out.tol <= 1.0)) {
        error = "option --tol: '" + value + "' is not a number in [0, 1]";
        return false;
      }
    } else if (a == "--maxit") {
      out.maxit = std::strtoll(value.c_str(), &end, 10);
      // On overflow strtoll returns the largest or smallest long long, so the range test catches
      // that too.
      if (value.empty() || *end != '\0' || out.maxit < 0 || out.maxit > 2147483647LL) {
        error = "option --maxit: '" + value + "' is not a whole number from 0 to 2147483647";
        return false;
      }
    } else if (a == "--threads") {
      if (!vantra_solve::parse_threads_value(value, out.threads, error)) return false;
    } else if (a == "--memory-limit") {
      std::uint64_t bytes = 0;
      if (!vantra_solve::parse_memory_value(value, bytes, error)) return false;
      out.memory_limit = static_cast<double>(bytes);
    } else if (a == "--x") {
      if (!vantra_solve::parse_file_value(a, value, out.x_file, error)) return false;
    } else {
      // Quotes the argument as typed, including any "=value" already cut from a.
      error = "unknown option '" + given + "' (see --help)";
      return false;
    }
  }
  // Help and version need no problem, so the source checks are skipped.
  if (out.help || out.version) return true;
  if (out.generate.empty() && positional.empty()) {
    error = "give a MATRIX file or --generate KIND (see --help)";
    return false;
  }
  return vantra_solve::place_files(positional, out.generate, out.matrix_path, out.rhs_path, error);
}

// Returned as a string so that the caller can print it from one process. The defaults quoted in it
// are not set here: they must be kept in step with Options.
std::string usage_text() {
  std::string s;
  s += "usage: mpirun -np N vantra-solve-mpi [options] (MATRIX [RHS] | --generate KIND)\n";
  s += "\n";
  s += "Solves min ||b - A x||_2 with the automatic method (as vantra-solve --method auto)\n";
  s += "on a matrix distributed by rows over the N processes. The method, its parameters\n";
  s += "and the stopping tests are those of the single-process solve; NR-SOR inner\n";
  s += "iterations run as block Jacobi over the processes' columns.\n";
  s += "\n";
  s += "  MATRIX   A as a Matrix Market coordinate file (or Harwell-Boeing), read by the\n";
  s += "           first process and sent to the others by blocks of rows\n";
  s += "  RHS      b as a Matrix Market array or coordinate file; without it the file's\n";
  s += "           right-hand side, else b = A*(1,...,1)' + delta as vantra-solve makes it\n";
  s += "  --generate KIND  a generated problem, each process building its own rows:\n";
  s += "           grad3d:N, grad2d:N, random:M:N[:P], illcond:M:N[:P[:D]] (as vantra-solve)\n";
  s += "\n";
  s += "options:\n";
  s += "  --tol T           tolerance on the true measure (default 1e-6)\n";
  s += "  --maxit K         iteration limit (default max(min(m, n), 100))\n";
  s += "  --memory-limit B  memory budget of each process for the Krylov basis (K, M, G)\n";
  s += "  --threads N       threads of each process's kernels (default 1)\n";
  s += "  --x FILE          write x as a Matrix Market array (from the first process)\n";
  s += "  --json            one JSON line (the fields of vantra-solve --json, plus\n";
  s += "                    processes, threads, omega, nin, restart, colours,\n";
  s += "                    setup_seconds, assembly_seconds, block_seconds (the column\n";
  s += "                    blocks and their exchange), peak_memory_mib of the\n";
  s += "                    largest process); seconds is the solve with its setup, less\n";
  s += "                    the assembly of PETSc's matrix (assembly_seconds)\n";
  s += "  --history         with --json: the solver's measure at every iteration\n";
  s += "  --version, -h/--help\n";
  s += "\n";
  // Must agree with what run returns in main.cpp.
  s += "exit status: 0 success (also when the solve did not converge), 1 the solve failed,\n";
  s += "2 bad options or unreadable input.\n";
  return s;
}

}  // namespace vantra_solve_mpi
