// vantra-solve-mpi: the automatic least-squares solve on a matrix distributed
// over MPI processes (PETSc's MatMPIAIJ), reported as vantra-solve reports.
#include <mpi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/core.h"
#include "common/vantra_threads.h"
#include "common/vantra_version.h"
#include "distributed/dist_lsq.h"
#include "tools/vantra-solve-mpi/distribute.h"
#include "tools/vantra-solve-mpi/mpi_options.h"
#include "tools/vantra-solve-mpi/peak_memory.h"
#include "tools/vantra-solve-mpi/petsc_main.h"
#include "tools/vantra-solve/methods.h"
#include "tools/vantra-solve/mm_writer.h"
#include "tools/vantra-solve/paths.h"
#include "tools/vantra-solve/report.h"
#include "tools/vantra-solve/run.h"

namespace {

// Returned for bad options, for a problem that cannot be made or read, and for an x file that
// cannot be written.
constexpr int kExitUsage = 2;

// x of all processes, in column order, on the first one.
std::vector<double> gather_x(const vantra::dist::Segment& x, MPI_Comm comm) {
  int rank = 0, size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  int mine = x.size();
  std::vector<int> counts(static_cast<std::size_t>(size)), offsets(counts);
  // The counts go first, because the root of MPI_Gatherv must know how many values each rank sends
  // and where they land.
  MPI_Gather(&mine, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, comm);
  long long total = 0;
  // Running sum of the counts: {3, 2, 4} gives offsets 0, 3, 5 and a total of 9. Off the first
  // process the counts are still zero.
  for (int p = 0; p < size; ++p) {
    offsets[p] = static_cast<int>(total);
    total += counts[p];
  }
  std::vector<double> all(rank == 0 ? static_cast<std::size_t>(total) : 0);
  MPI_Gatherv(x.data(), mine, MPI_DOUBLE, all.data(), counts.data(), offsets.data(), MPI_DOUBLE,
              0, comm);
  return all;
}

// Brings its own leading comma, so it can only follow an existing field. 17 significant digits let
// a double be read back exactly.
std::string number_field(const char* name, double v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, ", \"%s\": %.17g", name, v);
  return buf;
}

