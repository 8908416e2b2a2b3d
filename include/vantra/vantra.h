// vantra: sparse linear least squares, min ||b - A x||_2 for a real sparse A of
// any shape and rank, by restarted AB-GMRES and BA-GMRES with the transpose,
// RIF, Greville and NR-SOR preconditioners.
//
//   #include <vantra/vantra.h>
//   const vantra::MatrixView A = vantra::MatrixView::rows(m, n, ptr, ind, val);
//   vantra::Result r = vantra::solve(A, b, vantra::Method::GmresBA);
//   if (r.report.converged()) use(r.x);
//
// Every solve judges its x on the true least-squares measures recomputed from
// it (r = b - A x): nrel = ||A^T r|| / ||A^T b||, relres = ||r|| / ||b||; the
// report says why it stopped. Errors are thrown as vantra::Error.
#ifndef VANTRA_VANTRA_H
#define VANTRA_VANTRA_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantra {

// The library's version, "MAJOR.MINOR.PATCH".
const char* version();

// ------------------------------------------------------------------ A

// A non-owning view of A in compressed rows or compressed columns, 0-based,
// with 32- or 64-bit pointers and indices. Within a row (column) the entries
// may come in any order; an index may not repeat.
class MatrixView {
 public:
  enum class Layout { Rows, Columns };

  // Compressed rows: row i holds the entries ptr[i] .. ptr[i+1]-1, their
  // column indices in ind and values in val; ptr has rows + 1 entries.
  static MatrixView rows(std::int64_t m, std::int64_t n, const std::int32_t* ptr,
                         const std::int32_t* ind, const double* val);
  static MatrixView rows(std::int64_t m, std::int64_t n, const std::int64_t* ptr,
                         const std::int64_t* ind, const double* val);
  // Compressed columns: column j holds ptr[j] .. ptr[j+1]-1, row indices in ind.
  static MatrixView columns(std::int64_t m, std::int64_t n, const std::int32_t* ptr,
                            const std::int32_t* ind, const double* val);
  static MatrixView columns(std::int64_t m, std::int64_t n, const std::int64_t* ptr,
                            const std::int64_t* ind, const double* val);

  MatrixView() = default;

  Layout layout() const { return layout_; }
  std::int64_t m() const { return m_; }
  std::int64_t n() const { return n_; }
  bool wide_indices() const { return wide_; }
  const void* ptr() const { return ptr_; }
  const void* ind() const { return ind_; }
  const double* val() const { return val_; }

 private:
  MatrixView(Layout layout, std::int64_t m, std::int64_t n, bool wide, const void* ptr,
             const void* ind, const double* val)
      : layout_(layout), m_(m), n_(n), wide_(wide), ptr_(ptr), ind_(ind), val_(val) {}

  Layout layout_ = Layout::Rows;
  std::int64_t m_ = 0, n_ = 0;
  bool wide_ = false;
  const void* ptr_ = nullptr;
  const void* ind_ = nullptr;
  const double* val_ = nullptr;
};

// ------------------------------------------------------------------ method and options

// The methods of the eight Scilab commands vantra_<name> (Auto: vantra_lsq).
enum class Method {
  GmresBA,   // "gmresba": BA-GMRES, B = A^T
  GmresAB,   // "gmresab": AB-GMRES, B = A^T
  RifBA,     // "rifgmresba": BA-GMRES, RIF preconditioner
  RifAB,     // "rifgmresab": AB-GMRES, RIF preconditioner
  GrevBA,    // "grevgmresba": BA-GMRES, Greville preconditioner
  GrevAB,    // "grevgmresab": AB-GMRES, Greville preconditioner
  NrsorBA,   // "nrsorgmresba": BA-GMRES, NR-SOR inner iterations
  Auto,      // "auto" (vantra_lsq): the method and its parameters chosen from A
             // and b; takes tol, maxit, x0, memory_limit, time_limit, progress
};
const char* method_name(Method method);
// The method of a name above; throws Error (code 204) for another name.
Method method_from_name(const std::string& name);

// One iteration as the progress callback sees it.
struct Progress {
  int column;               // the right-hand side being solved (from 0)
  std::int64_t iteration;   // from 1
  double measure;           // the solver's measure (Report::history)
  double seconds;           // since this column's solve started
};

