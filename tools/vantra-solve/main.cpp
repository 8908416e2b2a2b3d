// vantra-solve: solves a sparse least-squares problem with the vantra commands,
// called through the gateway on the in-process host, and reports the runs.
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <new>
#include <string>
#include <vector>

#include "common/vantra_threads.h"
#include "tools/vantra-solve/api_run.h"
#include "tools/vantra-solve/default_problem.h"
#include "tools/vantra-solve/generated_input.h"
#include "tools/vantra-solve/matrix_input.h"
#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/mm_writer.h"
#include "tools/vantra-solve/options.h"
#include "tools/vantra-solve/paths.h"
#include "tools/vantra-solve/report.h"
#include "tools/vantra-solve/run.h"
#include "tools/vantra-solve/solve_input.h"

namespace {

// Status 1 means a method failed or the only one chosen is not built; status 2 covers bad
// arguments, unreadable input, a failed write of x and running out of memory.
constexpr int kExitCommandError = 1;
constexpr int kExitUsage = 2;

int usage_error(const std::string& what) {
  std::fprintf(stderr, "vantra-solve: %s\n", what.c_str());
  return kExitUsage;
}

// Works in stages: options, output paths, problem, right-hand side, initial guess, then one solve
// per chosen method. An error in an earlier stage returns before any solve starts.
int run(const std::vector<std::string>& args) {
  using namespace vantra_solve;
  Options opt;
  std::string error;
  if (!parse_options(args, opt, error)) return usage_error(error);
  if (opt.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (opt.version) {
    std::fputs(version_text().c_str(), stdout);
    return 0;
  }
  // Piped input is taken as MATRIX only when neither a path nor a generator was named; the
  // embedded problem is therefore reached only when standard input is not a pipe.
  if (opt.matrix_path.empty() && opt.generate.empty() && stdin_is_pipe())
    opt.matrix_path = kStdinArg;
  // The budget of every solve, as the commands read it.
  if (!opt.memory_limit.empty()) setenv("VANTRA_MEMORY_LIMIT", opt.memory_limit.c_str(), 1);
  // A count of 0 or less leaves the library's own thread setting in place.
  if (opt.threads > 0) vantra::set_thread_count(opt.threads);
  if (opt.matrix_path == kStdinArg && opt.rhs_path == kStdinArg)
    return usage_error("standard input can hold only one of MATRIX and RHS");

  // Every output path is checked before anything is read or solved.
  const std::vector<const Method*> chosen = selected_methods(opt);
  if (!opt.x_file.empty()) {
    // Builds the paths by the same rule as the write after each solve, so the names checked are
    // the names written; the two places have to change together.
    for (const Method* m : chosen) {
      const std::string path =
          chosen.size() == 1 ? opt.x_file : per_method_path(opt.x_file, m->name);
      if (!check_output_path(path, error)) return usage_error(error);
    }
  }

  Problem problem;
  if (!opt.generate.empty()) {
    vantra_generate::Generator gen;
    if (!vantra_generate::parse_kind(opt.generate, &gen, &error)) return usage_error(error);
    problem = generated_problem(gen);
  } else if (opt.matrix_path.empty()) {
    problem = default_problem();
  } else if (!load_matrix(opt.matrix_path, problem, error)) {
    return usage_error(error);
  }
  DenseMatrix rhs;
  if (!opt.rhs_path.empty() && !read_mm_dense_file(opt.rhs_path, rhs, error))
    return usage_error(error);
  if (rhs.cols > 1)
    return usage_error(opt.rhs_path + ": " + std::to_string(rhs.cols) +
                       " right-hand sides; vantra-solve solves one (the commands take several)");
  const SolveInput input = make_solve_input(problem, opt.rhs_path.empty() ? nullptr : &rhs);
  DenseMatrix x0;
  if (!opt.x0_file.empty()) {
    if (!read_mm_dense_file(opt.x0_file, x0, error)) return usage_error(error);
    // The guess needs one entry per column of A: for the embedded 3000 x 600 problem the file must
    // be 600 x 1.
    if (x0.cols != 1 || x0.rows != input.a.n)
      return usage_error(opt.x0_file + ": the initial guess must be " + std::to_string(input.a.n) +
                         " x 1, not " + std::to_string(x0.rows) + " x " +
                         std::to_string(x0.cols));
  }
  // Points into x0, which has to stay alive and unchanged through the loop of solves; nullptr
  // means that no guess was given.
  const std::vector<double>* x0_values = opt.x0_file.empty() ? nullptr : &x0.values;

  // Left out with --json, so that standard output then holds just the one JSON record per method.
  if (!opt.json) {
    std::printf("problem: %s\nb: %s\n", problem.title.c_str(), input.b_source.c_str());
    std::printf("%s\n", table_header().c_str());
  }
  // Pushes the heading out before a solve can write to stderr, which keeps the two streams in
  // order on a terminal.
  std::fflush(stdout);

  int status = 0;
  std::string write_error;
  for (const Method* m : chosen) {
    // A time limit and progress lines need the library's interface.
    const bool via_api = opt.time_limit > 0.0 || opt.progress;
    const RunResult r =
        via_api ? run_method_api(*m, input, opt, x0_values) : run_method(*m, input, opt, x0_values);
    std::printf("%s\n", (opt.json ? json_line(r, input.a, opt.history) : table_row(r, input.a)).c_str());
    std::fflush(stdout);
    // A method that is not built is an error only when it is the sole choice; among several it
    // still gets its output line and the status stays as it was.
    if (!r.available && chosen.size() == 1) {
      std::fprintf(stderr, "vantra-solve: vantra_%s is not built in this build\n", m->name);
      status = kExitCommandError;
    }
    // The loop goes on after a failure, and a later success does not reset the status.
    if (r.failed) status = kExitCommandError;  // the host has put the message on stderr
    // After the first failed write no further x is written, but the remaining methods are still
    // solved and reported.
    if (!opt.x_file.empty() && r.available && !r.failed && write_error.empty()) {
      const std::string path =
          chosen.size() == 1 ? opt.x_file : per_method_path(opt.x_file, m->name);
      write_mm_array(path, r.x, std::string("x computed by vantra_") + m->name, write_error);
    }
  }
  // Reported once all methods have run, and it takes precedence: the exit status is 2 even if a
  // method also failed with 1.
  if (!write_error.empty()) return usage_error(write_error);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before any input or output on the standard streams.
  std::ios::sync_with_stdio(false);  // standard input is read only through std::cin
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return run(args);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vantra-solve: out of memory while preparing the problem\n");
    return kExitUsage;
  }
}