// All processes take the same path through parsing, distribution, solve and measures, since those
// steps hold collective calls; only the first one prints. An early return must therefore be taken
// by all of them together, either because they see the same arguments or because a flag was
// broadcast.
int run(const std::vector<std::string>& args, MPI_Comm comm) {
  using namespace vantra_solve_mpi;
  int rank = 0, size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  const bool first = rank == 0;
  Options opt;
  std::string error;
  if (!parse_options(args, opt, error)) {
    if (first) std::fprintf(stderr, "vantra-solve-mpi: %s\n", error.c_str());
    return kExitUsage;
  }
  if (opt.help || opt.version) {
    // One process prints, so N processes give one copy; help wins over version when both are
    // given. The temporary strings live until fputs returns, which keeps their c_str() pointers
    // valid.
    if (first)
      std::fputs(opt.help ? usage_text().c_str()
                          : (std::string("vantra-solve-mpi ") + VANTRA_VERSION + "\n").c_str(),
                 stdout);
    return 0;
  }
  vantra::set_thread_count(opt.threads);
  // The output path is checked before anything is read or solved.
  if (first && !opt.x_file.empty()) vantra_solve::check_output_path(opt.x_file, error);
  // Only the first process checked the path, so its verdict is broadcast. Without this the others
  // would go on into distribute_problem and wait for a process that had already returned.
  int bad_path = error.empty() ? 0 : 1;
  MPI_Bcast(&bad_path, 1, MPI_INT, 0, comm);
  if (bad_path != 0) {
    if (first) std::fprintf(stderr, "vantra-solve-mpi: %s\n", error.c_str());
    return kExitUsage;
  }

  LocalProblem problem;
  if (!distribute_problem(opt, comm, &problem, &error)) {
    if (first) std::fprintf(stderr, "vantra-solve-mpi: %s\n", error.c_str());
    return kExitUsage;
  }

  const vantra::dist::CommScope scope(comm);
  // Lines the processes up before the clock starts. Otherwise one that finished the distribution
  // early would count its wait for the slower ones as solve time.
  MPI_Barrier(comm);
  const double t0 = MPI_Wtime();
  const vantra::dist::DistOperator A(problem.rows);
  problem.rows = vantra::dist::LocalRows();  // A holds its own copies
  const vantra::dist::Segment b(MV_Vector_double(problem.b.data(), static_cast<int>(problem.b.size())));
  vantra::lsq::LsqOptions lo;
  lo.tol = opt.tol;
  lo.maxit = opt.maxit;
  lo.memory_limit = opt.memory_limit;
  lo.threads = opt.threads;
  const vantra::dist::DistLsqSolver solver(A, lo);
  // Split by columns, unlike b, which is split by rows, so its local length comes from A.
  vantra::dist::Segment x(A.local_columns(), 0.0);
  vantra::SolveReport report;
  int iterations = 0;
  // Starts as the planned method and is handed to solve by pointer; the report names whatever
  // solve leaves in it.
  vantra::lsq::LsqMethod used = solver.plan().method;
  solver.solve(b, x, iterations, report, &used);
  // The time of the solve with its setup, less the assembly of PETSc's
  // matrix that every solver on it needs (reported apart).
  const double seconds = vantra::dist::max_all(MPI_Wtime() - t0) - A.assembly_seconds();
  // Taken from A, b and the final x, on all processes, and used for the reported residuals in
  // place of the solver's own history.
  const vantra::dist::Measures mx = vantra::dist::measures(A, b, x);
  const std::vector<double> x_all = opt.x_file.empty() ? std::vector<double>() : gather_x(x, comm);
  const double peak_mib = peak_memory_mib(comm);
  // From here on only the first process runs, so no collective call may be added below: it would
  // wait for processes that have left.
  if (!first) return 0;

  vantra::Report words;
  vantra::core::describe(report.outcome, &words);
  vantra_solve::RunResult r;
  r.method = vantra_solve::find_method("auto");
  r.available = true;
  r.converged = words.converged();
  r.status = words.status_word;
  r.message = words.message;
  r.chosen = vantra::lsq::method_word(used);
  r.history = report.history;
  r.iterations = iterations;
  r.residual = mx.relres;
  r.relres = mx.relres;
  r.nrel = mx.nrel;
  r.seconds = seconds;
  const vantra_solve::Shape shape{A.rows(), A.columns(), A.entries()};
  const vantra::lsq::LsqPlan& plan = solver.plan();
  if (opt.json) {
    // The line must end in its closing brace. It is removed so that the fields below join the same
    // object, and put back after the last one.
    std::string line = vantra_solve::json_line(r, shape, opt.history);
    line.pop_back();  // the closing brace
    line += ", \"processes\": " + std::to_string(size) + ", \"threads\": " + std::to_string(opt.threads);
    line += number_field("omega", plan.omega) + ", \"nin\": " + std::to_string(plan.nin) +
            ", \"restart\": " + std::to_string(plan.restart) +
            ", \"colours\": " + std::to_string(plan.colours) +
            number_field("setup_seconds", plan.setup_seconds) +
            number_field("assembly_seconds", A.assembly_seconds()) +
            number_field("block_seconds", A.block_seconds()) +
            number_field("peak_memory_mib", peak_mib) + "}";
    std::printf("%s\n", line.c_str());
  } else {
    std::printf("problem: %s\nb: %s\nprocesses: %d, threads per process: %d\n",
                problem.title.c_str(), problem.b_source.c_str(), size, opt.threads);
    std::printf("%s\n%s\n", vantra_solve::table_header().c_str(),
                vantra_solve::table_row(r, shape).c_str());
    std::printf("chosen: %s (omega %g, nin %d, restart %d, colours %d); peak memory of a "
                "process %.1f MiB\n",
                r.chosen.c_str(), plan.omega, plan.nin, plan.restart, plan.colours, peak_mib);
    // A solve that did not converge is only a warning here; the exit status stays 0.
    if (!r.converged) std::printf("warning: %s\n", r.message.c_str());
  }
  // Pushes the report out before the x file is tried, so a failed write cannot hold it back.
  std::fflush(stdout);
  if (!opt.x_file.empty() &&
      !vantra_solve::write_mm_array(opt.x_file, x_all, "x computed by vantra-solve-mpi", error)) {
    std::fprintf(stderr, "vantra-solve-mpi: %s\n", error.c_str());
    return kExitUsage;
  }
  return 0;
}

}  // namespace

// The exit status is what petsc_main returns. run itself neither starts nor ends MPI; it works on
// the communicator it is given.
int main(int argc, char** argv) {
  return vantra_solve_mpi::petsc_main(argc, argv, "vantra-solve-mpi", run);
}