// Defaults as the Scilab commands take them; a negative restart or maxit
// means min(m, n).
struct Options {
  std::int64_t restart = -1;  // GMRES steps per cycle (not NR-SOR)
  std::int64_t maxit = -1;    // iteration limit
  double tol = 1e-6;          // tolerance, 0 .. 1
  double droptol = 0.001;     // RIF and Greville drop tolerance, 0 .. 1
  double deptol = 1e-6;       // Greville dependence tolerance, 0 .. 1
  double omega = 1.0;         // NR-SOR relaxation, >= 0
  std::int64_t nin = 1;       // NR-SOR sweeps per application
  std::int64_t maxfill = 0;   // RIF / Greville: entries kept per column of Z (and V); 0: default
  const double* x0 = nullptr; // initial guesses, n x k column-major; nullptr: 0
  // Bytes the solve may use; 0: the default budget (VANTRA_MEMORY_LIMIT, or a
  // share of the memory available). Exceeding it throws Error code 112.
  std::size_t memory_limit = 0;
  double time_limit = 0.0;       // seconds per right-hand side; 0: none
  // Threads of the kernels for this solve; 0: the process's count
  // (VANTRA_THREADS, or the processors it may use less those other processes
  // keep busy). Results are the same
  // for every count. The count is process-wide while the solve runs.
  int threads = 0;
  // Called after every iteration; returning false stops the solve (status
  // "stopped") with the x formed so far.
  std::function<bool(const Progress&)> progress;
};

// ------------------------------------------------------------------ result

// Why a solve stopped (Report::status gives the word).
enum class Status {
  Converged,           // BA, NR-SOR: nrel < tol; AB: relres < tol
  LeastSquares,        // AB: nrel < tol (the least-squares solution of an inconsistent problem)
  Limit,               // the iteration limit was reached
  BestIterate,         // stopped without converging; x is the best earlier iterate
  Breakdown,           // invariant Krylov space whose solution fails the test
  Stagnation,          // the measure stopped decreasing at rounding level
  PreconditionerRank,  // B r at rounding level while A^T r is not
  TimeLimit,           // Options::time_limit reached
  Stopped,             // Options::progress returned false
};

struct Report {
  Status status = Status::Limit;
  std::string status_word;    // "converged", "least_squares", "limit", ...
  std::string message;        // one sentence (translated)
  std::int64_t iterations = 0;
  double relres = 0.0;        // recomputed from x
  double nrel = 0.0;          // recomputed from x
  std::vector<double> history;
  double setup_seconds = 0.0;
  double solve_seconds = 0.0;
  std::int64_t preconditioner_nnz = -1;  // RIF and Greville only
  std::int64_t fill_bound = -1;          // RIF and Greville: entries kept per column
  bool fill_bound_applied = false;       // the bound dropped entries the tolerances kept
  // Method::Auto: what was chosen (chosen is empty for the other methods):
  // "nrsor-ba", "scaled-ba", "scaled-ab" or "none" (no row or column); the
  // NR-SOR relaxation and sweeps of the plan (0 without NR-SOR), the restart
  // length, the iteration limit and the colours of the sweeps (0: natural order).
  std::string chosen;
  double omega = 0.0;
  std::int64_t nin = 0;
  std::int64_t restart = 0;
  std::int64_t maxit = 0;
  std::int64_t colours = 0;

  bool converged() const { return status == Status::Converged || status == Status::LeastSquares; }
};

struct Result {
  std::vector<double> x;  // n entries
  Report report;
  // What the Scilab command returns as results 2 and 3: its iteration count
  // (for GMRES one more after a cycle end or at the limit) and its residual
  // measure (GMRES: one value, the last relative residual; NR-SOR: the
  // maxit entries ||A^T (b - A x_k)||, NaN after the last iteration).
  double command_iterations = 0.0;
  std::vector<double> command_residual;
};

// ------------------------------------------------------------------ errors

// Every error of a solve: the host error code (204 wrong argument or
// breakdown, 112 memory) and the message, which begins with "vantra".
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& tail);
  int code() const { return code_; }
  // The message after the command's name (": ...", ending in a line break):
  // what() is "vantra" followed by it.
  const std::string& tail() const { return tail_; }

 private:
  int code_;
  std::string tail_;
};

// ------------------------------------------------------------------ solve

// One right-hand side b (m entries).
Result solve(const MatrixView& A, const double* b, Method method, const Options& options = {});

// k right-hand sides, B m x k column-major: the preconditioner is built once
// and every column solved from its x0 (column j of Options::x0).
std::vector<Result> solve(const MatrixView& A, const double* B, int k, Method method,
                          const Options& options = {});

}  // namespace vantra

#endif
